#include "frame/procedures.h"
#include "base/program_end.h"

namespace {

// Opens the file, creating it empty when it does not exist. A file that is
// there but cannot be used (not one of ours, damaged, not readable, in a
// directory that cannot be written) ends the program with a message that
// names it: it is never written over.
void open_or_create(KeyedFile& file) {
  file.open();
  if (file.error_code() == file_error::file_not_found) file.create();
  if (file.error_code() != file_error::none) {
    throw ProgramEnd{2, std::string(file.name()) + ": " + std::string(file.error())};
  }
}

// The first entry number a run proposes is the one after the journal's
// highest (an empty journal: 1), so that it is free: one read, of the entry
// key's last record. The buffer is left clear, as at any start.
void start_after_last_entry(Context& ctx) {
  ctx.QVTRANS.set(QVT::QVTRN);
  ctx.QVTRANS.previous();
  if (ctx.QVTRANS.error_code() == file_error::none && ctx.QVT.NTRY > 0) ctx.LAST_ENTRY = ctx.QVT.NTRY;
  ctx.QVTRANS.set(QVT::QVTRN);
  ctx.QVTRANS.clear();
}

}  // namespace

void QUORVS(Context& ctx) {
  Screen& screen = ctx.screen;
  // From here on a disk that fails inside a file operation, or a file found
  // damaged, ends the program through the "Program Halt" box; a file that
  // another program holds puts up the "File In Use" box, which tries again
  // or gives the operation up.
  ctx.engine.on_disk_failure([&screen](int code, const std::string& text) { screen.halt(code, text); });
  ctx.engine.on_file_in_use([&screen](const std::string& text) { return screen.file_in_use(text); });
  screen.set_forced_colour(on(light_grey, black));
  screen.blank({1, 1, kScreenRows, kScreenCols});
  screen.drop_forced_colour();
  // Row 25 of the blanked screen: the status line, beneath every window.
  screen.show_status_line();
  open_or_create(ctx.QVMASTER);
  open_or_create(ctx.QVTRANS);
  open_or_create(ctx.QVGROUP);
  // A directory from before the history was kept starts it empty.
  open_or_create(ctx.QVHIST);
  open_or_create(ctx.QVCLOSE);
  start_after_last_entry(ctx);
  MAIN_MENU(ctx);
}
