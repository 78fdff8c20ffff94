// The command line's export and import against the sqlite3 shell doing the
// same work: the export of 1,000,000 cost items against the shell's
// `.mode csv` SELECT of the same columns, and the imports of 100,000 cost
// items and of 65,534 transactions over 100,000 items against the shell's
// `.import` into a staging table plus the INSERT from it into the file.
// Each figure is the median of three runs, each in a child process of its
// own, with its peak resident memory; a smaller run of each shows that the
// memory does not grow with the file.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "command_line/command_line.h"
#include "support/temp_dir.h"

namespace {

constexpr long kGroups = 20;

bool build(const std::string& dir, long items, long transactions) {
  Engine engine(dir);
  QVM m;
  QVT t;
  QVG g;
  DataFile<QVM> item_file(engine, m);
  DataFile<QVT> journal(engine, t);
  DataFile<QVG> group_file(engine, g);
  return bench::build(engine, group_file, kGroups,
                      [&](long k) {
                        g.DESC = bench::numbered("Group %02ld", k);
                        g.UNIT = "EA";
                      }, [](long i) { return i; }) &&
         bench::build(engine, item_file, items,
                      [&](long k) {
                        m.NUM = bench::numbered("N%06ld", k);
                        m.DESC = bench::numbered("Cost item %ld", k);
                        m.GRP = bench::numbered("Group %02ld", k % kGroups);
                        m.UNIT = "EA";
                        m.DAT = 82000 + static_cast<Date>(k % 500);
                        m.PDQTY = static_cast<double>(k % 97);
                        m.PDAMT = (k % 1000) * 1.25;
                        m.TDQTY = static_cast<double>(k % 89) / 3;
                        m.TDAMT = (k % 777) * 3.5;
                      }, [](long i) { return i; }) &&
         bench::build(engine, journal, transactions,
                      [&](long k) {
                        // Entry numbers -32767 .. -1, then 1 .. 32767.
                        t.NTRY = static_cast<std::int16_t>(k < 32767 ? k - 32767 : k - 32766);
                        t.DAT = 82000 + static_cast<Date>(k % 500);
                        t.REF = bench::numbered("INV-%05ld", k % 5000);
                        t.ITMNO = bench::numbered("N%06ld", k % items);
                        t.ITMDSC = bench::numbered("Cost item %ld", k % items);
                        t.UNIT = "EA";
                        t.QTY = static_cast<double>(k % 13);
                        t.AMT = (k % 1000) * 0.75;
                      }, [](long i) { return i; });
}

int quorvesta(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const CommandLine line = read_command_line(static_cast<int>(argv.size()), argv.data(), nullptr, stderr);
  FixedClock clock(82537);
  return run_command(line, clock, nullptr, stderr);
}

struct Timed {
  double seconds = 0;
  long peak_kb = 0;
};

// Each run starts from a settled disk: what the runs before it wrote (a
// million items' file, a copy) is on the disk first, or the kernel's
// writing it out lands in the run's own syncs, as much as doubling them.
void settle() { sync(); }

Timed median_of_children(const std::function<void()>& before, const std::function<void()>& work) {
  std::vector<double> s, kb;
  for (int i = 0; i < 3; ++i) {
    before();
    settle();
    const bench::ChildRun r = bench::in_child(work);
    s.push_back(r.seconds);
    kb.push_back(static_cast<double>(r.peak_kb));
  }
  return {bench::median(s), static_cast<long>(bench::median(kb))};
}

double median_of_shell(const std::function<void()>& before, const std::string& command) {
  std::vector<double> s;
  for (int i = 0; i < 3; ++i) {
    before();
    settle();
    s.push_back(bench::seconds_of(command));
  }
  return bench::median(s);
}

std::string columns(const Layout& layout) {
  std::string list;
  for (const FieldDesc& f : layout.fields) list += (list.empty() ? "" : ",") + std::string(f.name);
  return list;
}

void run_quiet(std::vector<std::string> args) {
  if (quorvesta(std::move(args)) != 0) std::exit(1);
}

void print(const char* what, const Timed& ours, double shell, double goal) {
  std::printf("%-44s %8.3f s %8.3f s %6.2f (goal %.1f)   peak %6.1f MB\n", what, ours.seconds, shell,
              ours.seconds / shell, goal, ours.peak_kb / 1024.0);
}

}  // namespace

