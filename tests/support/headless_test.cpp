// The scripted keyboard: checks at the waits, and a script that must be used
// up exactly.

#include "support/headless.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "base/keys.h"

namespace {

TEST(ScriptedKeyboard, ChecksRunAtTheWaitAndHideTheKeysBehindThem) {
  int checks = 0;
  ScriptedKeyboard keys{'a', std::function<void()>([&] { ++checks; }), 'b'};
  // Counts key codes alone, so the check between 'a' and 'b' is left out.
  EXPECT_EQ(keys.keys_left(), 2u);
  EXPECT_EQ(keys.peek_key(), 'a');
  EXPECT_EQ(keys.read_key(), 'a');
  // The check is now at the front, so peeking gives 0 without running it; the next read runs it,
  // then returns 'b'.
  EXPECT_EQ(keys.peek_key(), 0);
  EXPECT_EQ(keys.read_key(), 'b');
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(keys.peek_key(), 0);
  EXPECT_TRUE(keys.empty());
}

// A procedure that reads the keys it is given, then returns.
auto reads(ScriptedKeyboard& keys, int n) {
  // Holds `keys` by reference, so the keyboard must outlive the returned procedure.
  return [&keys, n] {
    for (int i = 0; i < n; ++i) keys.read_key();
  };
}

TEST(ScriptedKeyboard, ARunThatUsesTheScriptUpPasses) {
  ScriptedKeyboard keys;
  int checks = 0;
  keys.add({key::Down, std::function<void()>([&] { ++checks; }), key::Esc});
  // Two reads use up three steps, since the second runs the check on its way to Esc.
  keys.run(reads(keys, 2));
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(keys.empty());
}

TEST(ScriptedKeyboard, KeysOrChecksLeftWhenTheRunEndsFailIt) {
  struct Case {
    const char* what;
    int reads;
    const char* left;
  };
  // Of five steps, one read takes Down and leaves four; three reads take Down, PgDn, the first
  // check and Esc, leaving the last check.
  const Case cases[] = {
      {"keys left", 1, "the run ended with 4 steps of its script unused: PgDn, a check, Esc, a check"},
      // The check waits for the next read, which never comes.
      {"a check left", 3, "the run ended with 1 step of its script unused: a check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared outside the macro so that the script can still be inspected once the expected
    // failure is caught.
    ScriptedKeyboard keys;
    EXPECT_NONFATAL_FAILURE(
        {
          keys.add({key::Down, key::PgDn, std::function<void()>([] {}), key::Esc, std::function<void()>([] {})});
          keys.run(reads(keys, c.reads));
        },
        c.left);
    EXPECT_TRUE(keys.empty()) << "what was left cannot feed the next run";
  }
}

TEST(ScriptedKeyboard, AWaitAfterTheLastKeyFailsTheRunAndEndsTheProcedure) {
  ScriptedKeyboard keys;
  bool returned = false;
  bool checked = false;
  // The second read runs the check, finds the script empty, reports the failure and throws
  // ScriptEnded, which `run` swallows. Nothing is left over by then, so the macro sees the single
  // failure it requires.
  EXPECT_NONFATAL_FAILURE(
      {
        keys.add({key::Enter, std::function<void()>([&] { checked = true; })});
        keys.run([&] {
          keys.read_key();
          keys.read_key();
          returned = true;
        });
      },
      "the program waits for a key after the last one of its script");
  EXPECT_TRUE(checked) << "the check ran at the wait";
  EXPECT_FALSE(returned);
}

TEST(ScriptedKeyboard, WhatTheProcedureThrowsGoesOnAfterTheCheck) {
  struct Thrown {};
  ScriptedKeyboard keys;
  // The leftover Enter is reported while Thrown unwinds through `run`, before EXPECT_THROW catches
  // it.
  EXPECT_NONFATAL_FAILURE(
      {
        keys.add({key::Esc, key::Enter});
        EXPECT_THROW(keys.run([&] {
          keys.read_key();
          throw Thrown{};
        }),
                     Thrown);
      },
      "unused: Enter");
}

TEST(ScriptedKeyboard, AScriptLeftAtTheEndOfATestFailsIt) {
  // The keyboard lives inside the statement so that its destructor reports F1 while failures are
  // being captured.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedKeyboard keys;
        keys.add({'x', key::F(1)});
        keys.read_key();
      },
      "unused: F1");
}

}  // namespace
