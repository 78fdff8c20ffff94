// report: one of the seven reports, run as the menus run it, to standard
// output or a file: `text` is the printer's byte stream exactly as the
// print file gets it, `pdf` the PDF a ".pdf" printer setting writes, and
// `csv` the report's detail lines as rows (Report::rows). The run reads the
// files in one read transaction, so it reports one state of them beside a
// running program.

#include <cstring>

#include "command_line/commands.h"
#include "command_line/csv.h"
#include "command_line/output.h"
#include "command_line/session.h"
#include "base/cp437.h"
#include "base/program_end.h"
#include "platform/file_printer.h"
#include "platform/pdf_printer.h"
#include "reports/reports.h"

namespace {

struct ReportName {
  std::string_view name;
  void (*procedure)(Context&);
};

const std::vector<ReportName>& report_names() {
  static const std::vector<ReportName> names = {
      {"entries", ENTRYRPT}, {"references", TRNREFRPT}, {"item-costs", FLITMCOSRPT}, {"group-costs", FLGRPRPT},
      {"group", SGRPRPT},    {"items", MASTLIST},       {"groups", GRPLIST},
  };
  return names;
}

/// The printer of the `csv` form: it drops the pages and writes the rows.
class CsvPrinter : public Printer, public RowSink {
 public:
  explicit CsvPrinter(int fd) : out_(fd) {}
  bool begin(std::string*) override { return true; }
  bool write(std::string_view, std::string*) override { return true; }
  bool end(std::string* error) override { return out_.flush(error); }
  std::string destination() const override { return ""; }
  RowSink* rows() override { return this; }
  void columns(const std::vector<std::string>& names) override { out_.record(names); }
  void row(const std::vector<std::string>& cells) override {
    for (const std::string& c : cells) out_.field(cp437::to_utf8(c));
    out_.end_record();
  }

 private:
  CsvWriter out_;
};

}  // namespace

int report_command(const Args& args, const CommandEnv& env) {
  const char* me = "report";
  std::string name, group, format = "text", output;
  bool have_group = false;
  auto value = [&](std::size_t& i, const char* option, std::string* to) {
    const std::string& a = args[i];
    const std::string eq = std::string(option) + "=";
    if (a.starts_with(eq)) {
      *to = a.substr(eq.size());
      return true;
    }
    if (i + 1 == args.size()) return false;
    *to = args[++i];
    return true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(command_help(me), stdout);
      return exit_status::ok;
    } else if (a == "--group" || a.starts_with("--group=")) {
      if (!value(i, "--group", &group)) return usage(env, me, "--group needs the group's description");
      have_group = true;
    } else if (a == "--format" || a.starts_with("--format=")) {
      if (!value(i, "--format", &format)) return usage(env, me, "--format needs text, pdf or csv");
    } else if (a == "--output" || a == "-o" || a.starts_with("--output=")) {
      if (!value(i, "--output", &output) || output.empty()) return usage(env, me, "--output needs a file name");
    } else if (!a.empty() && a[0] == '-') {
      return usage(env, me, "unknown option '" + a + "'");
    } else if (name.empty()) {
      name = a;
    } else {
      return usage(env, me, "one report at a time ('" + a + "')");
    }
  }
  const ReportName* report = nullptr;
  for (const ReportName& r : report_names())
    if (r.name == name) report = &r;
  const std::string names = "entries, references, item-costs, group-costs, group, items, groups";
  if (name.empty()) return usage(env, me, "which report? (" + names + ")");
  if (!report) return usage(env, me, "no report '" + name + "' (" + names + ")");
  if (format != "text" && format != "pdf" && format != "csv")
    return usage(env, me, "no format '" + format + "' (text, pdf or csv)");
  if (report->procedure == SGRPRPT && !have_group) return usage(env, me, "the group report needs --group GROUP");
  if (report->procedure != SGRPRPT && have_group) return usage(env, me, "--group is for the group report only");
  if (format == "pdf" && output.empty()) return usage(env, me, "a PDF needs --output FILE");

  std::string error;
  Output out;
  if (!out.open(output, &error, format == "pdf" ? ".pdf" : "", format == "csv"))
    return say(env, me, error, exit_status::output_failed);
  std::unique_ptr<Printer> printer;
  if (format == "csv") {
    printer = std::make_unique<CsvPrinter>(out.fd());
  } else if (format == "pdf") {
    printer = std::make_unique<PdfPrinter>(out.path(), env.paper);
  } else {
    printer = std::make_unique<FilePrinter>(out.path());
  }
  Session s(env.data_dir, *env.clock, *printer);
  try {
    if (!s.open_all(false, &error)) return say(env, me, error, exit_status::refused);
    s.engine.hold_reads(true);
    ReadSnapshot reads(s.engine);
    if (have_group) {
      // Found as the single group window finds it: by its key, in any
      // capitals, and printed under its stored description.
      s.ctx.QVG.DESC = cp437::from_utf8(group);
      s.ctx.QVGROUP.get(QVG::QVGRP);
      if (s.ctx.QVGROUP.error_code() != 0 || group.size() > 20)
        return say(env, me, "no group '" + group + "'", exit_status::refused);
      s.ctx.REPORT_GROUP = s.ctx.QVG.DESC;
    }
    report->procedure(s.ctx);
  } catch (const ProgramEnd& end) {
    return say(env, me, end.message, end.status);
  }
  if (!out.commit(&error)) return say(env, me, error, exit_status::output_failed);
  return exit_status::ok;
}
