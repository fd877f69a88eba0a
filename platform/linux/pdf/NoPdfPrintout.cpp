#include "platform/linux/PdfPrintout.h"

namespace platform::linux_host {

// This build has no cairo and pango.
bool PdfPrintout::Available() { return false; }

std::unique_ptr<PdfPrintout> PdfPrintout::Start(int) { return nullptr; }

}  // namespace platform::linux_host
