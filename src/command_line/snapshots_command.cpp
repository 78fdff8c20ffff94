// snapshots and restore: the snapshots that posting, the period reset and
// restore keep in the data directory's `snapshots` folder, listed, and one
// of them put back.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "command_line/commands.h"
#include "command_line/session.h"
#include "base/program_end.h"
#include "data/snapshot.h"
#include "platform/directory_lock.h"

namespace fs = std::filesystem;

namespace {

std::string snapshot_folder(const CommandEnv& env) { return env.data_dir + "/" + kSnapshotFolder; }

// "2026-12-20 10:15:30" from a snapshot's name.
std::string when_of(const std::string& name) {
  // The date is characters 0 to 9, character 10 is dropped, and three pairs of digits follow from
  // 11: 2026-12-20-101530 gives 2026-12-20 10:15:30. substr throws on a name shorter than 15
  // characters, so the listing passes only names that snapshot_order has accepted.
  return name.substr(0, 10) + " " + name.substr(11, 2) + ":" + name.substr(13, 2) + ":" + name.substr(15, 2);
}

// Whether `name` in the snapshots folder is a snapshot the program made (a
// folder of its own there, holding data files of ours and nothing else;
// nothing followed through a link).
bool ours(const CommandEnv& env, const std::string& name) {
  // O_NOFOLLOW makes this fail when the snapshots folder is itself a link, and then no name in it
  // counts as ours.
  const int dir = ::open(snapshot_folder(env).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  const SnapshotContents contents = snapshot_contents(dir, name);
  ::close(dir);
  return contents == SnapshotContents::marked || contents == SnapshotContents::unmarked;
}

// Looks through all the arguments before the caller checks them, so --help wins even beside wrong
// ones. The status is written only when this returns true.
bool only_help(const Args& args, const char* me, const CommandEnv& env, int* status) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(command_help(me), stdout);
      *status = exit_status::ok;
      return true;
    }
  }
  (void)env;
  return false;
}

}  // namespace

int snapshots_command(const Args& args, const CommandEnv& env) {
  const char* me = "snapshots";
  int status = 0;
  if (only_help(args, me, env, &status)) return status;
  if (!args.empty()) return usage(env, me, "takes no arguments ('" + args[0] + "')");
  std::vector<std::pair<SnapshotOrder, std::string>> found;
  std::error_code ec;
  // With ec given, a folder that does not exist yields an empty range instead of an exception, and
  // the command goes on to report that there are none.
  for (const auto& entry : fs::directory_iterator(snapshot_folder(env), ec)) {
    const std::string name = entry.path().filename().string();
    SnapshotOrder order;
    // The name is tested first, which also fills order; the folder is opened only for names that
    // pass.
    if (snapshot_order(name, &order) && ours(env, name)) found.emplace_back(order, name);
  }
  // Pairs compare by SnapshotOrder first, and by name only on a tie.
  std::sort(found.begin(), found.end());
  if (found.empty()) {
    std::fprintf(env.err, "quorvesta snapshots: none in %s\n", snapshot_folder(env).c_str());
    return exit_status::ok;
  }
  std::printf("%-24s %-19s %12s\n", "NAME", "TAKEN", "BYTES");
  for (const auto& [order, name] : found) {
    std::uintmax_t size = 0;
    for (const auto& f : fs::directory_iterator(snapshot_folder(env) + "/" + name, ec))
      if (f.is_regular_file(ec)) size += f.file_size(ec);
    std::printf("%-24s %-19s %12ju\n", name.c_str(), when_of(name).c_str(), size);
  }
  return exit_status::ok;
}

// Works in a fixed order: check the name and folder, take the lock, copy the chosen snapshot
// aside, snapshot the present files, then restore from the copy. Each step returns on failure, so
// the data files are not replaced unless both the copy and the new snapshot exist.
int restore_command(const Args& args, const CommandEnv& env) {
  const char* me = "restore";
  int status = 0;
  if (only_help(args, me, env, &status)) return status;
  if (args.empty()) return usage(env, me, "which snapshot? ('quorvesta snapshots' lists them)");
  if (args.size() > 1) return usage(env, me, "one snapshot at a time ('" + args[1] + "')");
  if (!args[0].empty() && args[0][0] == '-') return usage(env, me, "unknown option '" + args[0] + "'");
  const std::string name = args[0];
  SnapshotOrder order;
  if (!snapshot_order(name, &order))
    return say(env, me, "'" + name + "' is not a snapshot's name ('quorvesta snapshots' lists them)", exit_status::refused);
  const std::string folder = snapshot_folder(env) + "/" + name;
  if (!ours(env, name)) {
    // This only picks the message, since the folder is already refused. lstat does not follow
    // links, so a link under that name, even a dangling one, is reported as no proper snapshot and
    // not as absent.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
      return say(env, me, "no snapshot " + name + " in " + snapshot_folder(env), exit_status::refused);
    }
    return say(env, me,
               folder + " is not a snapshot as the program makes them (it holds more, or other, than data "
                        "files of ours); nothing restored",
               exit_status::refused);
  }

  // The lock outlives the files: it goes only once they are closed.
  DirectoryLock lock;
  // Declared before the session, which is handed a reference to it, so that it is destroyed after
  // the session.
  NoPrinter printer;
  Session s(env.data_dir, *env.clock, printer);
  std::string error;
  try {
    if (!s.open_to_write(lock, &error)) return say(env, me, error, exit_status::refused);
    // The snapshot is copied aside first: the snapshot taken next may make
    // room by deleting the oldest, which may be this one.
    const std::string aside = snapshot_folder(env) + "/.restoring-" + name;
    std::error_code ec;
    // Clears a copy left by an interrupted run: the copy below has no overwrite option and would
    // fail on files already there.
    fs::remove_all(aside, ec);
    fs::copy(folder, aside, fs::copy_options::recursive, ec);
    if (ec) {
      fs::remove_all(aside, ec);
      return say(env, me, folder + ": " + ec.message() + "; nothing restored", exit_status::refused);
    }
    // Removes the copy on every way out of the block from here on, a thrown ProgramEnd included; a
    // copy that failed has been removed just above.
    struct Aside {
      std::string path;
      ~Aside() {
        std::error_code e;
        fs::remove_all(path, e);
      }
    } aside_guard{aside};
    std::string made;
    // The name of the new snapshot lands in made, and the messages below give it so that the user
    // can restore the earlier state in turn.
    if (const int code = s.engine.snapshot(snapshot_folder(env), &error, nullptr, &made); code != 0)
      return say(env, me, error + "; nothing restored", exit_status::refused);
    // Reads from aside, as folder may have been deleted by the snapshot just taken. A disk failure
    // or a full disk exits with 3, any other code with 2.
    if (const int code = s.engine.restore(aside, &error); code != 0)
      return say(env, me, name + ": " + error + "; nothing restored (the files as they were are in snapshot " + made + ")",
                 code == file_error::disk_failure || code == file_error::disk_full ? exit_status::disk_failure
                                                                                   : exit_status::refused);
    std::fprintf(env.err, "quorvesta restore: the files are as in snapshot %s; as they were before, in snapshot %s\n",
                 name.c_str(), made.c_str());
  } catch (const ProgramEnd& end) {
    return say(env, me, end.message + "; nothing restored", end.status);
  }
  return exit_status::ok;
}
