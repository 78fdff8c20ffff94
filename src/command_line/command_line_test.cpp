// The subcommands, run as the program runs them (the command line read,
// then the command) on data files in a temporary directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/keys.h"
#include "command_line/command_line.h"
#include "command_line/csv.h"
#include "data/snapshot.h"
#include "frame/procedures.h"
#include "processing/postrns.h"
#include "processing/resetpd.h"
#include "platform/directory_lock.h"
#include "support/file_bytes.h"
#include "support/golden.h"

namespace {

// What a print file gets of a printed stream: characters above 127 as UTF-8,
// every other byte as it is.
std::string as_printed(std::string_view bytes) {
  // Needed to compare the two outputs: the test printer holds code page 437 bytes, while the
  // report's text file holds UTF-8.
  std::string out;
  for (char c : bytes) {
    // The cast matters where char is signed: 0x82 would be -126 there, count as below 128 and pass
    // through unconverted.
    if (static_cast<unsigned char>(c) < 128) {
      out += c;
    } else {
      out += cp437::utf8(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

// The status starts at -1, which is none of the exit statuses the help texts list, so a run that
// was never made cannot pass for a result.
struct Ran {
  int status = -1;
  std::string err;
};

// `quorvesta --data DIR ARGS...`, its status and what it said on stderr.
Ran quorvesta(const std::string& dir, std::vector<std::string> args) {
  // The program name fills argv[0], which the reader skips, and --data stands before the command
  // because the reader takes it only there.
  args.insert(args.begin(), {"quorvesta", "--data", dir});
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, so it must not grow or change once this loop has
  // run.
  for (std::string& a : args) argv.push_back(a.data());
  char* said = nullptr;
  std::size_t size = 0;
  // Collects stderr in memory. The buffer and its size are certain only after a flush or a close,
  // so the stream is closed before they are read, and the buffer is then the caller's to free.
  std::FILE* err = open_memstream(&said, &size);
  const CommandLine line = read_command_line(static_cast<int>(argv.size()), argv.data(), nullptr, err);
  FixedClock clock(kTestToday);
  Ran ran;
  // Anything but a command gives 2, the status the help texts name for a wrong command line. That
  // covers a line refused by the reader, but a plain --help would get 2 here as well.
  ran.status = line.request == CommandLine::Request::command ? run_command(line, clock, nullptr, err) : 2;
  std::fclose(err);
  ran.err.assign(said, size);
  std::free(said);
  return ran;
}

// UTF-8 as the record texts hold it.
std::string cp(std::string_view utf8) { return cp437::from_utf8(utf8); }

// A day's worth of costs with the values that are hard to carry: commas,
// quotes and letters above ASCII in texts, figures that have no short
// decimal form, no date, a unit an item keeps after its group's changed.
struct CommandLineTest : ReportsTest {
  // Leaves three groups, four items and three transactions. Other tests count on these: the number
  // of exported lines, the entry numbers 7 and 32767 being taken, and the item A1 Diesel in the
  // group Fuel.
  void fill() {
    group("Fuel", "gal");
    group("Parts, \"misc\"", "ea");
    group(cp("Café ½"), "kg");
    item("A1", "Diesel", "Fuel", "gal", day_number(2027, 1, 2), 10, 25.5, 100, 255.1);
    // Shares the number A1 with the item before it, so number and description together make the
    // key. The day 0 is no date, and 1.0 / 3 and 1e20 test how the figures are written.
    item("A1", "Diesel, red", "Fuel", "ltr", 0, 0.1, 1.0 / 3, -12.5, 1e20);
    item("B22", "Bolts \"M8\"", "Parts, \"misc\"", "ea", day_number(2026, 12, 31), 5, 1.25, 5, 1.25);
    item("C3", cp("Crème"), cp("Café ½"), "kg", day_number(2027, 2, 28), 123456.789, -0.005, 0, 0);
    // The record in ctx.QVM is still the item added last, C3, so this put changes that one; the
    // export test looks for 7.25 and X in its row. An item added in between would take the change
    // instead.
    ctx.QVM.FUTRL = 7.25;
    ctx.QVM.FUT = "X";
    ctx.QVMASTER.put();
    transaction(1, day_number(2027, 1, 3), "INV 1, A", "A1", "Diesel", "gal", 3, 7.5);
    // 0.1 + 0.2 is not the double nearest to 0.3, so an export that shortened it to 0.3 would not
    // read back to the same value.
    transaction(7, day_number(2027, 1, 3), "INV 2", "B22", "Bolts \"M8\"", "ea", -2, 0.1 + 0.2);
    // 32767 is the largest entry number a file can hold here, which leaves no free number above it
    // for an import that asks for the next one.
    transaction(32767, day_number(2027, 1, 4), "INV 2", "C3", cp("Crème"), "kg", 1, 2);
  }
  const std::string& dir() const { return t.dir.path(); }
};

// Uses EXPECT and not ASSERT, since ASSERT can't stand in a function that returns a value. After a
// failed export the file is read all the same, and the test goes on.
std::string exported(const std::string& dir, const std::string& file, const std::string& out) {
  const Ran r = quorvesta(dir, {"export", file, "--output", out});
  EXPECT_EQ(r.status, 0) << r.err;
  return slurp(out);
}

// Comparing the two exports byte for byte shows that no field is lost or rounded on the way
// through the CSV and the import.
TEST_F(CommandLineTest, ExportImportIntoEmptyFilesAndExportAgainGivesTheSameBytes) {
  TempDir work;
  fill();
  TempDir to;
  // The order matters: an item is refused without its group, and a transaction without its item,
  // so groups go first and transactions last.
  for (const char* file : {"groups", "items", "transactions"}) {
    const std::string first = exported(dir(), file, work.file(std::string(file) + "-1.csv"));
    const Ran imported = quorvesta(to.path(), {"import", file, work.file(std::string(file) + "-1.csv")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(exported(to.path(), file, work.file(std::string(file) + "-2.csv")), first) << file;
  }
  // Rows come in key order and not in the order fill adds them. A field with a comma or a quote is
  // put in quotes, with its own quotes doubled.
  EXPECT_EQ(slurp(work.file("groups-1.csv")),
            "DESC,UNIT\r\nCafé ½,kg\r\nFuel,gal\r\n\"Parts, \"\"misc\"\"\",ea\r\n");
  const std::string items = slurp(work.file("items-1.csv"));
  // The missing date is an empty field, and one third is written with the sixteen digits that read
  // back to the same double. The unit ltr stays although the group has gal.
  EXPECT_NE(items.find("A1,Fuel,,\"Diesel, red\",ltr,0.1,0.3333333333333333,-12.5,1e+20,0,\r\n"), std::string::npos)
      << items;
  // The letter é and the sign ½ are one byte each in the record and come out as UTF-8. The last
  // two fields are those that fill puts in after adding the item.
  EXPECT_NE(items.find("C3,Café ½,2027-02-28,Crème,kg,123456.789,-0.005,0,0,7.25,X\r\n"), std::string::npos) << items;
}

// The history of a posting and the closings of a reset, each under its
// run's number, date and time, every field.
TEST_F(CommandLineTest, TheHistoryAndTheClosingsExportEveryRecord) {
  TempDir work;
  fill();
  t.open_files();
  // These two files may not exist yet, so one that is not found is created. The casts give both
  // the same pointer type, without which the list in braces has no single type.
  for (KeyedFile* f : {static_cast<KeyedFile*>(&ctx.QVHIST), static_cast<KeyedFile*>(&ctx.QVCLOSE)}) {
    f->open();
    if (f->error_code() == file_error::file_not_found) f->create();
  }
  // The posting fills the history and the reset fills the closings, so both must run before the
  // exports.
  POSTRNS(ctx);
  RESETPD(ctx);
  const std::string history = exported(dir(), "history", work.file("history.csv"));
  EXPECT_EQ(history.substr(0, history.find("\r\n")),
            "NTRY,DAT,REF,ITMNO,GPNO,ITMDSC,UNIT,QTY,AMT,FUTRL,FUTS,RUN,PSTDAT,PSTTIM");
  // The reference "INV 1, A" holds a comma and so appears in quotes.
  EXPECT_NE(history.find("\r\n1,2027-01-03,\"INV 1, A\",A1,"), std::string::npos) << history;
  // The last three columns, RUN, PSTDAT and PSTTIM: the first run, with the date and time the
  // posting stamped on its records.
  EXPECT_NE(history.find(",1,2026-12-20,101530\r\n"), std::string::npos) << history;
  // Counting line feeds counts rows, as no field here holds a line break: one header and the three
  // transactions of fill make 4.
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 4) << history;  // the header and three
  const std::string closings = exported(dir(), "closings", work.file("closings.csv"));
  EXPECT_NE(closings.find("RUN"), std::string::npos) << closings;
  EXPECT_EQ(std::count(closings.begin(), closings.end(), '\n'), 5) << closings;  // the header and four items
}

// The same report run from its menu and from the command line.
struct MenuReport {
  // `keys` is the script that leads through `menu` to the report, and `options` is what the
  // command line needs beyond the report's name to run the same one.
  const char* name;
  void (*menu)(Context&);
  std::vector<ScriptStep> keys;
  std::vector<std::string> options;
};

TEST_F(CommandLineTest, ReportTextIsTheBytesTheMenuPrints) {
  // Turns a text into one key step per character, for typing into a form field.
  auto typed = [](const char* text) {
    std::vector<ScriptStep> keys;
    for (const char* p = text; *p; ++p) keys.push_back(static_cast<int>(*p));
    return keys;
  };
  // Picks the single group report, then types the group in small letters. The command line gets
  // the same spelling, so both ways have to find "Parts, "misc"" whatever the capitals.
  std::vector<ScriptStep> single = {int{'s'}, key::Enter};
  for (const ScriptStep& k : typed("parts, \"misc\"")) single.push_back(k);
  single.insert(single.end(), {key::Enter, key::Esc});
  const std::vector<MenuReport> reports = {
      {"entries", TRNSMENU, {int{'r'}, key::Enter, key::Esc}, {}},
      {"references", TRNSMENU, {int{'r'}, int{'r'}, key::Enter, key::Esc}, {}},
      {"item-costs", RPTMENU, {key::Enter, key::Esc}, {}},
      {"group-costs", RPTMENU, {int{'g'}, key::Enter, key::Esc}, {}},
      {"group", RPTMENU, single, {"--group", "parts, \"misc\""}},
      {"items", RPTMENU, {int{'c'}, key::Enter, key::Esc}, {}},
      {"groups", RPTMENU, {key::End, key::Up, key::Enter, key::Esc}, {}},
  };
  fill();
  for (const MenuReport& r : reports) {
    // The printer's output gathers from run to run; without this, the second report would be
    // compared with the first one's pages as well.
    t.printer.out.clear();
    for (const ScriptStep& k : r.keys) t.keys.add(k);
    t.run(r.menu);
    // A script that ran no report would leave nothing printed, and the comparison would then say
    // nothing about the menu; this stops the test with the report's name.
    ASSERT_FALSE(t.printer.out.empty()) << r.name;
    const std::string out = t.dir.file(std::string(r.name) + ".txt");
    std::vector<std::string> args = {"report", r.name, "--output", out};
    args.insert(args.end(), r.options.begin(), r.options.end());
    const Ran ran = quorvesta(t.dir.path(), args);
    ASSERT_EQ(ran.status, 0) << r.name << ": " << ran.err;
    // The whole file is compared, so page breaks, headers and blanks must agree, not just the
    // figures.
    EXPECT_EQ(slurp(out), as_printed(t.printer.out)) << r.name;
  }
}

// Checks the rounding to two decimals as well as the layout: 123456.789 becomes 123456.79, one
// third 0.33 and -0.005 becomes -0.01.
TEST_F(CommandLineTest, ReportCsvIsTheDetailLinesUnderTheirGroup) {
  fill();
  const std::string out = t.dir.file("costs.csv");
  Ran ran = quorvesta(t.dir.path(), {"report", "item-costs", "--format", "csv", "--output", out});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(slurp(out),
            "NUMBER,DATE,DESCRIPTION,UNIT,PERIOD QTY,TODATE QTY,PERIOD AMT,TODATE AMT\r\n"
            "A1,2027-01-02,Diesel,gal,10.00,100.00,25.50,255.10\r\n"
            "A1,,\"Diesel, red\",ltr,0.10,-12.50,0.33,100000000000000000000.00\r\n"
            "B22,2026-12-31,\"Bolts \"\"M8\"\"\",ea,5.00,5.00,1.25,1.25\r\n"
            "C3,2027-02-28,Crème,kg,123456.79,0.00,-0.01,0.00\r\n");
  // Written with an equals sign here and with a blank above, as the options take both forms.
  ran = quorvesta(t.dir.path(), {"report", "group-costs", "--format=csv", "--output", out});
  ASSERT_EQ(ran.status, 0) << ran.err;
  // Fuel adds its two items: 10 + 0.1 = 10.10 and 25.5 + 0.333 = 25.83, and 25.833 / 10.1 gives
  // the unit cost 2.56. To date, 255.1 is too small to change 1e20 in a double. A quantity of zero
  // gives the unit cost 0.00, as Café ½ shows.
  EXPECT_EQ(slurp(out),
            "DESCRIPTION,UNIT,PERIOD QTY,PERIOD AMT,PERIOD UNIT COST,TODATE QTY,TODATE AMT,TODATE UNIT COST\r\n"
            "Café ½,kg,123456.79,-0.01,0.00,0.00,0.00,0.00\r\n"
            "Fuel,gal,10.10,25.83,2.56,87.50,100000000000000000000.00,1142857142857100032.00\r\n"
            "\"Parts, \"\"misc\"\"\",ea,5.00,1.25,0.25,5.00,1.25,0.25\r\n");
}

TEST_F(CommandLineTest, ReportPdfIsWhatAPdfPrinterWrites) {
  fill();
  const std::string out = t.dir.file("list.pdf");
  const Ran ran = quorvesta(t.dir.path(), {"report", "groups", "--format", "pdf", "--output", out});
  ASSERT_EQ(ran.status, 0) << ran.err;
  // Only the signature that every PDF file starts with is checked, not the pages.
  EXPECT_EQ(slurp(out).substr(0, 5), "%PDF-");
  // A PDF goes to a file and not to standard output, so the format without --output is a wrong
  // command line.
  EXPECT_EQ(quorvesta(t.dir.path(), {"report", "groups", "--format", "pdf"}).status, 2);
  // Output never goes over a data file.
  const std::string data = slurp(t.dir.file("QVGROUP.DAT"));
  // The refusal must come before the file is opened for writing: the bytes taken beforehand have
  // to be there unchanged, besides the status 4.
  EXPECT_EQ(quorvesta(t.dir.path(), {"report", "groups", "--output", t.dir.file("QVGROUP.DAT")}).status, 4);
  EXPECT_EQ(slurp(t.dir.file("QVGROUP.DAT")), data);
}

// CSV as others write it.
struct CsvCase {
  // A record's `line` is the one it starts on, counted from 1. It is what the import names in its
  // refusals, so a wrong count would send the user to the wrong row.
  const char* what;
  std::string text;
  std::vector<CsvRecord> records;
};

TEST(CsvReaderTest, ReadsWhatSpreadsheetsWrite) {
  const std::vector<CsvCase> cases = {
      {"plain", "a,b\nc,d\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"quotes doubled", "\"say \"\"hi\"\"\",x\n", {{1, {"say \"hi\"", "x"}}}},
      {"a comma in quotes", "\"a,b\",c\n", {{1, {"a,b", "c"}}}},
      {"a line break in quotes", "\"a\r\nb\",c\r\nd,e\r\n", {{1, {"a\r\nb", "c"}}, {3, {"d", "e"}}}},
      {"a byte order mark", "\xEF\xBB\xBF" "DESC,UNIT\n", {{1, {"DESC", "UNIT"}}}},
      {"CRLF", "a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"no line end at the end", "a,b\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"empty fields", "a,,c\n,\n", {{1, {"a", "", "c"}}, {2, {"", ""}}}},
      {"blank lines hold no record", "a\n\n\r\nb\n", {{1, {"a"}}, {4, {"b"}}}},
      {"blanks are the field's", " a , b\n", {{1, {" a ", " b"}}}},
  };
  for (const CsvCase& c : cases) {
    std::vector<CsvRecord> got;
    std::string error;
    CsvReader reader;
    EXPECT_TRUE(reader.read(c.text, [&](const CsvRecord& r) { got.push_back(r); return true; }, &error)) << c.what;
    // Stops here on a wrong count, as the loop below uses the same index for both lists.
    ASSERT_EQ(got.size(), c.records.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].line, c.records[i].line) << c.what;
      EXPECT_EQ(got[i].fields, c.records[i].fields) << c.what;
    }
  }
  // Kept out of the table because here the reading itself must fail, with a message: the text ends
  // while the quote is still open.
  std::string error;
  CsvReader open_quote;
  EXPECT_FALSE(open_quote.read("a,\"b\n", [](const CsvRecord&) { return true; }, &error));
  EXPECT_NE(error.find("not closed"), std::string::npos) << error;
}

// Rows refused, each for one reason: the import says the line, the field
// and why, exits 1 and writes nothing.
struct RefusedCase {
  // `said` is looked for anywhere in what the import writes to stderr, so it holds just the line,
  // the field and the reason.
  const char* file;
  std::string csv;
  std::string said;
};

TEST_F(CommandLineTest, EveryRefusedRowIsSaidAndNothingIsWritten) {
  const std::vector<RefusedCase> cases = {
      {"groups", "DESC,UNIT\n,kg\n", "line 2: DESC: is required"},
      {"groups", "DESC,UNIT\nfuel,l\n", "line 2: DESC: DUPLICATE NOT ALLOWED"},
      {"groups", "DESC,UNIT\nOil,l\nWater,l\noil,l\n", "line 4: DESC: DUPLICATE NOT ALLOWED"},
      {"groups", "DESC,UNIT\nABCDEFGHIJKLMNOPQRSTU,l\n", "line 2: DESC: 'ABCDEFGHIJKLMNOPQRSTU' is longer than 20"},
      {"groups", "DESC,UNIT\n\"two\nlines\",l\n", "line 2: DESC: 'two\nlines' holds a line break"},
      {"groups", "DESC,UNIT\n\"two\r\nlines\",l\nOil,l\n", "line 2: DESC: 'two\r\nlines' holds a line break"},
      {"groups", "DESC,UNIT\nOil\n", "line 2: : has 1 fields where the header has 2"},
      {"groups", "DESC,UNIT\nSnow ☃,l\n", "line 2: DESC: 'Snow ☃' holds a character that the data files cannot hold"},
      {"items", "NUM,DESC,GRP\nX1,Petrol,Gas\n", "line 2: GRP: no group of this description"},
      {"items", "NUM,DESC,GRP\n,Petrol,Fuel\n", "line 2: NUM: is required"},
      {"items", "NUM,DESC,GRP\nA1,diesel,Fuel\n", "line 2: DESC: DUPLICATE NOT ALLOWED"},
      {"items", "NUM,DESC,GRP,PDAMT\nX1,Petrol,Fuel,\"1,5\"\n", "line 2: PDAMT: '1,5' is not a number"},
      {"items", "NUM,DESC,GRP,DAT\nX1,Petrol,Fuel,2027-13-01\n", "line 2: DAT: '2027-13-01' is not a date"},
      {"items", "NUM,DESC,GRP,DAT\nX1,Petrol,Fuel,1700-01-01\n", "line 2: DAT: '1700-01-01' is outside the years 1801 to 2099"},
      {"transactions", "NTRY,DAT,REF,ITMNO,ITMDSC\n2,2027-01-05,R,A1,Petrol\n",
       "line 2: ITMNO: no cost item of this number and description"},
      {"transactions", "DAT,REF,ITMNO,ITMDSC\n,R,A1,Diesel\n", "line 2: DAT: is required"},
      {"transactions", "DAT,REF,ITMNO,ITMDSC\n2027-01-05,,A1,Diesel\n", "line 2: REF: is required"},
      {"transactions", "NTRY,DAT,REF,ITMNO,ITMDSC\n7,2027-01-05,R,A1,Diesel\n", "line 2: NTRY: DUPLICATE NOT ALLOWED"},
      {"transactions", "NTRY,DAT,REF,ITMNO,ITMDSC\n40000,2027-01-05,R,A1,Diesel\n", "line 2: NTRY: '40000' is out of range"},
      {"transactions", "NTRY,DAT,REF,ITMNO,ITMDSC\n1.5,2027-01-05,R,A1,Diesel\n", "line 2: NTRY: '1.5' is not a whole number"},
      // The last entry number is taken: none is free above it.
      {"transactions", "DAT,REF,ITMNO,ITMDSC\n2027-01-05,R,A1,Diesel\n", "line 2: NTRY: no entry number is free"},
  };
  TempDir work;
  fill();
  // One string for the three files, so that a change in any of them shows, also in one the import
  // was not meant for.
  const std::string before = exported(t.dir.path(), "groups", work.file("g0")) +
                             exported(t.dir.path(), "items", work.file("i0")) +
                             exported(t.dir.path(), "transactions", work.file("t0"));
  for (const RefusedCase& c : cases) {
    spit(work.file("rows.csv"), c.csv);
    const Ran ran = quorvesta(t.dir.path(), {"import", c.file, work.file("rows.csv")});
    // 1 stands for refused rows; a file that is refused as a whole gives 2, which a later test
    // checks.
    EXPECT_EQ(ran.status, 1) << c.csv << ran.err;
    EXPECT_NE(ran.err.find(c.said), std::string::npos) << c.csv << "\nsaid: " << ran.err;
    EXPECT_NE(ran.err.find("nothing imported"), std::string::npos) << ran.err;
    const std::string after = exported(t.dir.path(), "groups", work.file("g1")) +
                              exported(t.dir.path(), "items", work.file("i1")) +
                              exported(t.dir.path(), "transactions", work.file("t1"));
    // Compared with the state before the first case, so a good row that got in beside a refused
    // one, such as "Oil,l" after the broken line, would fail here and in the cases after it.
    EXPECT_EQ(after, before) << c.csv;
  }
}

// Rows go in many at a time, and a duplicate is found only when its rows
// are written: the refusals still come in the order of their lines, and
// each one is counted.
TEST_F(CommandLineTest, RefusalsOfAManyRowImportComeInTheOrderOfTheirLines) {
  TempDir work;
  std::string csv = "DESC,UNIT\n";
  for (int i = 2; i <= 201; ++i) {
    const std::string desc = i == 150 ? "Group 10" : i == 151 ? "" : i == 190 ? "group 185" : "Group " + std::to_string(i);
    csv += desc + ",kg\n";
  }
  spit(work.file("g.csv"), csv);
  const Ran ran = quorvesta(t.dir.path(), {"import", "groups", work.file("g.csv")});
  EXPECT_EQ(ran.status, 1) << ran.err;
  const std::size_t line150 = ran.err.find("line 150: DESC: DUPLICATE NOT ALLOWED");
  const std::size_t line151 = ran.err.find("line 151: DESC: is required");
  const std::size_t line190 = ran.err.find("line 190: DESC: DUPLICATE NOT ALLOWED");
  // Asserted before the positions are compared: npos is the largest value, so a missing message
  // could otherwise pass for one that comes late.
  ASSERT_NE(line150, std::string::npos) << ran.err;
  ASSERT_NE(line151, std::string::npos) << ran.err;
  ASSERT_NE(line190, std::string::npos) << ran.err;
  EXPECT_LT(line150, line151);
  EXPECT_LT(line151, line190);
  // The count takes in both kinds of refusal, the two duplicates and the missing description.
  EXPECT_NE(ran.err.find("3 rows refused; nothing imported"), std::string::npos) << ran.err;
  // The group file had no records before, so the header alone shows that the 197 good rows were
  // not kept either.
  EXPECT_EQ(exported(dir(), "groups", work.file("out.csv")), "DESC,UNIT\r\n");
}

TEST_F(CommandLineTest, AFileThatIsNotAsTheExportWritesItIsRefusedWhole) {
  // These faults lie in the header or in the CSV itself and not in a row's values, so the status
  // is 2 and not 1. In the fourth case the header is good and the open quote comes after it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DESC,UNIT,COLOUR\nOil,l,red\n", "no field 'COLOUR'"},
      {"UNIT\nl\n", "no column 'DESC'"},
      {"DESC,DESC\nOil,Water\n", "there twice"},
      {"DESC,UNIT\n\"Oil,l\n", "not closed"},
      {"", "no header row"},
  };
  TempDir work;
  for (const auto& [csv, said] : cases) {
    spit(work.file("g.csv"), csv);
    const Ran ran = quorvesta(t.dir.path(), {"import", "groups", work.file("g.csv")});
    EXPECT_EQ(ran.status, 2) << csv;
    EXPECT_NE(ran.err.find(said), std::string::npos) << csv << "\nsaid: " << ran.err;
  }
  EXPECT_EQ(exported(dir(), "groups", work.file("out.csv")), "DESC,UNIT\r\n");
}

TEST_F(CommandLineTest, ImportTakesRowsAsTheFormsDo) {
  TempDir work;
  fill();
  // Capitals where the form types them, texts left-justified, the item's
  // group as stored and its unit when none is given, a date in the
  // program's own form, the next free entry number.
  spit(work.file("i.csv"), "\xEF\xBB\xBFNUM,DESC,GRP,DAT\r\nx9,  Petrol,fuel,1/02/27\r\n");
  // The item goes in first because the transaction below refers to it by number and description.
  Ran ran = quorvesta(t.dir.path(), {"import", "items", work.file("i.csv")});
  ASSERT_EQ(ran.status, 0) << ran.err;
  // The success message also goes to stderr, and it says "row" and not "rows" for one.
  EXPECT_EQ(ran.err, "quorvesta import: 1 row imported into items\n");
  spit(work.file("t.csv"), "NTRY,DAT,REF,ITMNO,ITMDSC,QTY,AMT\n3,2027-01-05,inv 9,x9,petrol,2,5\n");
  ran = quorvesta(t.dir.path(), {"import", "transactions", work.file("t.csv")});
  ASSERT_EQ(ran.status, 0) << ran.err;
  // The fields of the key are set in the record, and get then reads the item by them. Number and
  // description are given as they should be stored, not as they were typed.
  ctx.QVM.NUM = "X9";
  ctx.QVM.DESC = "Petrol";
  ctx.QVMASTER.get(QVM::QVMAST);
  ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
  // The row said "fuel"; the item takes the description as the group's own record has it.
  EXPECT_EQ(trimmed(ctx.QVM.GRP.view()), "Fuel");
  EXPECT_EQ(trimmed(ctx.QVM.UNIT.view()), "gal");
  // The program's own form puts the month first: 1/02/27 is the second of January 2027.
  EXPECT_EQ(ctx.QVM.DAT, day_number(2027, 1, 2));
  ctx.QVT.NTRY = 3;
  ctx.QVTRANS.get(QVT::QVTRN);
  ASSERT_EQ(ctx.QVTRANS.error_code(), 0);
  EXPECT_EQ(trimmed(ctx.QVT.REF.view()), "INV 9");
  EXPECT_EQ(trimmed(ctx.QVT.ITMDSC.view()), "Petrol");
  // The row had no UNIT column, so gal came from the item, which had taken it from its group in
  // the import before.
  EXPECT_EQ(trimmed(ctx.QVT.UNIT.view()), "gal");

  // --dry-run checks every row and writes nothing.
  spit(work.file("g.csv"), "DESC,UNIT\nOil,l\n");
  ran = quorvesta(t.dir.path(), {"import", "groups", work.file("g.csv"), "--dry-run"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.err.find("1 row would be imported"), std::string::npos) << ran.err;
  // The export shows what the message can't: that the row was checked but did not reach the file.
  EXPECT_EQ(exported(dir(), "groups", work.file("out.csv")).find("Oil"), std::string::npos);
}

TEST_F(CommandLineTest, TransactionsWithoutAnEntryNumberTakeTheNextFreeOnes) {
  TempDir work;
  // The test doesn't use fill, whose entry 32767 would leave no free number.
  group("Fuel", "gal");
  item("A1", "Diesel", "Fuel", "gal", 0, 0, 0, 0, 0);
  transaction(41, day_number(2027, 1, 3), "R", "A1", "Diesel", "gal", 1, 1);
  // The next number is one above the highest so far, counting earlier rows of the same file: 41 on
  // file gives 42, the row with 50 raises the highest, and the last row gets 51 and not 43.
  spit(work.file("t.csv"),
       "NTRY,DAT,REF,ITMNO,ITMDSC\n,2027-01-05,R,A1,Diesel\n50,2027-01-05,R,A1,Diesel\n,2027-01-05,R,A1,Diesel\n");
  const Ran ran = quorvesta(t.dir.path(), {"import", "transactions", work.file("t.csv")});
  ASSERT_EQ(ran.status, 0) << ran.err;
  std::vector<int> entries;
  // Starts at the front of the key, and next then reads in the order of the entry numbers until it
  // gives an error code at the end.
  ctx.QVTRANS.set(QVT::QVTRN);
  for (ctx.QVTRANS.next(); ctx.QVTRANS.error_code() == 0; ctx.QVTRANS.next()) entries.push_back(ctx.QVT.NTRY);
  EXPECT_EQ(entries, (std::vector<int>{41, 42, 50, 51}));
}

TEST_F(CommandLineTest, ImportAndRestoreAreRefusedBesideARunningProgram) {
  TempDir work;
  fill();
  std::string error, made;
  // The snapshot is real, so that the restore below can only be refused for the lock and not for
  // an unknown name. The call gives its name back in `made`.
  ASSERT_EQ(t.engine.snapshot(t.dir.file(kSnapshotFolder), &error, nullptr, &made), 0) << error;
  // Stands for the running program. The commands run in this same process, so the lock has to
  // refuse a second holder there too.
  DirectoryLock running;
  ASSERT_TRUE(running.acquire(t.dir.path(), &error)) << error;
  // Taken while the lock is held, so it already shows that an export does not need it.
  const std::string before = exported(t.dir.path(), "groups", work.file("g0"));
  spit(work.file("g.csv"), "DESC,UNIT\nOil,l\n");
  Ran ran = quorvesta(t.dir.path(), {"import", "groups", work.file("g.csv")});
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("in use"), std::string::npos) << ran.err;
  ran = quorvesta(t.dir.path(), {"restore", made});
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("in use"), std::string::npos) << ran.err;
  // Reading goes on beside it.
  EXPECT_EQ(exported(t.dir.path(), "groups", work.file("g1")), before);
  EXPECT_EQ(quorvesta(t.dir.path(), {"report", "groups", "--output", work.file("r")}).status, 0);
}

TEST_F(CommandLineTest, ARestoreIsUndoneByRestoringTheSnapshotItTook) {
  TempDir work;
  std::string made, error;
  // Exports both files that the test changes, as one string to compare.
  auto files = [&] {
    return exported(dir(), "items", work.file("a.csv")) + exported(dir(), "groups", work.file("b.csv"));
  };
  fill();
  const std::string first = files();
  ASSERT_EQ(t.engine.snapshot(t.dir.file(kSnapshotFolder), &error, nullptr, &made), 0) << error;
  // One record is added and one erased, so the restore has to take a record away and also bring
  // one back. The erase works on the record that get has just read.
  group("Water", "l");
  ctx.QVM.NUM = "A1";
  ctx.QVM.DESC = "Diesel";
  ctx.QVMASTER.get(QVM::QVMAST);
  ctx.QVMASTER.erase();
  const std::string changed = files();
  // Without a visible change, the comparisons after the restores would prove nothing.
  ASSERT_NE(changed, first);
  Ran ran = quorvesta(dir(), {"restore", made});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(files(), first);
  // The restore names the snapshot it took in its message, and the test reads the name from there,
  // as a user would. A change to that wording breaks this test.
  const std::string marker = "as they were before, in snapshot ";
  const std::size_t at = ran.err.find(marker);
  ASSERT_NE(at, std::string::npos) << ran.err;
  // The name runs from the end of the marker to the end of the line, so its length is the position
  // of the line feed less `at` and the marker's size.
  const std::string taken = ran.err.substr(at + marker.size(), ran.err.find('\n', at) - at - marker.size());
  ran = quorvesta(dir(), {"restore", taken});
  ASSERT_EQ(ran.status, 0) << ran.err;
  // The second restore brings back the state with Water and without A1 Diesel, and so undoes the
  // first.
  EXPECT_EQ(files(), changed);
  // No journal is left beside a data file.
  for (const char* name : {"QVMASTER.DAT", "QVTRANS.DAT", "QVGROUP.DAT"})
    EXPECT_FALSE(std::filesystem::exists(t.dir.file(std::string(name) + "-journal"))) << name;
  // A record number given before the restores is not given again.
  group("Steam", "kg");
  // fill used three record numbers and Water the fourth. The file went back to three groups for a
  // while, but Steam must still get a number above 4.
  EXPECT_GT(ctx.QVGROUP.pointer(), 4);
}

TEST_F(CommandLineTest, ASnapshotThatIsNotWholeIsNotRestored) {
  TempDir work;
  std::string made, error;
  fill();
  ASSERT_EQ(t.engine.snapshot(t.dir.file(kSnapshotFolder), &error, nullptr, &made), 0) << error;
  // Makes the data files differ from the snapshot; otherwise a restore that went through by
  // mistake would leave the same export and not be noticed.
  group("Water", "l");
  const std::string before = exported(dir(), "groups", work.file("g.csv"));
  const std::string folder = t.dir.file(std::string(kSnapshotFolder) + "/" + made);
  // Each round damages the snapshot in one way, tries the restore and then repairs it, so that the
  // next round meets one kind of damage alone.
  for (const char* damage : {"journal", "foreign", "missing"}) {
    const std::string saved = slurp(folder + "/QVGROUP.DAT");
    // A journal beside a data file means that a write to it was not finished, so the file can't be
    // taken as whole although its own bytes are untouched.
    if (std::string(damage) == "journal") spit(folder + "/QVGROUP.DAT-journal", std::string(512, 'j'));
    if (std::string(damage) == "foreign") spit(folder + "/QVGROUP.DAT", "not a data file at all");
    if (std::string(damage) == "missing") std::filesystem::remove(folder + "/QVGROUP.DAT");
    const Ran ran = quorvesta(dir(), {"restore", made});
    EXPECT_EQ(ran.status, 2) << damage;
    EXPECT_NE(ran.err.find("nothing restored"), std::string::npos) << damage << ": " << ran.err;
    EXPECT_EQ(exported(dir(), "groups", work.file("g.csv")), before) << damage;
    // Does nothing in the two rounds that made no journal. The line after it also puts the file
    // back where it was removed.
    std::filesystem::remove(folder + "/QVGROUP.DAT-journal");
    spit(folder + "/QVGROUP.DAT", saved);
  }
  // The first name has the form of a snapshot but there is none of that name. The second leads out
  // of the snapshots folder to a file that does exist, and must be refused all the same.
  EXPECT_EQ(quorvesta(dir(), {"restore", "2020-01-01_000000"}).status, 2);
  EXPECT_EQ(quorvesta(dir(), {"restore", "../QVGROUP.DAT"}).status, 2);
}

// data_dir and command are compared only for `run` and `command`; the rows with another request
// leave them empty without claiming that the reader does.
struct LineCase {
  const char* what;
  std::vector<std::string> args;
  const char* data_setting;
  CommandLine::Request request;
  std::string data_dir;
  std::string command;
};

TEST_F(CommandLineTest, DataDirectoryAndCommandAreReadFromTheLine) {
  // Real directories, since the reader checks that the directory exists and would turn a made-up
  // one into `wrong`. They must outlive the table, whose settings point into their paths.
  TempDir a, b;
  const std::vector<LineCase> cases = {
      {"nothing", {}, nullptr, CommandLine::Request::run, ".", ""},
      {"--data", {"--data", a.path()}, nullptr, CommandLine::Request::run, a.path(), ""},
      {"--data=", {"--data=" + a.path(), "export", "groups"}, nullptr, CommandLine::Request::command, a.path(), "export"},
      {"the setting", {"snapshots"}, b.path().c_str(), CommandLine::Request::command, b.path(), "snapshots"},
      {"--data over the setting", {"--data", a.path()}, b.path().c_str(), CommandLine::Request::run, a.path(), ""},
      {"an empty setting", {}, "", CommandLine::Request::run, ".", ""},
      {"no such directory", {"--data", a.file("none")}, nullptr, CommandLine::Request::wrong, "", ""},
      {"--data without one", {"--data"}, nullptr, CommandLine::Request::wrong, "", ""},
      {"no such command", {"exprot"}, nullptr, CommandLine::Request::wrong, "", ""},
      {"the command's options are its own", {"export", "--help"}, nullptr, CommandLine::Request::command, ".", "export"},
      {"--help", {"--data", a.path(), "--help"}, nullptr, CommandLine::Request::help, "", ""},
  };
  for (const LineCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "quorvesta");
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    // Takes the messages of the wrong lines and is thrown away, as this test looks at the request
    // and not at the words.
    std::FILE* err = std::tmpfile();
    const CommandLine line = read_command_line(static_cast<int>(argv.size()), argv.data(), c.data_setting, err);
    std::fclose(err);
    EXPECT_EQ(line.request, c.request) << c.what;
    if (c.request == CommandLine::Request::run || c.request == CommandLine::Request::command) {
      EXPECT_EQ(line.data_dir, c.data_dir) << c.what;
      EXPECT_EQ(line.command, c.command) << c.what;
    }
  }
  // A command works on the files of --data, not of the current directory.
  group("Fuel", "gal");
  // The output goes to another directory than the data, so the check below can tell whether the
  // command made a data file beside its output.
  const Ran ran = quorvesta(dir(), {"export", "groups", "--output", b.file("g.csv")});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(slurp(b.file("g.csv")), "DESC,UNIT\r\nFuel,gal\r\n");
  EXPECT_FALSE(std::filesystem::exists(b.file("QVGROUP.DAT")));
}

TEST_F(CommandLineTest, ReadingMakesNoFileAndAMissingFileExportsItsHeader) {
  TempDir a, out;
  const Ran ran = quorvesta(a.path(), {"export", "items", "--output", out.file("i.csv")});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(slurp(out.file("i.csv")), "NUM,GRP,DAT,DESC,UNIT,PDQTY,PDAMT,TDQTY,TDAMT,FUTRL,FUT\r\n");
  // A report on missing files succeeds as well and treats them as empty.
  EXPECT_EQ(quorvesta(a.path(), {"report", "items", "--output", out.file("r.txt")}).status, 0);
  // Nothing at all may be left in the data directory, so a journal or a lock file made while
  // reading would fail this too.
  EXPECT_TRUE(std::filesystem::is_empty(a.path()));
}

}  // namespace
