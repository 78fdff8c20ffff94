#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextHelpers, BlanksTrimmedAndMoved) {
  struct Case {
    std::string_view text;
    std::string_view right, both;
    std::string justified;
    bool blank;
  };
  const Case cases[] = {
      {"", "", "", "", true},
      {"   ", "", "", "   ", true},
      {"ab", "ab", "ab", "ab", false},
      {"  a b  ", "  a b", "a b", "a b    ", false},
      // Only the blank counts: a tab or the code page 437 blank (255) is text.
      {"\t a\xFF ", "\t a\xFF", "\t a\xFF", "\t a\xFF ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_right(c.text), c.right) << '"' << c.text << '"';
    EXPECT_EQ(trim_blanks(c.text), c.both) << '"' << c.text << '"';
    EXPECT_EQ(left_justified(c.text), c.justified) << '"' << c.text << '"';
    EXPECT_EQ(all_blank(c.text), c.blank) << '"' << c.text << '"';
  }
}

TEST(TextHelpers, CapitalsOfTheAsciiLettersOnly) {
  // 0x87 is "ç", 0x80 "Ç": the program gives no other letter a capital.
  EXPECT_EQ(to_upper(std::string_view("az AZ 09 @[`{ \x87\x80")), "AZ AZ 09 @[`{ \x87\x80");
  static_assert(to_upper('q') == 'Q' && to_upper('Q') == 'Q' && to_upper('{') == '{');
}

TEST(TextHelpers, TextFieldTrimsAndBlanksTheSameWay) {
  Text<6> t("  ab");
  EXPECT_EQ(t.trimmed(), "  ab");
  EXPECT_FALSE(t.blank());
  t = "";
  EXPECT_TRUE(t.blank());
  EXPECT_EQ(t.view(), "      ");
}

}  // namespace
