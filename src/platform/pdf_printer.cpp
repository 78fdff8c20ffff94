#include "platform/pdf_printer.h"

#include <cairo-pdf.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "base/cp437.h"
#include "platform/fd_write.h"

namespace {

constexpr PaperSize kA4{595.2756, 841.8898};  // 210 by 297 mm
constexpr PaperSize kLetter{612, 792};        // 8.5 by 11 inches

// Half an inch all round keeps the text inside what every printer can reach.
constexpr double kMargin = 36;
// Lines stand this many font sizes apart, so that accents and descenders of
// neighbouring lines do not touch.
constexpr double kLineSpacing = 1.15;
constexpr const char* kFont = "DejaVu Sans Mono";

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The name of the n-th file of a setting: the setting itself, then with
// "-n" before its extension.
std::string numbered(const std::string& path, int n) {
  if (n == 1) return path;
  const std::size_t dot = path.size() - 4;
  return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

// What a byte is drawn as: its code page 437 character; byte 0 a blank.
std::string_view drawn_as(std::uint8_t byte) { return byte == 0 ? std::string_view(" ") : cp437::utf8(byte); }

}  // namespace

bool paper_size(const char* setting, PaperSize* size, std::string* error) {
  const std::string_view name = setting ? setting : "";
  if (name.empty() || equal_ignoring_case(name, "a4")) {
    *size = kA4;
  } else if (equal_ignoring_case(name, "letter")) {
    *size = kLetter;
  } else {
    *error = "QUORVESTA_PAPER is \"" + std::string(name) + "\": it must be a4 or letter";
    return false;
  }
  return true;
}

bool names_pdf(std::string_view setting) {
  return setting.size() > 4 && equal_ignoring_case(setting.substr(setting.size() - 4), ".pdf");
}

// ---------------------------------------------------------------------------

PdfPrinter::PdfPrinter(std::string path, const char* paper) : path_(std::move(path)) {
  paper_size(paper, &paper_, &paper_error_);
  text_.reserve(kColumns * 3);
  glyphs_.reserve(kColumns);
  clusters_.reserve(kColumns);
}

PdfPrinter::~PdfPrinter() { abandon(); }

cairo_status_t PdfPrinter::take_output(void* self, const unsigned char* data, unsigned int length) {
  // Cairo is always told the bytes were taken: a surface that once failed
  // stays failed, and the run could never be retried. What the disk refuses
  // is held and written by the next flush_output.
  auto* p = static_cast<PdfPrinter*>(self);
  if (p->fd_ < 0) return CAIRO_STATUS_SUCCESS;  // an abandoned run
  std::string_view bytes(reinterpret_cast<const char*>(data), length);
  if (p->held_.empty()) {
    const std::size_t done = write_fully(p->fd_, bytes);
    if (done == bytes.size()) return CAIRO_STATUS_SUCCESS;
    p->held_errno_ = errno;
    bytes.remove_prefix(done);
  }
  p->held_.append(bytes);
  return CAIRO_STATUS_SUCCESS;
}

bool PdfPrinter::flush_output(std::string* error) {
  if (held_.empty()) return true;
  const std::size_t done = write_fully(fd_, held_);
  if (done < held_.size()) held_errno_ = errno;
  held_.erase(0, done);
  if (held_.empty()) return true;
  *error = describe_error(file_, held_errno_);
  return false;
}

bool PdfPrinter::cairo_ok(std::string* error) {
  if (failure_.empty()) {
    cairo_status_t status = cairo_status(cr_);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    // Cairo cannot go on after a failure of its own: the run is lost, and
    // says so however often it is retried.
    failure_ = file_ + ": " + cairo_status_to_string(status);
  }
  *error = failure_;
  return false;
}

bool PdfPrinter::begin(std::string* error) {
  abandon();
  if (!paper_error_.empty()) {
    *error = paper_error_;
    return false;
  }
  for (int n = 1;; ++n) {
    file_ = numbered(path_, n);
    do {
      fd_ = open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) break;
    if (errno != EEXIST || n == 100000) {
      *error = describe_error(file_, errno);
      return false;
    }
  }
  state_ = State::drawing;

  surface_ = cairo_pdf_surface_create_for_stream(&PdfPrinter::take_output, this, paper_.width, paper_.height);
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, "Quorvesta report");
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Quorvesta");
  cr_ = cairo_create(surface_);
  cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);

  // The font's measures at size 1, then the size at which 80 columns fit
  // across and 66 lines down inside the margins.
  cairo_set_font_size(cr_, 1);
  cairo_font_extents_t font{};
  cairo_font_extents(cr_, &font);
  cairo_text_extents_t m{};
  cairo_text_extents(cr_, "M", &m);
  pitch_ = (paper_.height - 2 * kMargin) / kLines;
  double size = std::min((paper_.width - 2 * kMargin) / (kColumns * m.x_advance), pitch_ / kLineSpacing);
  cairo_set_font_size(cr_, size);
  advance_ = m.x_advance * size;
  left_ = (paper_.width - kColumns * advance_) / 2;
  first_baseline_ = kMargin + (pitch_ - (font.ascent + font.descent) * size) / 2 + font.ascent * size;

  // Each byte's glyph, looked up once.
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr_);
  for (int b = 0; b < 256; ++b) {
    const std::string_view utf8 = drawn_as(static_cast<std::uint8_t>(b));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count > 0) {
      glyph_[b] = glyphs[0].index;
    }
    cairo_glyph_free(glyphs);
  }
  cairo_set_source_rgb(cr_, 0, 0, 0);

  for (auto& line : cells_) line.fill(' ');
  row_ = column_ = pages_ = 0;
  marked_ = false;

  if (!cairo_ok(error) || !flush_output(error)) {
    abandon();
    return false;
  }
  return true;
}

