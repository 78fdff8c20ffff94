#pragma once
/// The printer for a user without one: each report run becomes a PDF file.
///
/// The run's bytes are read as a line printer reads them: LF moves down a
/// line, CR back to the first column, every other byte is a code page 437
/// character in the next column (byte 0 a blank); 66 lines make a page, and a
/// form feed, which reports never send, ends a page early. Each page becomes
/// one PDF page of 80 columns by 66 lines in DejaVu Sans Mono (which has
/// every code page 437 character), on A4 or Letter paper; characters past
/// column 80 are not on the page. Pages are drawn as they fill, so memory
/// does not grow with the report.
///
/// A file is never overwritten: a run writes the first of NAME.pdf,
/// NAME-2.pdf, NAME-3.pdf, ... that does not exist yet. A run that cannot be
/// finished (the program ends, or the fault is ignored) removes its file
/// rather than leave half a PDF behind.
///
/// When the disk refuses part of the file, the PDF already drawn is held
/// back and the fault is reported by the next write (or by end): retrying
/// then writes what was held back, so a retried block is neither lost nor
/// drawn twice.

#include <cairo.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/printer.h"

/// A page size in PostScript points (1/72 inch).
struct PaperSize {
  double width = 0;
  double height = 0;
};

/// The paper that the setting QUORVESTA_PAPER names: unset or empty, A4;
/// "a4" or "letter" in any capitals. False with `error` set for any other
/// value.
bool paper_size(const char* setting, PaperSize* size, std::string* error);

/// True for a printer setting that names a PDF file: one that ends in
/// ".pdf", in any capitals.
bool names_pdf(std::string_view setting);

class PdfPrinter : public Printer {
 public:
  static constexpr int kLines = 66;
  static constexpr int kColumns = 80;

  /// `path`, which ends in ".pdf" (see `names_pdf`), is the name of the
  /// first file; `paper` the value of QUORVESTA_PAPER (a wrong value is a
  /// fault of every run).
  PdfPrinter(std::string path, const char* paper);
  ~PdfPrinter() override;
  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;

  /// Creates the run's file under the first free name and starts its first
  /// page.
  bool begin(std::string* error) override;
  bool write(std::string_view bytes, std::string* error) override;
  /// Draws the last page, completes the PDF, flushes it to the disk and
  /// closes it.
  bool end(std::string* error) override;

  const std::string& path() const { return path_; }
  /// The file of the current or the last run.
  const std::string& file() const { return file_; }
  std::string destination() const override { return file_.empty() ? path_ : file_; }

 private:
  enum class State { idle, drawing, finishing };

  static cairo_status_t take_output(void* self, const unsigned char* data, unsigned int length);
  bool flush_output(std::string* error);
  bool cairo_ok(std::string* error);
  void put(std::uint8_t byte);
  void finish_page();
  void close_document();
  void abandon();

  std::string path_;
  PaperSize paper_;
  std::string paper_error_;

  State state_ = State::idle;
  std::string file_;
  int fd_ = -1;
  std::string held_;  ///< PDF output the disk has not taken yet
  int held_errno_ = 0;
  std::string failure_;  ///< cairo's own failure, which ends the run
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;

  // Where the characters go on the paper.
  double left_ = 0;
  double advance_ = 0;
  double first_baseline_ = 0;
  double pitch_ = 0;
  std::array<unsigned long, 256> glyph_{};

  // The page being filled, as a line printer's head moves over it.
  std::array<std::array<std::uint8_t, kColumns>, kLines> cells_{};
  int row_ = 0;
  int column_ = 0;
  bool marked_ = false;  ///< something is on the page
  int pages_ = 0;

  // Reused for every line drawn.
  std::string text_;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<cairo_text_cluster_t> clusters_;
};
