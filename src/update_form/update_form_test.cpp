// The update form, driven through the group form and through a small form
// with a look-up trigger.

#include "update_form/update_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tables_and_forms/updgrps.h"
#include "base/keys.h"
#include "base/program_end.h"
#include "support/lock_probe.h"
#include "support/screen_checks.h"
#include "support/test_context.h"

namespace {

// The shown strings fix how the 30 positions are shared out: "DUPLICATE NOT ALLOWED" has 21
// characters, so of the 9 spare blanks 5 go left and 4 right. The delete text comes with blanks of
// its own, which are dropped before centring.
TEST(CentredTest, OddBlankGoesLeft) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"DUPLICATE NOT ALLOWED", "     DUPLICATE NOT ALLOWED    "},
      {"Record will be Changed", "    Record will be Changed    "},
      {"Record will be Added", "     Record will be Added     "},
      {"   Press Enter to Delete  ", "     Press Enter to Delete    "},
      {"", "                              "},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
  };
  for (const Case& c : cases) EXPECT_EQ(centred(c.text).str(), c.shown) << c.text;
}

// Each test starts with three groups on file, BOLTS/KG, NUTS/PCS and WIRE/M, added in alphabetical
// order, so that the record count is 3 and NUTS has a neighbour on both sides.
class GroupFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.open_files();
    // std::pair deduces const char* from the literals, not arrays of different lengths; that gives
    // the three pairs one type, which the braced list needs.
    for (auto [desc, unit] : {std::pair{"BOLTS", "KG"}, std::pair{"NUTS", "PCS"}, std::pair{"WIRE", "M"}}) {
      ctx.QVG.DESC = desc;
      ctx.QVG.UNIT = unit;
      ctx.QVGROUP.add();
      ASSERT_EQ(ctx.QVGROUP.error_code(), 0);
    }
  }

  /// Run the form as the table calls it; the window opens at row 6,
  /// column 37.
  void run(std::int16_t request, const std::string& desc = "") {
    // An add starts from a cleared buffer. A change or delete first reads its record by key, so
    // that it is in the buffer and is the file's current record when the form starts, as after a
    // pick in the table.
    if (request == action::add) {
      ctx.QVGROUP.clear();
    } else {
      ctx.QVG.DESC = desc;
      ctx.QVGROUP.get(QVG::QVGRP);
      // A failed ASSERT here leaves this helper but not the test that called it; the test's own
      // checks still run after it.
      ASSERT_EQ(ctx.QVGROUP.error_code(), 0);
    }
    ctx.ACTION = request;
    // This area is what puts the form at row 6, column 37. The fixed screen positions in the
    // helpers below depend on it, so change them together.
    ctx.screen.set_current_area({5, 10, 1, 27});
    t.run(UPDGRPS);
  }

  // The message line takes columns 40 to 69 of row 8, the 30 positions that centred() fills.
  std::string message() const { return ctx.screen.text(8, 40, 30); }
  std::string desc_field() const { return ctx.screen.text(10, 50, 20); }
  // The description is 20 wide, so its columns run from 50 to 69.
  bool cursor_on_desc() const {
    return ctx.screen.cursor().visible && ctx.screen.cursor().row == 10 && ctx.screen.cursor().col >= 50 &&
           ctx.screen.cursor().col < 70;
  }
  /// The unit stored for a group, or "missing".
  std::string stored(const std::string& desc) {
    // The read by key goes through the shared buffer and replaces what the form left there. Check
    // the buffer and the file's position before calling this. A group with a blank unit gives "",
    // which differs from "missing".
    ctx.QVG.DESC = desc;
    ctx.QVGROUP.get(QVG::QVGRP);
    return ctx.QVGROUP.error_code() == 0 ? trimmed(ctx.QVG.UNIT.str()) : "missing";
  }
  // The leading :: is needed: inside the class the plain name finds this one-argument member and
  // the call would not compile.
  bool screen_shows(std::string_view text) const { return ::screen_shows(ctx.screen, text); }

  // Declared before ctx, which refers into it; members are initialised in the order of their
  // declaration.
  TestContext t;
  Context& ctx = t.ctx;
};

