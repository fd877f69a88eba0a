/*
 * Lays text out on fixed-pitch PDF pages and streams them to a descriptor that it does not close.
 * Add gathers bytes in line_ until a newline comes or the columns are full; EndLine draws them at
 * the current row, and EndPage emits the page once its rows are used up. Finish must come last: it
 * draws what is still pending and finishes the surface, which sends the remaining output through
 * WriteToFile. A failed write is remembered in output_ and reported by Finish, not by Add.
 */
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/PdfPrintout.h"

namespace platform::linux_host {
namespace {

// A4 in points. At 9.5 points DejaVu Sans Mono's cell is 5.72 points wide and
// 11.06 high, its own line height, so box lines join up and down; 80 columns
// and 66 lines then leave some 2.4 cm at the sides and 2 cm above and below.
constexpr double PageWidth = 595.276, PageHeight = 841.89;
constexpr double FontSize = 9.5;
constexpr double LinePitch = 11.04;
// Half of what 66 lines leave over: (841.89 - 66 * 11.04) / 2 = 56.6 points.
constexpr double TopMargin = (PageHeight - LinePitch * PdfPrintout::Lines) / 2;

// Cairo's stream callback. A write may take just a part, so it goes on with the rest. The first
// errno is kept because cairo's own status would say no more than that writing failed; a write
// that takes nothing is recorded as a full disk.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  auto* state = static_cast<std::pair<int, int>*>(closure);  // fd, first errno
  while (length > 0) {
    const ssize_t written = write(state->first, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (state->second == 0) state->second = written < 0 ? errno : ENOSPC;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += written;
    length -= static_cast<unsigned>(written);
  }
  return CAIRO_STATUS_SUCCESS;
}

class CairoPdfPrintout final : public PdfPrintout {
 public:
  explicit CairoPdfPrintout(int fd) : output_(fd, 0) {
    surface_ = cairo_pdf_surface_create_for_stream(WriteToFile, &output_, PageWidth, PageHeight);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "zebterm");
    cairo_ = cairo_create(surface_);
    layout_ = pango_cairo_create_layout(cairo_);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Mono");
    // An absolute size is in device units, here points, so no screen resolution scales it.
    pango_font_description_set_absolute_size(font, FontSize * PANGO_SCALE);
    pango_layout_set_font_description(layout_, font);
    pango_font_description_free(font);
    // The width of the widest line, for the left margin that centres it.
    pango_layout_set_text(layout_, std::string(Columns, 'M').c_str(), Columns);
    PangoRectangle logical{};
    pango_layout_get_extents(layout_, nullptr, &logical);
    // With 80 cells of 5.72 points: (595.3 - 457.6) / 2 = 68.8 points.
    left_ = (PageWidth - static_cast<double>(logical.width) / PANGO_SCALE) / 2;
    line_.reserve(std::size_t{Columns} * 4);
  }
  ~CairoPdfPrintout() override {
    g_object_unref(layout_);
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
  }
  // The surface holds the address of output_, so the object must stay where it was made.
  CairoPdfPrintout(const CairoPdfPrintout&) = delete;
  CairoPdfPrintout& operator=(const CairoPdfPrintout&) = delete;

  bool Ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }

  // The wrap waits for the 81st character, so a line of exactly 80 and its newline take one row,
  // not two. Bytes that continue a UTF-8 character do not count: C3 B6 is one column.
  void Add(std::string_view text) override {
    for (const char c : text) {
      if (c == '\n') {
        EndLine();
      } else if (c == '\f') {
        if (row_ > 0) EndPage();
      } else {
        // A character starts at every byte that does not continue one.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && columns_ == Columns) EndLine();
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns_;
        line_.push_back(c);
      }
    }
  }

  std::string Finish() override {
    // A last line without a newline still needs its row, and a partly filled page must still be
    // emitted. A page that EndLine has just completed leaves row_ at 0 and is not shown twice.
    if (columns_ > 0) EndLine();
    if (row_ > 0) EndPage();
    cairo_surface_finish(surface_);
    if (output_.second != 0) return std::string("PDF nicht geschrieben: ") + std::strerror(output_.second);
    if (!Ok()) return std::string("PDF nicht geschrieben: ") + cairo_status_to_string(cairo_surface_status(surface_));
    return {};
  }

 private:
  // An empty line draws nothing but still takes its row.
  void EndLine() {
    if (!line_.empty()) {
      pango_layout_set_text(layout_, line_.data(), static_cast<int>(line_.size()));
      cairo_move_to(cairo_, left_, TopMargin + LinePitch * row_);
      pango_cairo_show_layout(cairo_, layout_);
    }
    line_.clear();
    columns_ = 0;
    if (++row_ == Lines) EndPage();
  }
  void EndPage() {
    cairo_show_page(cairo_);
    row_ = 0;
  }

  std::pair<int, int> output_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cairo_ = nullptr;
  PangoLayout* layout_ = nullptr;
  double left_ = 0;
  std::string line_;
  int columns_ = 0;
  int row_ = 0;  // lines on this page so far
};

}  // namespace

bool PdfPrintout::Available() { return true; }

std::unique_ptr<PdfPrintout> PdfPrintout::Start(int fd) {
  auto printout = std::make_unique<CairoPdfPrintout>(fd);
  // Cairo reports a failed creation through the surface's status, not through a null pointer.
  if (!printout->Ok()) return nullptr;
  return printout;
}

}  // namespace platform::linux_host
