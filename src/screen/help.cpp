/*
 * Merges layers of help lines and lays the result out as rows for a window. help_rows puts the
 * screen's help over the common lines with layered, converts the texts to code page 437 so that a
 * string's size is its width on screen, fixes the width of the keys column, and then breaks the
 * descriptions to fit beside it. The shared tables are function-local statics, built on the first
 * call and handed out by reference.
 */
#include "screen/help.h"

#include <algorithm>

#include "screen/window.h"

// Works on a copy of the base lines: a match rewrites the copy in place, anything else goes
// straight to the front part. With base Enter, Esc and own Esc, Del the result is Del, Enter, Esc,
// where Esc has the text of own. If own repeats the same keys, the later line wins.
Help layered(const Help& base, const Help& own) {
  Help out{own.name.empty() ? base.name : own.name, {}};
  std::vector<HelpLine> lines = base.lines;
  for (const HelpLine& line : own.lines) {
    auto same = std::find_if(lines.begin(), lines.end(), [&](const HelpLine& l) {
      // Both sides must have a description, so a heading neither replaces a line nor is replaced,
      // even if its text equals some keys.
      return !l.does.empty() && !line.does.empty() && l.keys == line.keys;
    });
    if (same != lines.end()) {
      same->does = line.does;
    } else {
      out.lines.push_back(line);
    }
  }
  out.lines.insert(out.lines.end(), lines.begin(), lines.end());
  return out;
}

const std::vector<HelpLine>& common_help() {
  static const std::vector<HelpLine> lines = {
      heading("On every screen"),
      {"F1", "this help; Esc or F1 closes it"},
      {"Ctrl+Break", "the \"Program Stop\" box: Esc there ends the program, Enter goes on"},
      {"Ctrl+J", "stands in for Ctrl+Enter"},
      {"F10", "stands in for Ctrl+Esc"},
      {"Ctrl+C", "stands in for Ctrl+Break"},
  };
  return lines;
}

const std::vector<HelpLine>& field_editing_help() {
  static const std::vector<HelpLine> lines = {
      heading("Editing the field"),
      {"a character", "typed at the cursor, inserted or over the one there"},
      {"Ins", "switches between inserting and typing over"},
      {"Del", "deletes the character at the cursor"},
      {"Backspace", "deletes the character before the cursor"},
      {"Left, Right", "move the cursor one position"},
      {"Home", "to the field's first position"},
      {"End", "after the field's last character"},
      {"Tab, Shift+Tab", "to the next or the previous eighth position"},
      {"Ctrl+Home", "blanks the whole field"},
      {"Ctrl+End", "blanks the field from the cursor to its end"},
  };
  return lines;
}

namespace {

// The widest keys that stand in their column; longer ones take a row of
// their own above what they do.
constexpr int kKeysMost = 22;
constexpr int kGap = 2;

// `text` in pieces of at most `width` characters, broken at blanks (a word
// longer than a piece is cut).
std::vector<std::string> broken(const std::string& text, std::size_t width) {
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    at = end;
    while (!word.empty()) {
      // The 1 is the blank that joins the word to the piece. At width 28, "leaves at once, and
      // nothing" has 27 characters, so "is" would need 30 and starts a new piece.
      const std::size_t need = piece.empty() ? word.size() : piece.size() + 1 + word.size();
      if (need <= width) {
        if (!piece.empty()) piece += ' ';
        piece += word;
        word.clear();
      } else if (!piece.empty()) {
        // The word is not used up here; the next pass tries it again on an empty piece.
        pieces.push_back(std::move(piece));
        piece.clear();
      } else {
        // Each cut removes width characters, so the loop ends only if width is at least 1.
        pieces.push_back(word.substr(0, width));
        word.erase(0, width);
      }
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  // At least one piece comes back even for blank text, which lets help_rows read does[0]
  // unchecked.
  if (pieces.empty()) pieces.emplace_back();
  return pieces;
}

}  // namespace

std::vector<HelpRow> help_rows(const Help& help, int width) {
  const std::vector<HelpLine> lines = layered({"", common_help()}, help).lines;

  int column = 0;
  for (const HelpLine& l : lines) {
    const int keys = static_cast<int>(to_cp437(l.keys).size());
    // Keys over the limit do not widen the column. If "Ctrl+Break" is the longest that counts,
    // column is 10 and indent 12.
    if (!l.does.empty() && keys <= kKeysMost) column = std::max(column, keys);
  }
  const int indent = column + kGap;
  // Descriptions keep at least 8 characters in a narrow window, even if rows then exceed width.
  const auto rest = static_cast<std::size_t>(std::max(width - indent, 8));

  std::vector<HelpRow> rows;
  for (const HelpLine& l : lines) {
    const std::string keys = to_cp437(l.keys);
    if (l.does.empty()) {
      // A blank row sets a heading off from what is above it, except at the top.
      if (!rows.empty()) rows.push_back({});
      rows.push_back({keys.substr(0, static_cast<std::size_t>(width)), 0, true});
      continue;
    }
    std::vector<std::string> does = broken(to_cp437(l.does), rest);
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    std::size_t first = 0;
    // Column is the maximum of all keys within the limit, so longer ones here are those over it.
    // Their description starts on the next row, hence first stays 0.
    if (static_cast<int>(keys.size()) > column) {
      for (const std::string& k : broken(keys, static_cast<std::size_t>(width)))
        rows.push_back({k, static_cast<int>(k.size())});
    } else {
      rows.push_back({keys + std::string(static_cast<std::size_t>(indent) - keys.size(), ' ') + does[0],
                      static_cast<int>(keys.size())});
      first = 1;
    }
    for (std::size_t i = first; i < does.size(); ++i) rows.push_back({pad + does[i], 0});
  }
  return rows;
}