TEST_F(GroupFormTest, MessageLineShowsTheRequestCentred) {
  struct Case {
    std::int16_t request;
    const char* desc;
    const char* shown;
  };
  const Case cases[] = {
      {action::add, "", "     Record will be Added     "},
      {action::change, "NUTS", "    Record will be Changed    "},
      {action::remove, "NUTS", "     Press Enter to Delete    "},
  };
  // Each pass leaves with Esc and writes nothing, so NUTS is still on file for the next case and
  // ACTION comes back as it was sent.
  for (const Case& c : cases) {
    t.keys.add({[&, this] {
                  EXPECT_EQ(message(), c.shown);
                  for (int col = 40; col < 70; ++col) EXPECT_EQ(ctx.screen.at(8, col).attr, 0x2f);
                },
                key::Esc});
    run(c.request, c.desc);
    EXPECT_EQ(ctx.ACTION, c.request);
  }
}

TEST_F(GroupFormTest, EscRestoresTheChangedTextThenLeaves) {
  // X overtypes the first letter, NUTS to XUTS. The first Esc is spent on undoing that and keeps
  // the cursor in the field; the second one leaves.
  t.keys.add({'X', [this] { EXPECT_EQ(desc_field(), "XUTS                "); },
              key::Esc, [this] {
                EXPECT_EQ(desc_field(), "NUTS                ");
                EXPECT_TRUE(cursor_on_desc());
              },
              key::Esc});
  run(action::change, "NUTS");
  EXPECT_EQ(ctx.ACTION, action::change);
  EXPECT_EQ(stored("NUTS"), "PCS");
}

TEST_F(GroupFormTest, CtrlEscLeavesWithoutWriting) {
  // Enter takes XUTS and moves on to the unit, where Y turns PCS into YCS. Ctrl+Esc leaves from
  // there, with no Enter on the unit.
  t.keys.add({'X', key::Enter, 'Y', key::CtrlEsc});
  run(action::change, "NUTS");
  EXPECT_EQ(ctx.ACTION, action::change);
  // The typed text reached the buffer, not the file.
  EXPECT_EQ(ctx.QVG.DESC, "XUTS");
  // The unit being edited reached the buffer too. Both buffer checks must come before stored(),
  // which overwrites them.
  EXPECT_EQ(ctx.QVG.UNIT, "YCS");
  EXPECT_EQ(stored("NUTS"), "PCS");
  EXPECT_EQ(stored("XUTS"), "missing");
}

TEST_F(GroupFormTest, CtrlEnterAddsInOneKey) {
  t.keys.type("  CABLE");
  // Ctrl+Enter on the description runs through the remaining fields to the write. The unit is
  // passed while blank because it is not a required field.
  t.keys.add(key::CtrlEnter);
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVGROUP.records(), 4);
  // Taken before stored() reads by key and moves the file; if the two pointers match, the form had
  // left the file on the record it added.
  const RecordNumber current = ctx.QVGROUP.pointer();
  EXPECT_EQ(stored("CABLE"), "") << "left-justified, blank unit";
  EXPECT_EQ(ctx.QVGROUP.pointer(), current) << "the added record is the current one";
}

TEST_F(GroupFormTest, BlankDescriptionIsRequired) {
  // Ctrl+Enter is held up by the empty required field just as Enter is. The beep count adds up
  // over the script, hence 1 and then 2.
  t.keys.add({key::Enter, [this] {
                EXPECT_EQ(t.display.beeps, 1);
                EXPECT_TRUE(cursor_on_desc());
                EXPECT_EQ(message(), "     Record will be Added     ");
              },
              key::CtrlEnter, [this] { EXPECT_EQ(t.display.beeps, 2); }, key::Esc});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::add);
  EXPECT_EQ(ctx.QVGROUP.records(), 3);
}

