// export: every record of one data file as CSV, one header row of the
// record's field names, then one row a record in the order of the file's
// first key, every field (command_line/fields.h). The file is read in one
// read transaction, so the rows are one state of it, however long the
// export takes beside a running program.

#include "command_line/export.h"

#include "command_line/commands.h"
#include "command_line/csv.h"
#include "command_line/fields.h"
#include "command_line/output.h"
#include "command_line/session.h"
#include "base/program_end.h"

const std::vector<Exportable>& exportable_files() {
  static const std::vector<Exportable> files = {
      {"groups", QVG::layout, QVG::QVGRP},
      {"items", QVM::layout, QVM::QVMAST},
      {"transactions", QVT::layout, QVT::QVTRN},
      {"history", QVH::layout, QVH::QVHRUN},
      {"closings", QVC::layout, QVC::QVCRUN},
  };
  return files;
}

const Exportable* exportable(std::string_view name) {
  for (const Exportable& e : exportable_files())
    if (e.name == name) return &e;
  return nullptr;
}

namespace {

// The file's records to the writer; false with `error` set when the file
// could not be read.
bool write_records(Session& s, const Exportable& what, CsvWriter& out, std::string* error) {
  const Layout& layout = what.layout();
  for (const FieldDesc& f : layout.fields) out.field(f.name);
  out.end_record();
  RecordBuffer buffer(layout.record_size);
  KeyedFile file(s.engine, layout, buffer.data());
  bool missing = false;
  if (!s.open(file, false, error, &missing)) return false;
  if (missing) return true;
  s.engine.hold_reads(true);
  ReadSnapshot reads(s.engine);
  file.set(what.order);
  for (;;) {
    file.next();
    if (file.error_code() == file_error::not_available) break;
    if (file.error_code() != 0) {
      *error = std::string(file.name()) + ": " + std::string(file.error());
      return false;
    }
    for (const FieldDesc& f : layout.fields) out.field(field_text(f, buffer.data()));
    out.end_record();
  }
  return true;
}

}  // namespace

int export_command(const Args& args, const CommandEnv& env) {
  const char* me = "export";
  std::string file_name, output;
  bool have_output = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::fputs(command_help(me), stdout);
      return exit_status::ok;
    } else if (args[i] == "--output" || args[i] == "-o") {
      if (++i == args.size()) return usage(env, me, "--output needs a file name");
      output = args[i];
      have_output = true;
    } else if (args[i].starts_with("--output=")) {
      output = args[i].substr(9);
      have_output = true;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return usage(env, me, "unknown option '" + args[i] + "'");
    } else if (file_name.empty()) {
      file_name = args[i];
    } else {
      return usage(env, me, "one file at a time ('" + args[i] + "')");
    }
  }
  if (file_name.empty()) return usage(env, me, "which file? (groups, items, transactions)");
  const Exportable* what = exportable(file_name);
  if (!what) return usage(env, me, "no file '" + file_name + "' (groups, items, transactions)");
  if (have_output && output.empty()) return usage(env, me, "--output needs a file name");

  std::string error;
  Output out;
  if (!out.open(output, &error)) return say(env, me, error, exit_status::output_failed);
  NoPrinter printer;
  Session s(env.data_dir, *env.clock, printer);
  CsvWriter csv(out.fd());
  try {
    if (!write_records(s, *what, csv, &error)) return say(env, me, error, exit_status::refused);
  } catch (const ProgramEnd& end) {
    return say(env, me, end.message, end.status);
  }
  if (!csv.flush(&error) || !out.commit(&error)) return say(env, me, error, exit_status::output_failed);
  return exit_status::ok;
}