void PdfPrinter::put(std::uint8_t byte) {
  switch (byte) {
    case '\n':
      if (++row_ == kLines) finish_page();
      break;
    case '\r':
      column_ = 0;
      break;
    case '\f':
      if (row_ > 0 || marked_) finish_page();
      break;
    default:
      if (column_ < kColumns) {
        cells_[row_][column_] = byte;
        marked_ = true;
        ++column_;
      }
      break;
  }
}

void PdfPrinter::finish_page() {
  for (int row = 0; row < kLines; ++row) {
    const auto& line = cells_[row];
    int end = kColumns;
    while (end > 0 && line[end - 1] == ' ') --end;
    if (end == 0) continue;
    // One run of glyphs for the line, each on its column, with the text
    // beside it so that the PDF can be searched and copied.
    const double baseline = first_baseline_ + row * pitch_;
    text_.clear();
    glyphs_.clear();
    clusters_.clear();
    for (int col = 0; col < end; ++col) {
      const std::string_view utf8 = drawn_as(line[col]);
      text_.append(utf8);
      glyphs_.push_back({glyph_[line[col]], left_ + col * advance_, baseline});
      clusters_.push_back({static_cast<int>(utf8.size()), 1});
    }
    cairo_show_text_glyphs(cr_, text_.data(), static_cast<int>(text_.size()), glyphs_.data(),
                           static_cast<int>(glyphs_.size()), clusters_.data(), static_cast<int>(clusters_.size()),
                           cairo_text_cluster_flags_t{});
  }
  cairo_show_page(cr_);
  ++pages_;
  for (auto& line : cells_) line.fill(' ');
  row_ = 0;
  marked_ = false;
}

bool PdfPrinter::write(std::string_view bytes, std::string* error) {
  if (state_ != State::drawing) {
    *error = file_.empty() ? path_ + ": no report started" : file_ + ": the report is already complete";
    return false;
  }
  // What an earlier block left undelivered goes first; until it does, this
  // block is not taken.
  if (!flush_output(error) || !cairo_ok(error)) return false;
  for (char c : bytes) put(static_cast<std::uint8_t>(c));
  return cairo_ok(error);
}

void PdfPrinter::close_document() {
  // A run ends with its last page, whole or not; a run without any page
  // still makes a PDF, of one blank page.
  if (row_ > 0 || marked_ || pages_ == 0) finish_page();
  cairo_surface_finish(surface_);
}

bool PdfPrinter::end(std::string* error) {
  if (state_ == State::idle) return true;
  if (state_ == State::drawing) {
    if (!flush_output(error) || !cairo_ok(error)) return false;
    close_document();
    if (!cairo_ok(error)) return false;
    state_ = State::finishing;
  }
  if (!flush_output(error)) return false;
  if (fsync(fd_) != 0) {
    *error = describe_error(file_, errno);
    return false;
  }
  cairo_destroy(cr_);
  cr_ = nullptr;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  const int fd = fd_;
  fd_ = -1;
  state_ = State::idle;
  if (close(fd) != 0 && errno != EINTR) {
    *error = describe_error(file_, errno);
    return false;
  }
  return true;
}

void PdfPrinter::abandon() {
  failure_.clear();
  if (state_ == State::idle) return;
  // The file goes first, so that whatever cairo still writes on the way out
  // goes nowhere.
  close(fd_);
  fd_ = -1;
  unlink(file_.c_str());
  held_.clear();
  if (cr_) cairo_destroy(cr_);
  cr_ = nullptr;
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  state_ = State::idle;
}
