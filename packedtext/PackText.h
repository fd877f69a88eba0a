#pragma once

#include "packedtext/ByteStreams.h"
#include "packedtext/PackedSink.h"

namespace packedtext {

// Turns a plain text into a packed text: the header, every line as DLE,
// count byte, characters and CR, the end marker, in 512-byte blocks, and
// finally the length field. Each line read is shown on the echo first.
ConversionResult PackText(ByteSource& plain, PackedSink& packed, LineEcho& echo);

}  // namespace packedtext
