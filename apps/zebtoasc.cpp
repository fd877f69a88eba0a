// zebtoasc: packed ZEB-Lx text to plain text.
#include "packedtext/UnpackText.h"
#include "platform/posixfile/ConverterRun.h"

int main() {
  using namespace platform::posixfile;
  return RunConverter({"Welche ZEB-Lx Datei konvertieren: ", "Name der neu zu erstellenden ASCII-Datei: "},
                      [](ConverterFiles& files) { return packedtext::UnpackText(files.input, files.output, files.echo); });
}
