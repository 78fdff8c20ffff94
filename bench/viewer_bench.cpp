// The cost report by item shown on the screen, on a file of cost items:
// the time to produce it for the viewer (from F3 to its first screen)
// against printing it to a file, with the peak memory of each, and the
// time of each viewer key from taking it to the finished screen.
//
// The report runs as in the program: the files open, the system's clock,
// the spool in real unnamed files of the temporary directory ($TMPDIR or
// /tmp), the print file through the program's file printer (its flush to
// the disk at the end is the disk's time and is left out, as in
// reports_bench). Each production runs in a child process of its own,
// kRuns times, alternating; the figures are medians. The keys run in one
// more child on the largest file: PgDn, Ctrl+End, Ctrl+PgUp and a search
// from the top for a text 500 pages on, and one for a text that is nowhere
// (the whole report read once). Each search is set against `grep -i` of the
// same text over the same bytes (the printed file, which F2 is checked to
// print the same): `-m 1` for the one it finds, the whole file for the
// other; grep's times include starting it, shown apart.
//
//   viewer_bench [small large]   (default 100000 1000000)

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/keys.h"
#include "bench_runs.h"
#include "context/context.h"
#include "platform/spool_files.h"
#include "platform/system_clock.h"
#include "report_files.h"
#include "report_viewer/viewer.h"
#include "reports/reports.h"
#include "support/temp_dir.h"
#include "timed_script.h"

