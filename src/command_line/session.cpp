/*
 * Sets up the engine and context that a subcommand works in and opens the data files there. A disk
 * failure leaves as a thrown ProgramEnd, while a refused file comes back as false with its text in
 * error, so a caller handles both.
 */
#include "command_line/session.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/program_end.h"

Session::Session(const std::string& dir, Clock& clock, Printer& printer)
    : spools(std::getenv("TMPDIR")), engine(dir), ctx(keyboard, display, engine, clock, printer, spools) {
  engine.on_disk_failure([](int, const std::string& text) { throw ProgramEnd{exit_status::disk_failure, text}; });
  engine.on_file_in_use([](const std::string&) { return false; });
}

bool Session::open(KeyedFile& file, bool create, std::string* error, bool* missing) {
  if (missing) *missing = false;
  file.open();
  if (file.error_code() == file_error::file_not_found) {
    // Without create a missing file still returns true, though it stays unopened; open_all passes
    // no missing pointer, so its callers are not told.
    if (!create) {
      if (missing) *missing = true;
      return true;
    }
    file.create();
  }
  if (file.error_code() != file_error::none) {
    *error = std::string(file.name()) + ": " + std::string(file.error());
    return false;
  }
  return true;
}

bool Session::open_all(bool create, std::string* error) {
  for (KeyedFile* f : {static_cast<KeyedFile*>(&ctx.QVMASTER), static_cast<KeyedFile*>(&ctx.QVTRANS),
                       static_cast<KeyedFile*>(&ctx.QVGROUP), static_cast<KeyedFile*>(&ctx.QVHIST),
                       static_cast<KeyedFile*>(&ctx.QVCLOSE)}) {
    if (!open(*f, create, error)) return false;
  }
  return true;
}

bool Session::open_to_write(DirectoryLock& lock, std::string* error) {
  // The lock comes first: when it is refused, && stops before a file is opened or created.
  return lock.acquire(engine.dir(), error) && open_all(true, error);
}

RecordBuffer::RecordBuffer(std::size_t size)
    : bytes_(::operator new(size, std::align_val_t{alignof(std::max_align_t)})) {
  std::memset(bytes_.get(), 0, size);
}

// The alignment must be the one the constructor gave to operator new; a mismatch is undefined
// behaviour.
void RecordBuffer::Deleter::operator()(void* p) const { ::operator delete(p, std::align_val_t{alignof(std::max_align_t)}); }
