// asctozeb: plain text to packed ZEB-Lx text.
#include "packedtext/PackText.h"
#include "platform/posixfile/ConverterRun.h"
#include "platform/posixfile/PackedFileSink.h"

int main() {
  using namespace platform::posixfile;
  return RunConverter({"Welche ASCII-Datei konvertieren: ", "Name der neu zu erstellenden ZEB-Lx-Datei: "},
                      [](ConverterFiles& files) {
                        PackedFileSink packed(files.output);
                        return packedtext::PackText(files.input, packed, files.echo);
                      });
}
