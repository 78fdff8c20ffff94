#include "platform/file_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/cp437.h"
#include "platform/command_groups.h"
#include "platform/fd_write.h"
#include "platform/pdf_printer.h"

extern char** environ;

namespace {

// True when no byte is above 127, looked at eight at a time: a report's
// every block passes through here.
bool plain_ascii(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  std::uint64_t seen = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    seen |= eight;
  }
  for (; n > 0; ++p, --n) seen |= static_cast<unsigned char>(*p);
  return (seen & 0x8080808080808080ull) == 0;
}

// Code page 437 above 127 as UTF-8; everything else, control bytes included,
// exactly as the report gives it. A block of plain ASCII, the usual case, is
// sent as it is.
std::string_view to_printer_bytes(std::string_view bytes, std::string* out) {
  if (plain_ascii(bytes)) return bytes;
  out->clear();
  out->reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out->push_back(c);
    } else {
      out->append(cp437::utf8(b));
    }
  }
  return *out;
}

// A reader that went away must give EPIPE, not end the program with SIGPIPE:
// the signal is held back for the write and any pending one taken back.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old_);
  }
  ~SigpipeHeld() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&old_, SIGPIPE)) {
      const timespec now{0, 0};
      while (sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t old_;
};

// All of it or false with errno set.
bool write_all(int fd, std::string_view bytes) { return write_fully(fd, bytes) == bytes.size(); }

// Writes a block so that a regular file either takes all of it or keeps the
// length it had: a retried block is then never printed twice in part.
bool append_block(int fd, std::string_view bytes) {
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (write_all(fd, bytes)) return true;
  const int failure = errno;
  if (regular) {
    while (ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
    }
  }
  errno = failure;
  return false;
}

// How much of what a command writes is kept: its first line goes into the
// fault's reason; the rest is read and dropped, however much there is.
constexpr std::size_t kSaidKept = 200;

// The first line of what a failed command wrote, for its error text.
std::string first_line(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  return std::string(text);
}

// A setting that names one of the data files (or any database) must not
// have reports appended to it: that would damage the file.
bool is_database(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  char head[16];
  ssize_t n;
  do {
    n = pread(fd, head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  close(fd);
  return n == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "SQLite format 3", 16) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------

FilePrinter::FilePrinter(std::string path, std::chrono::milliseconds stall)
    : path_(std::move(path)), stall_(stall) {}

FilePrinter::~FilePrinter() {
  if (fd_ >= 0) close(fd_);
}

bool FilePrinter::begin(std::string* error) {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  cut_block_.clear();
  cut_taken_ = 0;
  if (is_database(path_)) {
    *error = path_ + ": a data file, not a print file";
    return false;
  }
  do {
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    const int failure = errno;
    struct stat st {};
    if (failure == ENXIO && stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
      *error = path_ + ": a named pipe that no program is reading";
    } else {
      *error = describe_error(path_, failure);
    }
    return false;
  }
  struct stat st {};
  regular_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  return true;
}

bool FilePrinter::write(std::string_view bytes, std::string* error) {
  if (fd_ < 0 && !begin(error)) return false;
  const std::string_view block = to_printer_bytes(bytes, &scratch_);
  SigpipeHeld held;
  if (regular_) {
    if (append_block(fd_, block)) return true;
    *error = describe_error(path_, errno);
    return false;
  }
  const std::size_t skip = cut_taken_ > 0 && block == cut_block_ ? cut_taken_ : 0;
  cut_block_.clear();
  cut_taken_ = 0;
  const std::size_t done = skip + write_fully(fd_, block.substr(skip), stall_);
  if (done == block.size()) return true;
  const int failure = errno;
  if (done > 0) {
    cut_block_.assign(block);
    cut_taken_ = done;
  }
  *error = failure == ETIMEDOUT ? path_ + ": took nothing for " + describe_wait(stall_) : describe_error(path_, failure);
  return false;
}

bool FilePrinter::end(std::string* error) {
  if (fd_ < 0) return true;
  // A device or a pipe cannot be synced; that is no fault of the run.
  if (fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) {
    *error = describe_error(path_, errno);
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  cut_block_.clear();
  cut_taken_ = 0;
  if (close(fd) != 0 && errno != EINTR) {
    *error = describe_error(path_, errno);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

CommandPrinter::CommandPrinter(std::string command, std::chrono::milliseconds stall)
    : command_(std::move(command)), stall_(stall) {}

CommandPrinter::~CommandPrinter() {
  stop_command();
  if (spool_ >= 0) close(spool_);
}

bool CommandPrinter::begin(std::string* error) {
  stop_command();
  if (spool_ >= 0) {
    close(spool_);
    spool_ = -1;
  }
  if (command_.find_first_not_of(" \t") == std::string::npos) {
    *error = "no printer command after \"|\"";
    return false;
  }
  spool_ = anonymous_temp_file("print spool", error);
  return spool_ >= 0;
}

bool CommandPrinter::write(std::string_view bytes, std::string* error) {
  if (spool_ < 0 && !begin(error)) return false;
  if (!append_block(spool_, to_printer_bytes(bytes, &scratch_))) {
    *error = describe_error("print spool", errno);
    return false;
  }
  return true;
}

bool CommandPrinter::end(std::string* error) {
  if (spool_ < 0) return true;
  if (ended_) stop_command();  // a failed command, run again
  if (child_ == 0 && !start_command(error)) return false;
  return wait_for_command(error);
}

bool CommandPrinter::start_command(std::string* error) {
  if (lseek(spool_, 0, SEEK_SET) != 0) {
    *error = describe_error("print spool", errno);
    return false;
  }
  // What the command writes comes through a pipe that the wait reads, so
  // that only a bounded part of it is ever kept.
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    *error = describe_error("cannot start \"" + command_ + "\"", errno);
    return false;
  }
  fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  said_.clear();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, spool_, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 2);
  // Whatever the program holds open without close-on-exec stays its own.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The command starts with every signal at its default and none blocked,
  // whatever the terminal layer has set for the program, in a process group
  // of its own: the program ends it with one signal to the group, however
  // many processes its shell starts.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::string sh = "sh", dash_c = "-c";
  char* argv[] = {sh.data(), dash_c.data(), command_.data(), nullptr};
  // No signal may end the program between the start and the note of the
  // group, or the command would outlive it.
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &all, &before);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  if (spawned == 0) note_command_group(pid);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out_pipe[1]);
  if (spawned != 0) {
    close(out_pipe[0]);
    *error = describe_error("cannot start \"" + command_ + "\"", spawned);
    return false;
  }
  output_ = out_pipe[0];
  child_ = pid;
  ended_ = false;
  return true;
}

void CommandPrinter::read_output() {
  if (output_ < 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(output_, buf, sizeof buf);
    if (n > 0) {
      const std::size_t room = kSaidKept - std::min(kSaidKept, said_.size());
      said_.append(buf, std::min(room, static_cast<std::size_t>(n)));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // nothing more now, or every writer is gone
    }
  }
}

bool CommandPrinter::wait_for_command(std::string* error) {
  using Clock = std::chrono::steady_clock;
  // The command reads the spool through a copy of its descriptor, which
  // shares the offset: the offset moving is the command reading.
  off_t read_to = lseek(spool_, 0, SEEK_CUR);
  auto last_read = Clock::now();
  long pause_ms = 1;
  for (;;) {
    siginfo_t info{};
    // WNOWAIT: the command's pid, and so its group, stays its own until the
    // group is forgotten.
    if (waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      *error = describe_error("\"" + command_ + "\"", errno);
      stop_command();
      return false;
    }
    if (info.si_pid == child_) {
      exit_code_ = info.si_code == CLD_EXITED ? info.si_status : -1;
      exit_signal_ = info.si_code == CLD_EXITED ? 0 : info.si_status;
      break;
    }
    const off_t now_at = lseek(spool_, 0, SEEK_CUR);
    if (now_at != read_to) {
      read_to = now_at;
      last_read = Clock::now();
    } else if (Clock::now() - last_read >= stall_) {
      struct stat st {};
      const bool all_read = fstat(spool_, &st) == 0 && read_to >= st.st_size;
      *error = "\"" + command_ + "\" ";
      if (all_read) {
        *error += "has not ended " + describe_wait(stall_) + " after reading the report";
      } else if (read_to == 0) {
        *error += "has read nothing of the report for " + describe_wait(stall_);
      } else {
        *error += "has read no more of the report for " + describe_wait(stall_);
      }
      return false;
    }
    // A command usually ends within milliseconds: look often at first.
    // What it writes meanwhile is read (and mostly dropped) as it comes.
    pollfd out{output_, POLLIN, 0};
    if (poll(&out, 1, static_cast<int>(pause_ms)) > 0) read_output();
    pause_ms = std::min(pause_ms * 2, 50L);
  }
  // The command's shell has ended. It stays unreaped, so that its process
  // group keeps its number, until the next run or the printer's end stop
  // whatever it left running in the group.
  ended_ = true;
  read_output();
  close(output_);
  output_ = -1;
  if (exit_code_ == 0) {
    close(spool_);
    spool_ = -1;
    return true;
  }
  *error = "\"" + command_ + "\" ";
  if (exit_code_ > 0) {
    *error += "exited with status " + std::to_string(exit_code_);
  } else {
    *error += "ended by signal " + std::to_string(exit_signal_);
  }
  const std::string said = first_line(said_);
  if (!said.empty()) *error += ": " + said;
  return false;
}

void CommandPrinter::reap_command() {
  forget_command_group(child_);
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = 0;
  ended_ = false;
}

void CommandPrinter::stop_command() {
  if (child_ == 0) return;
  kill(-child_, SIGTERM);
  kill(-child_, SIGCONT);
  // A moment for it to end in its own way, then no choice; the rest of its
  // group goes with it.
  for (int tries = 0; tries < 100 && !ended_; ++tries) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child_)
      break;
    const timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  kill(-child_, SIGKILL);
  reap_command();
  if (output_ >= 0) close(output_);
  output_ = -1;
}

// ---------------------------------------------------------------------------

std::unique_ptr<Printer> make_printer(const char* setting, const char* paper) {
  if (setting == nullptr || *setting == '\0') return std::make_unique<FilePrinter>("QVPRINT.TXT");
  if (setting[0] == '|') return std::make_unique<CommandPrinter>(setting + 1);
  if (names_pdf(setting)) return std::make_unique<PdfPrinter>(setting, paper);
  return std::make_unique<FilePrinter>(setting);
}
