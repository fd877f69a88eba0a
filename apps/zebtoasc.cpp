// zebtoasc: packed ZEB-Lx text to plain text.
#include "converters/ConverterRun.h"
#include "packedtext/UnpackText.h"

int main() {
  using namespace converters;
  return RunConverter({"Welche ZEB-Lx Datei konvertieren: ", "Name der neu zu erstellenden ASCII-Datei: "},
                      [](ConverterFiles& files) { return packedtext::UnpackText(files.input, files.output, files.echo); });
}
