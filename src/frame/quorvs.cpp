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
  open_or_create(ctx.QVMASTER);
  open_or_create(ctx.QVTRANS);
  open_or_create(ctx.QVGROUP);
  // A directory from before the history was kept starts it empty.
  open_or_create(ctx.QVHIST);
  open_or_create(ctx.QVCLOSE);
  MAIN_MENU(ctx);
}