namespace {

using bench::since;
using bench::Wall;
constexpr int kRuns = 5;
constexpr long kFarPage = 501;  // 500 pages on from the top
constexpr const char* kNowhere = "no such text";

bool build_items(const std::string& dir, long n) {
  Engine engine(dir);
  QVM m;
  DataFile<QVM> items(engine, m);
  return bench::build(engine, items, n, [&](long k) { bench::cost_item(m, k); }, [](long i) { return i; });
}

// The program's context over the files in `dir`, printing to `print_file`.
struct Program {
  Program(const std::string& dir, const std::string& print_file)
      : engine(dir), printer(print_file), spools(std::getenv("TMPDIR")),
        ctx(keys, display, engine, clock, printer, spools) {
    ctx.QVMASTER.open();
  }
  Engine engine;
  ScriptedKeyboard keys;
  HeadlessDisplay display;
  SystemClock clock;
  bench::TimedPrinter printer;
  TempSpoolFiles spools;
  Context ctx;
};

struct Run {
  double seconds = 0;
  long peak_kb = 0;
};

Run in_child(const std::function<double()>& work) {
  Run run;
  run.seconds = bench::figures_of_child(1, [&] { return std::vector<double>{work()}; }, &run.peak_kb)[0];
  return run;
}

// The report printed to a file, less the flush at its end.
Run print_run(const std::string& dir, const std::string& print_file) {
  std::remove(print_file.c_str());
  return in_child([&] {
    Program p(dir, print_file);
    const auto t0 = Wall::now();
    FLITMCOSRPT(p.ctx);
    return since(t0) - p.printer.end_seconds;
  });
}

// F3: the report run into the spool, up to the viewer's first screen.
Run view_run(const std::string& dir) {
  return in_child([&] {
    Program p(dir, dir + "/unused.out");
    const auto t0 = Wall::now();
    double shown = -1;
    p.keys.add({std::function<void()>([&] { shown = since(t0); }), key::Esc});
    view_report(p.ctx, "Item Costs", FLITMCOSRPT);
    return shown;
  });
}

double mb(long kb) { return kb / 1024.0; }

enum Series { page_down, ctrl_end, ctrl_page_up, search_far, search_nowhere };

// The description of the first item whose detail line is on page
// kFarPage of the printed report, in small letters: "cost item 3883". No
// line before it holds it (the items of longer numbers that begin with it
// come later).
std::string far_text(const std::string& printed) {
  FILE* f = std::fopen(printed.c_str(), "rb");
  if (!f) std::exit(1);
  char line[256];
  long number = 0;
  for (long n = 1; std::fgets(line, sizeof line, f); ++n) {
    const char* at = std::strstr(line, "Cost item ");
    if (n > (kFarPage - 1) * 66 && at) {
      number = std::atol(at + 10);
      break;
    }
  }
  std::fclose(f);
  return "cost item " + std::to_string(number);
}

// The viewer's keys, in a child: their figures printed there.
void keys_run(const std::string& dir, const std::string& printed) {
  const std::string far = far_text(printed);
  const std::string viewed = dir + "/viewed.out";
  std::remove(viewed.c_str());
  const Run run = in_child([&] {
    Program p(dir, viewed);
    bench::TimedScript s(p.keys);
    for (int i = 0; i < 3000; ++i) s.key(key::PgDn, page_down);
    for (int i = 0; i < 500; ++i) {
      s.key(key::Home, -1);
      s.key(key::CtrlEnd, ctrl_end);
    }
    for (int i = 0; i < 3000; ++i) s.key(key::CtrlPgUp, ctrl_page_up);
    bool all_found = true;
    auto search = [&](const std::string& text, int series) {
      s.key(key::Home, -1);
      s.key(key::F(7), -1);
      for (char c : text) s.key(static_cast<unsigned char>(c), -1);
      s.key(key::Enter, series);
      p.keys.add(std::function<void()>([&, series] {
        const std::string status = p.ctx.screen.text(25, 1, 80);
        const bool right = series == search_far ? std::atol(status.c_str() + status.find("Page ") + 5) == kFarPage
                                                : status.starts_with("NOT FOUND");
        all_found = all_found && right;
      }));
    };
    for (int i = 0; i < 200; ++i) search(far, search_far);
    for (int i = 0; i < 5; ++i) search(kNowhere, search_nowhere);
    s.key(key::F(2), -1);  // the same bytes as the printed file, checked below
    p.keys.add(key::Esc);
    view_report(p.ctx, "Item Costs", FLITMCOSRPT);
    if (!all_found) {
      std::fprintf(stderr, "a search did not show what it should\n");
      std::exit(1);
    }
    bench::report("PgDn", s.figures(page_down));
    bench::report("Ctrl+End", s.figures(ctrl_end));
    bench::report("Ctrl+PgUp", s.figures(ctrl_page_up));
    bench::report("F7, 500 pages on", s.figures(search_far));
    bench::report("F7, nowhere", s.figures(search_nowhere));
    const bench::Stats far_keys = bench::stats_of(s.figures(search_far));
    const bench::Stats nowhere_keys = bench::stats_of(s.figures(search_nowhere));
    std::fflush(stdout);

    std::vector<double> grep_far, grep_nowhere, grep_start;
    for (int i = 0; i < 50; ++i) {
      grep_far.push_back(bench::seconds_of("grep -i -m 1 -F '" + far + "' " + printed + " > /dev/null"));
      grep_start.push_back(bench::seconds_of("grep -i -m 1 -F '" + far + "' /dev/null; true"));
    }
    for (int i = 0; i < 5; ++i) {
      grep_nowhere.push_back(bench::seconds_of("grep -i -c -F '" + std::string(kNowhere) + "' " + printed + " > /dev/null; true"));
    }
    const double g_far = bench::median(grep_far) * 1e6, g_nowhere = bench::median(grep_nowhere) * 1e6;
    std::printf("(\"%s\", on page %ld)\n", far.c_str(), kFarPage);
    std::printf("grep -i -m 1, 500 pages on: median %8.1f us (starting grep alone %.1f us); F7 / grep %.2f\n", g_far,
                bench::median(grep_start) * 1e6, far_keys.median / g_far);
    std::printf("grep -i, the whole file:    median %8.1f us; F7 / grep %.2f\n", g_nowhere, nowhere_keys.median / g_nowhere);
    std::fflush(stdout);  // the child ends without flushing
    return 0.0;
  });
  std::printf("keys run: peak %.1f MB\n", mb(run.peak_kb));
  if (std::system(("cmp -s " + printed + " " + viewed).c_str()) != 0) {
    std::fprintf(stderr, "F2 printed other bytes than the printed report\n");
    std::exit(1);
  }
  std::printf("F2 printed the same bytes as printing from the menu\n");
  std::remove(viewed.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes = {100'000, 1'000'000};
  if (argc == 3) sizes = {std::atol(argv[1]), std::atol(argv[2])};
  for (long n : sizes) {
    TempDir dir;
    const auto t0 = Wall::now();
    in_child([&] { return build_items(dir.path(), n) ? 0.0 : -1.0; });
    std::printf("-- %ld cost items (built in %.1f s)\n", n, since(t0));
    const std::string printed = dir.file("print.out");
    std::vector<double> print_s, view_s;
    long print_peak = 0, view_peak = 0;
    for (int i = 0; i < kRuns; ++i) {
      const Run printing = print_run(dir.path(), printed);
      const Run viewing = view_run(dir.path());
      print_s.push_back(printing.seconds);
      view_s.push_back(viewing.seconds);
      print_peak = std::max(print_peak, printing.peak_kb);
      view_peak = std::max(view_peak, viewing.peak_kb);
    }
    FILE* f = std::fopen(printed.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const double output_mb = std::ftell(f) / 1048576.0;
    std::fclose(f);
    const double p = bench::median(print_s), v = bench::median(view_s);
    auto noise = [](const std::vector<double>& runs) {
      const auto [lo, hi] = std::minmax_element(runs.begin(), runs.end());
      return 100 * (*hi - *lo) / bench::median(runs);
    };
    std::printf("printed to a file       %8.3f s   noise %3.0f %%   peak %6.1f MB   (%.1f MB of report)\n", p,
                noise(print_s), mb(print_peak), output_mb);
    std::printf("produced for the viewer %8.3f s   noise %3.0f %%   peak %6.1f MB   viewer / print %.2f\n", v,
                noise(view_s), mb(view_peak), v / p);
    std::fflush(stdout);
    if (n == sizes.back()) keys_run(dir.path(), printed);
  }
  return 0;
}