int main() {
  if (!bench::have_sqlite3()) {
    std::printf("command_line_bench: no sqlite3 shell to compare with\n");
    return 0;
  }
  namespace fs = std::filesystem;
  std::printf("%-44s %10s %10s %6s\n", "", "quorvesta", "sqlite3", "ratio");

  // Export.
  for (long n : {100000L, 1000000L}) {
    TempDir dir;
    if (!build(dir.path(), n, 0)) return 1;
    const std::string out = dir.file("items.csv");
    const Timed ours = median_of_children([] {}, [&] { run_quiet({"quorvesta", "--data", dir.path(), "export", "items", "--output", out}); });
    const double shell = median_of_shell(
        [] {}, "sqlite3 " + dir.file("QVMASTER.DAT") + " '.mode csv' '.headers on' '.output " + dir.file("shell.csv") +
                   "' 'SELECT " + columns(QVM::layout()) + " FROM QVM ORDER BY key_QVMAST'");
    print(("export of " + std::to_string(n) + " items").c_str(), ours, shell, 1.5);
  }

  // Imports: the CSV the export writes, into files that hold what the rows
  // need (the groups; the groups and the items).
  for (long n : {10000L, 100000L}) {
    TempDir source, into, shell_db;
    if (!build(source.path(), n, n < 100000 ? 6553 : 65534)) return 1;
    run_quiet({"quorvesta", "--data", source.path(), "export", "items", "--output", source.file("items.csv")});
    run_quiet({"quorvesta", "--data", source.path(), "export", "transactions", "--output", source.file("trans.csv")});
    run_quiet({"quorvesta", "--data", source.path(), "export", "groups", "--output", source.file("groups.csv")});
    // The file as it stands before each run: the groups alone.
    auto fresh = [&] {
      fs::remove_all(into.path() + "/QVMASTER.DAT");
      fs::remove_all(into.path() + "/QVTRANS.DAT");
      fs::remove_all(into.path() + "/QVGROUP.DAT");
      run_quiet({"quorvesta", "--data", into.path(), "import", "groups", source.file("groups.csv")});
    };
    // The imports' own lines ("N rows imported") are not the figures.
    std::fflush(stderr);
    const int saved_stderr = dup(2);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    close(null_fd);
    const Timed items = median_of_children(fresh, [&] {
      run_quiet({"quorvesta", "--data", into.path(), "import", "items", source.file("items.csv")});
    });
    auto shell_fresh = [&] {
      fs::remove(shell_db.file("QVMASTER.DAT"));
      fs::copy_file(into.file("QVMASTER.DAT"), shell_db.file("QVMASTER.DAT"));
    };
    fresh();
    const double shell_items = median_of_shell(
        shell_fresh, "sqlite3 " + shell_db.file("QVMASTER.DAT") + " '.import --csv " + source.file("items.csv") +
                         " staging' 'INSERT INTO QVM (" + columns(QVM::layout()) + ") SELECT " +
                         columns(QVM::layout()) + " FROM staging'");
    // The transactions over the items.
    auto with_items = [&] {
      fresh();
      run_quiet({"quorvesta", "--data", into.path(), "import", "items", source.file("items.csv")});
    };
    const Timed trans = median_of_children(with_items, [&] {
      run_quiet({"quorvesta", "--data", into.path(), "import", "transactions", source.file("trans.csv")});
    });
    // The shell starts from the same empty journal the runs above started from.
    with_items();
    auto shell_fresh_t = [&] {
      fs::remove(shell_db.file("QVTRANS.DAT"));
      fs::copy_file(into.file("QVTRANS.DAT"), shell_db.file("QVTRANS.DAT"));
    };
    const double shell_trans = median_of_shell(
        shell_fresh_t, "sqlite3 " + shell_db.file("QVTRANS.DAT") + " '.import --csv " + source.file("trans.csv") +
                           " staging' 'INSERT INTO QVT (" + columns(QVT::layout()) + ") SELECT " +
                           columns(QVT::layout()) + " FROM staging'");
    dup2(saved_stderr, 2);
    close(saved_stderr);
    print(("import of " + std::to_string(n) + " items").c_str(), items, shell_items, 2.0);
    print(("import of " + std::to_string(n < 100000 ? 6553 : 65534) + " transactions over " + std::to_string(n) +
           " items").c_str(),
          trans, shell_trans, 2.0);
  }
  return 0;
}