TEST_F(GroupFormTest, DuplicateIsRefusedThenAFreeValueIsWritten) {
  // Keys compare without letter case: "nuts" is NUTS.
  t.keys.type("nuts");
  // A refusal keeps the typed text and the cursor in the field, so the user can correct it; the
  // reason takes the place of the request on the message line.
  t.keys.add({key::Enter, [this] {
                EXPECT_EQ(message(), "     DUPLICATE NOT ALLOWED    ");
                EXPECT_EQ(desc_field(), "nuts                ");
                EXPECT_TRUE(cursor_on_desc());
                EXPECT_EQ(t.display.beeps, 1);
              },
              key::CtrlHome});
  t.keys.type("NAILS");
  // Once a free value passes, the message line goes back to the request.
  t.keys.add({key::Enter, [this] { EXPECT_EQ(message(), "     Record will be Added     "); }});
  t.keys.type("BOX");
  t.keys.add(key::Enter);
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(stored("NAILS"), "BOX");
  EXPECT_EQ(stored("NUTS"), "PCS");
}

TEST_F(GroupFormTest, ChangeKeepingTheKeyPassesTheCheck) {
  // Enter on the unchanged description makes the duplicate check find NUTS itself, which does not
  // count as another record. BAG then overtypes the three letters of PCS.
  t.keys.add({key::Enter, 'B', 'A', 'G', [this] { EXPECT_EQ(message(), "    Record will be Changed    "); },
              key::Enter});
  run(action::change, "NUTS");
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(stored("NUTS"), "BAG");
  // Still 3 records: the change rewrote the record in place and added none.
  EXPECT_EQ(ctx.QVGROUP.records(), 3);
}

TEST_F(GroupFormTest, ChangingTheKeyToAnotherRecordsIsRefused) {
  t.keys.add(key::CtrlHome);
  t.keys.type("WIRE");
  t.keys.add({key::Enter, [this] { EXPECT_EQ(message(), "     DUPLICATE NOT ALLOWED    "); }, key::Esc});
  run(action::change, "NUTS");
  EXPECT_EQ(ctx.ACTION, action::change);
  EXPECT_EQ(stored("NUTS"), "PCS");
  EXPECT_EQ(stored("WIRE"), "M");
}

TEST_F(GroupFormTest, ACancelledChangeEndsOnTheChangedRecord) {
  // The duplicate check read WIRE; it reads NUTS back last, so a table's
  // relative skips still count from NUTS.
  t.keys.add(key::CtrlHome);
  t.keys.type("WIRE");
  t.keys.add({key::Enter, key::Esc});
  run(action::change, "NUTS");
  // WIRE follows NUTS and is the last of the three. Had the file been left on WIRE by the check,
  // this read would find nothing.
  ctx.QVGROUP.next();
  EXPECT_EQ(ctx.QVG.DESC, "WIRE");
  // From WIRE, the third record, two back is BOLTS, the first; the next read then gives NUTS, the
  // second.
  ctx.QVGROUP.skip(-2);
  ctx.QVGROUP.next();
  EXPECT_EQ(ctx.QVG.DESC, "NUTS");
}

// The keys pressed at the delete pause, and what must come of them: whether the record is gone and
// how many beeps were heard.
struct PauseCase {
  std::vector<int> keys;
  bool deleted;
  int beeps;
};

// GoogleTest finds this by its name and argument type when it prints a parameter; without it, it
// would show the raw bytes of the struct.
void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.keys.size() << " keys"; }

