/*
 * Drives LineEditor with key sequences and compares the text, cursor, refusals and last outcome
 * with what is expected. Most behaviour sits in one table whose rows each run on a new editor, so
 * no state passes from one case to the next. Two smaller tests look at what the table cannot show:
 * changed() and inserting() between keys, and the text right after construction at different
 * widths, including zero.
 */
#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "base/text.h"

namespace {

using Outcome = LineEditor::Outcome;

// One row of the table. The fields from refused onwards have defaults, so a row for plain
// overwriting with no refusal can stop after cursor; a row that sets a later field must also spell
// out those before it.
struct EditCase {
  const char* name;
  std::string initial;
  // Characters and key codes mix freely here, since the editor takes both as int.
  std::vector<int> keys;
  std::string text;  // afterwards, trailing blanks dropped
  int cursor;
  // Counts refusals over the whole sequence, not just at the last key.
  int refused = 0;
  LineEditor::Options options = {};
  // With no keys at all this stays at editing, which the loop also starts from.
  Outcome last = Outcome::editing;  // what the last key did
};

// Each case edits a field of 10 positions.
TEST(LineEditor, EditingKeys) {
  using namespace key;
  // The sets differ in more than one way: numeric starts overwriting, while figure inserts.
  // Starting anew blanks the field first, so a full figure such as "      0.00" can still take its
  // first character in insert mode.
  const LineEditor::Options insert{.insert = true}, upper{.upper = true}, numeric{.numeric = true},
      figure{.numeric = true, .insert = true}, date{.numeric = true, .date = true};
  // Rows depend on the width of 10. In the case of Right at the end, End puts the cursor at 3,
  // seven presses bring it to 10 and the eighth is refused. In the case of Del on a shown figure,
  // the full text loses its first blank and gains one at the end, which leaves room to insert the
  // 5.
  const EditCase cases[] = {
      {"overwrite", "abc", {'X', 'Y'}, "XYc", 2},
      {"insert", "abc", {'X', 'Y'}, "XYabc", 2, 0, insert},
      {"insert refused when the last position is taken", "abcdefghij", {'X'}, "abcdefghij", 0, 1, insert,
       Outcome::refused},
      {"insert mode types into the last blank", "abcdefghi", {End, 'X'}, "abcdefghiX", 10, 0, insert},
      {"Ins switches to inserting", "abc", {Ins, 'X'}, "Xabc", 1},
      {"Ins switches to overwriting", "abc", {Ins, 'X'}, "Xbc", 1, 0, insert},
      {"typing past the end is refused", "abcdefghij", {End, 'X'}, "abcdefghij", 10, 1, {}, Outcome::refused},
      {"End goes after the last non-blank", "ab d", {End, 'e'}, "ab de", 5},
      {"End in a blank field goes to the start", "", {Right, End, 'e'}, "e", 1},
      {"Home", "abc", {End, Home, 'Z'}, "Zbc", 1},
      {"Left, Right", "abc", {Right, Right, Left, 'X'}, "aXc", 2},
      {"Left at the first position is refused", "abc", {Left, 'X'}, "Xbc", 1, 1},
      {"Right at the end is refused", "abc", {End, Right, Right, Right, Right, Right, Right, Right, Right},
       "abc", 10, 1, {}, Outcome::refused},
      {"Backspace deletes left of the cursor", "abcd", {Right, Right, Backspace}, "acd", 1},
      {"Backspace at the first position is refused", "abc", {Backspace}, "abc", 0, 1, {}, Outcome::refused},
      {"Del deletes at the cursor", "abcd", {Right, Del}, "acd", 1},
      {"Del in an insert field makes room to insert", "abcdefghij", {Del, 'X'}, "Xbcdefghij", 1, 0, insert},
      {"Tab to the next multiple of 8", "abc", {Tab, 'X'}, "abc     X", 9},
      {"Tab stops at the end of the field, then is refused", "abc", {Tab, Tab, Tab}, "abc", 10, 1, {},
       Outcome::refused},
      {"Shift+Tab to the previous multiple of 8", "abcdefghij", {End, ShiftTab, 'X'}, "abcdefghXj", 9},
      {"Shift+Tab from inside the first 8", "abc", {Right, Right, ShiftTab, 'X'}, "Xbc", 1},
      {"Shift+Tab at the first position is refused", "abc", {ShiftTab}, "abc", 0, 1, {}, Outcome::refused},
      {"Ctrl+Home blanks the field", "abc", {End, CtrlHome, 'Q'}, "Q", 1},
      {"Ctrl+End blanks from the cursor", "abcdef", {Right, Right, CtrlEnd}, "ab", 2},
      {"keypad + and - type characters", "", {KpPlus, KpMinus, ShiftKpPlus, ShiftKpMinus}, "+-+-", 4},
      {"other keys are ignored", "abc", {F(3), PgDn, CtrlLeft, Alt('x'), 'X'}, "Xbc", 1},
      {"upper case shows capitals from the start", "abc", {}, "ABC", 0, 0, upper},
      {"upper case types capitals", "ab", {End, 'c', 0x87}, "ABC\x87", 4, 0, upper},
      {"numeric fields take the number characters", "", {'1', '.', '5', 'e', 'E', '-'}, "1.5eE-", 6, 0,
       numeric},
      {"numeric fields refuse other characters", "", {'4', 'a', ' ', '+', KpPlus, '2'}, "42", 2, 4, numeric},
      {"keypad minus in a numeric field", "", {KpMinus, '3'}, "-3", 2, 0, numeric},
      {"a number field takes no slash", "", {'1', '/'}, "1", 1, 1, numeric, Outcome::refused},
      {"a date field takes slashes", "", {'1', '/', '2', '/', '2', '7'}, "1/2/27", 6, 0, date},
      // A number or a date: a character typed first starts a new text.
      {"a character first replaces the shown figure", "      0.00", {'2', '5'}, "25", 2, 0, figure},
      {"a character first replaces the shown date", " 1/02/27", {'1', '2', '/'}, "12/", 3, 0, date},
      {"keypad minus first starts a new text too", "      7.00", {KpMinus, '3'}, "-3", 2, 0, figure},
      {"a movement first edits the shown figure", "    0.00", {End, '5'}, "    0.005", 9, 0, figure},
      {"an editing key first edits the shown figure", "      0.00", {Del, '5'}, "5     0.00", 1, 0, figure},
      {"Ctrl+Home first, as every field", "      0.00", {CtrlHome, '4'}, "4", 1, 0, figure},
      {"a refused character leaves the rule as it was", "      7.00", {'x', '4'}, "4", 1, 1, figure},
      {"an ignored key leaves the rule as it was", "      7.00", {F(3), '4'}, "4", 1, 0, figure},
      {"Esc putting the text back starts the rule again", "      7.00", {'9', Esc, '4'}, "4", 1, 0, figure},
      {"only the first character starts anew", "      7.00", {'1', Home, '2'}, "21", 1, 0, figure},
      {"a text field overwrites its first character", "abc", {'X'}, "Xbc", 1},
      {"Enter completes", "abc", {'X', Enter}, "Xbc", 1, 0, {}, Outcome::completed},
      {"Down completes", "abc", {Down}, "abc", 0, 0, {}, Outcome::completed},
      {"Esc on a changed text restores it and stays", "abc", {End, 'X', Esc}, "abc", 0},
      {"Esc on an unchanged text goes back", "abc", {Right, Esc}, "abc", 1, 0, {}, Outcome::back},
      {"Esc twice: restored, then back", "abc", {'X', Esc, Esc}, "abc", 0, 0, {}, Outcome::back},
      {"Up restores and goes back", "abc", {'X', Up}, "abc", 1, 0, {}, Outcome::back},
  };
  for (const EditCase& c : cases) {
    // The width is fixed here; changing it would alter the expected Tab, End and full-field
    // results.
    LineEditor editor(c.initial, 10, c.options);
    int refused = 0;
    Outcome last = Outcome::editing;
    for (int k : c.keys) {
      last = editor.key(k);
      // Refused keys do not stop the sequence, so a row can check that later keys still work.
      if (last == Outcome::refused) ++refused;
    }
    // The editor pads with blanks, so they are trimmed before comparing; rows can then give the
    // text without its padding.
    EXPECT_EQ(trim_right(editor.text()), c.text) << c.name;
    // Checked on the untrimmed text, because trimming would hide a buffer that had grown or shrunk
    // by blanks.
    EXPECT_EQ(editor.text().size(), 10u) << c.name;
    EXPECT_EQ(editor.cursor(), c.cursor) << c.name;
    EXPECT_EQ(refused, c.refused) << c.name;
    EXPECT_EQ(last, c.last) << c.name;
  }
}

// Follows a single editor key by key, since changed() compares contents and must be read between
// keys, not just at the end.
TEST(LineEditor, ChangedIsAgainstTheTextEditingBeganWith) {
  LineEditor editor("ab", 4, {.upper = true, .insert = true});
  EXPECT_FALSE(editor.changed());  // shown in capitals, but not edited
  editor.key('x');
  EXPECT_TRUE(editor.changed());
  // The text was "AB  "; the capital X goes in at position 0 and one of the two trailing blanks
  // drops out.
  EXPECT_EQ(editor.text(), "XAB ");
  // Removes the X before the cursor and adds a blank at the end, giving "AB  " again, equal to the
  // start text.
  editor.key(key::Backspace);
  EXPECT_FALSE(editor.changed());  // typed back to what it was
  EXPECT_TRUE(editor.inserting());
  // Ins switches the mode the options started with, here from inserting to overwriting.
  editor.key(key::Ins);
  EXPECT_FALSE(editor.inserting());
}

// Covers a text longer than the field, an empty one, and a field with no positions.
TEST(LineEditor, StartsOnTheTextCutOrPaddedToTheWidth) {
  EXPECT_EQ(LineEditor("abcdef", 4, {}).text(), "abcd");
  EXPECT_EQ(LineEditor("", 3, {}).text(), "   ");
  // With width 0 the character must be refused before insert mode looks at the last character,
  // because an empty string has none.
  LineEditor none("abc", 0, {.insert = true});
  EXPECT_EQ(none.key('x'), Outcome::refused);
  EXPECT_EQ(none.text(), "");
}

}  // namespace
