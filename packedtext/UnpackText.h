#pragma once

#include "packedtext/ByteStreams.h"

namespace packedtext {

// Turns a packed text into plain text: every line completed by a CR goes to
// the plain sink with CR LF and to the echo. Reading stops at the end marker
// or at the end of the data; a short last record is read like any other.
// Characters after the last CR form no line.
ConversionResult UnpackText(ByteSource& packed, ByteSink& plain, LineEcho& echo);

}  // namespace packedtext
