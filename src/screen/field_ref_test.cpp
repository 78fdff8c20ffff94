/*
 * Checks FieldRef from its three sides: what counts as blank, which references may be written, and
 * how a value looks in a format. The cases use named variables because a FieldRef keeps a pointer
 * and refuses temporaries.
 */
#include "screen/field_ref.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(FieldRef, BlankIsABlankTextOrAZeroValue) {
  Text<4> empty, word("ab");
  std::int16_t zero = 0, seven = 7;
  Date no_day = 0, day = 4;
  double none = 0, some = -0.5;
  struct Case {
    const char* name;
    FieldRef ref;
    bool blank;
  } cases[] = {
      {"blank text", empty, true}, {"text", word, false},      {"zero", zero, true}, {"number", seven, false},
      {"no date", no_day, true},   {"date", day, false},       {"0.00", none, true}, {"figure", some, false},
      {"no variable", {}, false},
  };
  // A FieldRef without a variable shows blanks but does not count as blank, and -0.5 is not blank
  // although it is below one.
  for (const Case& c : cases) EXPECT_EQ(c.ref.blank(), c.blank) << c.name;
}

// A report reads its record and totals through const references; nothing
// may be stored through one of those.
TEST(FieldRef, OnlyAReferenceToAVariableIsStoredInto) {
  Text<4> name("ab");
  double amount = 1;
  // The variable itself can be changed; the const reference alone selects the read-only
  // constructor.
  const Text<4>& shown_name = name;
  const double& shown_amount = amount;
  store_field(shown_name, Format::Text(4), "xy");
  store_field(shown_amount, Format::Dec12(), "2.50");
  EXPECT_EQ(name, "ab");
  EXPECT_EQ(amount, 1);
  // Five characters into a Text<4>: the last one is cut.
  store_field(bind(name), Format::Text(4), "xyzzy");
  store_field(bind(amount), Format::Dec12(), "2.50-");
  EXPECT_EQ(name, "xyzz");
  EXPECT_EQ(amount, -2.5);
  // The read-only references see the values stored through the writable ones, since both point at
  // the same variables.
  EXPECT_EQ(format_field(shown_name, Format::Text(6)), "xyzz  ");
  EXPECT_EQ(format_field(shown_amount, Format::Dec12()), "       2.50-");
}

TEST(FieldRef, FormattedInTheFieldsFormat) {
  Text<7> number("A1");
  // Shown both ways below: Num4 aligns it right as " -12", a text format aligns it left as "-12 ".
  std::int16_t entry = -12;
  Date day = day_number(1988, 5, 1);
  struct Case {
    FieldRef ref;
    Format format;
    std::string shown;
  } cases[] = {
      {number, Format::Text(4), "A1  "},
      {entry, Format::Num4(), " -12"},
      {entry, Format::Text(4), "-12 "},
      {day, Format::Date8(), " 5/01/88"},
      {{}, Format::Text(3), "   "},
      {number, Format::None(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(format_field(c.ref, c.format), c.shown);
}

}  // namespace