// WithParamInterface is added instead of TestWithParam because GroupFormTest already derives from
// testing::Test, and a second Test base would make the class ambiguous.
class DeletePauseTest : public GroupFormTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(DeletePauseTest, OnlyEnterDeletes) {
  const PauseCase& c = GetParam();
  for (int k : c.keys) t.keys.add(k);
  run(action::remove, "NUTS");
  EXPECT_EQ(ctx.ACTION, c.deleted ? action::none : action::remove);
  EXPECT_EQ(stored("NUTS"), c.deleted ? "missing" : "PCS");
  EXPECT_EQ(ctx.QVGROUP.records(), c.deleted ? 2 : 3);
  EXPECT_EQ(t.display.beeps, c.beeps);
}

// Down beeps like a letter, but Up does not, and the pause still answers after it. So Up, y, Up,
// Esc gives one beep, for the y, and deletes nothing. The keys make no valid test name, so the
// cases are named by their index.
INSTANTIATE_TEST_SUITE_P(Cases, DeletePauseTest,
                         ::testing::Values(PauseCase{{key::Enter}, true, 0},
                                           PauseCase{{key::CtrlEnter}, true, 0},
                                           PauseCase{{key::Esc}, false, 0},
                                           PauseCase{{'x', key::Esc}, false, 1},
                                           PauseCase{{key::Down, key::Enter}, true, 1},
                                           PauseCase{{key::Up, key::Enter}, true, 0},
                                           PauseCase{{key::Up, 'y', key::Up, key::Esc}, false, 1}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(GroupFormTest, AFailedWriteStopsAndEscEndsTheProgram) {
  // Set after SetUp has added its three groups, so the failure meets the form's own write and not
  // the preparation.
  t.engine.inject_write_error(1, file_error::disk_full);
  t.keys.add({key::Enter, key::Enter, [this] {
                EXPECT_TRUE(screen_shows("Program Stop"));
                EXPECT_TRUE(screen_shows("'DISK FULL'"));
              },
              key::Esc});
  // Esc at the stop box ends the program by an exception, so run() does not return here; the files
  // can still be read for the check after it.
  EXPECT_THROW(run(action::change, "NUTS"), ProgramEnd);
  EXPECT_EQ(stored("NUTS"), "PCS");
}

TEST_F(GroupFormTest, AFailedWriteStopsAndEnterGoesOn) {
  t.engine.inject_write_error(1, file_error::disk_full);
  t.keys.type("CABLE");
  t.keys.add({key::Enter, 'M', key::Enter, [this] { EXPECT_TRUE(screen_shows("Program Stop")); }, 'q',
              [this] { EXPECT_EQ(t.display.beeps, 1); }, key::Enter});
  run(action::add);
  // ACTION says the record was written although it is not on file: after Enter at the stop box the
  // form carries on as after a good write.
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(stored("CABLE"), "missing");
  EXPECT_EQ(ctx.QVGROUP.records(), 3);
}

// A file that another program holds, met by the form's reads and its write:
// the "File In Use" box tries again or gives up, and a form given up stays as
// it was.
class GroupFormInUseTest : public GroupFormTest {
 protected:
  void SetUp() override {
    // The override replaces the base SetUp, so it must be called for the files to be open and the
    // three groups to exist.
    GroupFormTest::SetUp();
    // As the program answers a file in use.
    t.engine.wait_for_locks(10);
    // The answer given at the box goes back to the engine, which tries the operation again after
    // Enter and gives it up after Esc.
    t.engine.on_file_in_use([this](const std::string& text) { return ctx.screen.file_in_use(text); });
  }

  ScriptStep hold() {
    // The lock is taken when the script reaches this step, not when the script is put together.
    // Its place among the keys therefore decides which file operation meets it.
    return [this] { other.emplace(t.dir.file("QVGROUP.DAT"), HeldLock::exclusive); };
  }
  ScriptStep box_shown() {
    return [this] {
      EXPECT_TRUE(screen_shows(" File In Use "));
      EXPECT_TRUE(screen_shows("'FILE IN USE BY ANOTHER PROGRAM (QVGROUP.DAT)'"));
      EXPECT_TRUE(screen_shows("Press Enter to try again, Esc to give up"));
      EXPECT_FALSE(screen_shows("Program Stop"));
    };
  }
  /// After a give-up: the form as it was, with the reason on its message
  /// line and the cursor in the field at row `row` (0: at the delete pause,
  /// which shows none); then the other program lets go.
  ScriptStep kept(const std::string& desc, int row) {
    // desc and row are captured by value because the step runs long after kept() has returned.
    return [this, desc, row] {
      EXPECT_FALSE(screen_shows(" File In Use "));
      EXPECT_EQ(message(), "FILE IN USE BY ANOTHER PROGRAM");
      // Pads to the field's 20 positions: CABLE gets 15 blanks. desc must not be longer than 20,
      // or the unsigned subtraction wraps round.
      EXPECT_EQ(desc_field(), desc + std::string(20 - desc.size(), ' '));
      EXPECT_EQ(ctx.screen.cursor().visible, row != 0);
      if (row != 0) {
        EXPECT_EQ(ctx.screen.cursor().row, row);
      }
      other.reset();
    };
  }

  // Optional, so that a script can take and release the lock midway. As a member of the derived
  // class it is destroyed before t, so the file is let go before the test context goes away.
  std::optional<HeldLock> other;
};

TEST_F(GroupFormInUseTest, AWriteHeldOffIsTriedAgainUntilItGoesThrough) {
  t.keys.type("CABLE");
  // The lock comes after the Enter that ran the duplicate check, so the write is what meets it.
  // The first Enter at the box fails again and shows the box anew; the second comes after the
  // release and goes through.
  t.keys.add({key::Enter, 'M', hold(), key::Enter, box_shown(), key::Enter, box_shown(),
              [this] { other.reset(); }, key::Enter});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(stored("CABLE"), "M");
  EXPECT_EQ(t.display.beeps, 0);
}

TEST_F(GroupFormInUseTest, AWriteGivenUpKeepsTheFormAsItWas) {
  struct Case {
    const char* then;
    std::vector<ScriptStep> keys;
    bool written;
  };
  const Case cases[] = {
      {"Enter writes it", {key::Enter}, true},
      {"Ctrl+Enter writes it", {key::CtrlEnter}, true},
      {"Ctrl+Esc leaves it unwritten", {key::CtrlEsc}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.then);
    t.keys.type("CABLE");
    // Row 11 is the unit, the last data field, where editing resumes after a write is given up.
    t.keys.add({key::Enter, 'M', hold(), key::Enter, box_shown(), key::Esc, kept("CABLE", 11)});
    for (const ScriptStep& k : c.keys) t.keys.add(k);
    run(action::add);
    EXPECT_EQ(ctx.ACTION, c.written ? action::none : action::add);
    EXPECT_EQ(stored("CABLE"), c.written ? "M" : "missing");
    // All cases add the same key, so a written CABLE must go before the next case or it would be
    // refused as a duplicate. erase() works on the current record, which stored() has just read.
    if (c.written) {
      ctx.QVGROUP.erase();
      ASSERT_EQ(ctx.QVGROUP.error_code(), 0);
    }
  }
}

TEST_F(GroupFormInUseTest, ADeleteGivenUpGoesBackToItsPause) {
  // run() has read NUTS before the script starts, so that read is free and the delete meets the
  // lock. Row 0 stands for the pause, where no cursor shows; the last Enter deletes, as kept() has
  // released the file.
  t.keys.add({hold(), key::Enter, box_shown(), key::Esc, kept("NUTS", 0), key::Enter});
  run(action::remove, "NUTS");
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(stored("NUTS"), "missing");
}

TEST_F(GroupFormInUseTest, ADuplicateCheckGivenUpStaysOnTheKeyField) {
  t.keys.type("CABLE");
  // Here the lock is taken before Enter leaves the description, so the duplicate check's read
  // meets it, and editing stays on row 10. The next Enter makes the check again.
  t.keys.add({hold(), key::Enter, box_shown(), key::Esc, kept("CABLE", 10), key::Enter, 'M', key::Enter});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(stored("CABLE"), "M");
}

// The look-up trigger, on a form of its own: a cost item's group picked
// through a table that the test stands in for.
class LookupTriggerTest : public ::testing::Test {
 protected:
  void SetUp() override { t.open_files(); }

  // The spec refers to this fixture's buffers and captures the fixture itself, so it must not
  // outlive the test.
  FormSpec spec() {
    FormSpec f;
    f.file = &ctx.QVMASTER;
    f.window = {.rows = 8, .cols = 40, .attr = 0x5e};
    // The message line must come first, because message_display is left at its default, 0.
    f.window.displays = {{2, 2, bind(ctx.MESSAGE), Format::Text(30)}, {7, 10, bind(ctx.QVM.UNIT), Format::Text(4)}};
    auto entry = [](int row, FieldRef var, int width) {
      return FieldSpec{.kind = FieldKind::entry, .row = row, .col = 10, .var = var, .format = Format::Text(width)};
    };
    const Lookup group{
        .read = [](Context& c) {
          // Set before the read and kept even when no such group is on file, so the table can
          // start from the form's value.
          c.QVG.DESC = c.QVM.GRP.view();
          c.QVGROUP.get(QVG::QVGRP);
        },
        .table = [this](Context& c) { table(c); },
        .take = [](Context& c) { c.QVM.GRP = c.QVG.DESC.view(); },
    };
    // The position in this list is the field's number. The duplicate check sits on the description
    // because the key is made of number and description, and is complete once both are entered.
    f.fields = {
        first_sentinel(2, 38),
        {entry(3, bind(ctx.QVM.NUM), 7), {.required = true}},
        {entry(4, bind(ctx.QVM.DESC), 25), {.required = true, .duplicate_key = QVM::QVMAST}},
        {{.kind = FieldKind::pass_through, .row = 5, .col = 10, .var = bind(ctx.QVM.GRP)}, {.lookup = group}},
        {{.kind = FieldKind::entry, .row = 6, .col = 10, .var = bind(ctx.QVM.PDQTY),
          .format = Format::Dec12()}},
        write_field(7, 38),
        delete_pause(7, 38),
    };
    // The unit follows whatever is in the group buffer, so a refresh must run between a pick and
    // the write, or the record would get the old unit.
    f.refresh = [](Context& c, Window&) { c.QVM.UNIT = c.QVG.UNIT.view(); };
    return f;
  }

  /// Stands in for the group table: picks `pick`, or leaves the buffer
  /// with `left` and nothing picked.
  void table(Context& c) {
    // Noted on entry, before a pick sets ACTION to none, so the tests can see what the form asked
    // for and with which group.
    seen.push_back(c.ACTION);
    seen_desc.push_back(trimmed(c.QVG.DESC.str()));
    if (!pick.empty()) {
      c.QVG.DESC = pick;
      c.QVG.UNIT = unit_on_pick;
      c.ACTION = action::none;
    } else {
      // ACTION stays as it was called, which tells the form that nothing was picked, although the
      // buffer has changed.
      c.QVG.DESC = left;
    }
  }

  TestContext t;
  Context& ctx = t.ctx;
  // All empty at the start, so a test that does not set pick gets a table in which nothing is
  // picked.
  std::string pick, left, unit_on_pick;
  std::vector<std::int16_t> seen;
  std::vector<std::string> seen_desc;
};

TEST_F(LookupTriggerTest, APickGoesIntoTheFormAndEditingGoesOn) {
  ctx.QVG.DESC = "STEEL";
  ctx.QVGROUP.add();
  // The clear comes first; done after it, the assignment of STEEL survives as the value the form
  // starts with.
  ctx.QVMASTER.clear();
  ctx.QVM.GRP = "STEEL";
  pick = "WOOD";
  t.keys.type("A1");
  t.keys.add(key::Enter);
  t.keys.type("PLANK");
  t.keys.add({key::Enter, [this] {
                // Editing is on the quantity, after the trigger (the window
                // opens at screen row 2).
                EXPECT_EQ(ctx.screen.cursor().row, 7);
              },
              key::Enter});
  ctx.ACTION = action::add;
  t.run([this](Context& c) { run_form(c, spec()); });
  EXPECT_EQ(seen, std::vector<std::int16_t>{action::lookup});
  EXPECT_EQ(seen_desc, std::vector<std::string>{"STEEL"}) << "the table starts from the form's value";
  EXPECT_EQ(ctx.ACTION, action::none);
  ctx.QVM.NUM = "A1";
  ctx.QVM.DESC = "PLANK";
  // Reads the record back by its whole key, so the group checked next comes from the file and not
  // from what the form left in the buffer.
  ctx.QVMASTER.get(QVM::QVMAST);
  EXPECT_EQ(ctx.QVMASTER.error_code(), 0);
  EXPECT_EQ(ctx.QVM.GRP, "WOOD");
}

TEST_F(LookupTriggerTest, NothingPickedGoesBackToTheFieldBefore) {
  left = "WHATEVER";
  t.keys.type("A1");
  t.keys.add(key::Enter);
  t.keys.type("PLANK");
  t.keys.add({key::Enter, [this] {
                // Back on the description; the form took what the table left
                // and ACTION is the form's again.
                EXPECT_EQ(ctx.screen.cursor().row, 5);
                EXPECT_EQ(ctx.QVM.GRP, "WHATEVER");
                EXPECT_EQ(ctx.ACTION, action::add);
              },
              // Esc goes back to the number, a second Esc leaves.
              key::Enter, key::Esc, [this] { EXPECT_EQ(ctx.screen.cursor().row, 4); }, key::Esc});
  ctx.ACTION = action::add;
  ctx.QVMASTER.clear();
  t.run([this](Context& c) { run_form(c, spec()); });
  // One call for each Enter on the description; the Esc keys that follow go back without opening
  // the table.
  EXPECT_EQ(seen.size(), 2u) << "Enter on the description reaches the trigger again";
  EXPECT_EQ(ctx.ACTION, action::add);
  EXPECT_EQ(ctx.QVMASTER.records(), 0);
}

TEST_F(LookupTriggerTest, CtrlEnterRunsTheLookUpWithinItsRange) {
  pick = "WOOD";
  // The unit follows the group buffer, as the cost item form's refresh does;
  // the record written must carry the picked group's unit.
  ctx.QVG.UNIT = "OLD";
  unit_on_pick = "M3";
  t.keys.type("B2");
  t.keys.add(key::Enter);
  t.keys.type("BEAM");
  t.keys.add(key::CtrlEnter);
  ctx.ACTION = action::add;
  ctx.QVMASTER.clear();
  t.run([this](Context& c) { run_form(c, spec()); });
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVMASTER.records(), 1);
  EXPECT_EQ(ctx.QVM.GRP, "WOOD");
  EXPECT_EQ(ctx.QVM.UNIT, "M3");
}

TEST_F(LookupTriggerTest, NothingPickedWithinACtrlEnterRangeWritesNothing) {
  // The table leaves a record in its buffer that the user did not pick: the
  // range stops at the trigger and editing goes back to the description.
  left = "WHATEVER";
  t.keys.type("B2");
  t.keys.add(key::Enter);
  t.keys.type("BEAM");
  t.keys.add({key::CtrlEnter, [this] {
                EXPECT_EQ(ctx.screen.cursor().row, 5);
                EXPECT_EQ(ctx.ACTION, action::add);
              },
              key::CtrlEsc});
  ctx.ACTION = action::add;
  ctx.QVMASTER.clear();
  t.run([this](Context& c) { run_form(c, spec()); });
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(ctx.ACTION, action::add);
  EXPECT_EQ(ctx.QVMASTER.records(), 0);
}

}  // namespace
