// asctozeb: plain text to packed ZEB-Lx text.
#include "converters/ConverterRun.h"
#include "converters/PackedFileSink.h"
#include "packedtext/PackText.h"

int main() {
  using namespace converters;
  return RunConverter({"Welche ASCII-Datei konvertieren: ", "Name der neu zu erstellenden ZEB-Lx-Datei: "},
                      [](ConverterFiles& files) {
                        PackedFileSink packed(files.output);
                        return packedtext::PackText(files.input, packed, files.echo);
                      });
}
