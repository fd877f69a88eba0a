#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace platform::linux_host {

// A print job as a PDF document, written page by page as its text comes, so a
// job of any length takes the memory of one page: A4, 80 columns by 66 lines
// in DejaVu Sans Mono (which has every CP437 glyph; fontconfig finds it, or
// the nearest monospace font), as real text that can be searched and copied.
// Made with cairo and pango; a build without them has no PDF (Available()).
class PdfPrintout {
 public:
  static constexpr int Columns = 80;
  static constexpr int Lines = 66;

  // False when zebterm was built without cairo and pango.
  static bool Available();
  // A document written to fd, which stays the caller's to close; none when
  // there is no PDF in this build or cairo cannot start one.
  static std::unique_ptr<PdfPrintout> Start(int fd);

  virtual ~PdfPrintout() = default;
  // Text as PrintoutText makes it: UTF-8 lines ended by '\n', '\f' to end a
  // page. A line longer than 80 columns goes on in the next line, and the
  // 67th line starts a new page, as on the printer. A page break on a page
  // that has nothing on it makes no blank page.
  virtual void Add(std::string_view text) = 0;
  // Ends the document; empty when all of it reached the file, else why not
  // (German, for the status line).
  virtual std::string Finish() = 0;
};

// Creates a new file for a job in directory, named by the time the job began
// (druck-2026-12-22-221530.pdf, or with -2, -3 ... when that name is taken),
// never touching a file that is there. Its descriptor, and its path in path;
// -1 with errno set when none could be made.
int CreateJobFile(const std::string& directory, std::time_t began, std::string& path);

}  // namespace platform::linux_host
