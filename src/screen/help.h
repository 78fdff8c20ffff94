#pragma once
/// Help on F1: what each key does on the screen it is pressed in.
///
/// A screen's help is data written beside its layout: the screen's name and
/// lines of keys and what they do there, grouped under headings. A pattern
/// (the menu, the scrolling table, the update form) writes the keys it
/// gives every screen built on it once, and a concrete screen lays its own
/// lines over them (`layered`): a line for the same keys takes the
/// pattern's place, and the others come first, since they say what this
/// screen is for.
///
/// `Screen::read_key` takes F1 itself, as it takes Ctrl+Break: the help of
/// the newest open window that has one comes up over everything, and no
/// procedure ever sees the key. The boxes the screen puts up (the stop box
/// and the rest) carry help of their own. Every help ends with the lines
/// all screens share (`common_help`): F1 itself and the stand-in keys.
///
/// Texts are UTF-8, as a window's texts are.

#include <string>
#include <vector>

/// One line of help: the keys (or a heading, when `does` is empty) and
/// what they do.
struct HelpLine {
  std::string keys;
  std::string does;
};

/// A heading over the lines that follow it.
inline HelpLine heading(std::string text) { return {std::move(text), ""}; }

struct Help {
  /// The help window's title: which screen this is.
  std::string name;
  std::vector<HelpLine> lines;
  bool empty() const { return lines.empty(); }
};

/// `own` laid over `base`: each line of `own` whose keys are those of a
/// line of `base` takes that line's place; the other lines of `own` come
/// before the lines of `base`.
Help layered(const Help& base, const Help& own);

/// The lines every help ends with: F1, Ctrl+Break, and the keys that stand
/// in for those a terminal may not send. A screen's own line for one of
/// these keys takes its place.
const std::vector<HelpLine>& common_help();

/// The keys of an entry field, for the screens that have one: moving the
/// cursor in the text, inserting and deleting.
const std::vector<HelpLine>& field_editing_help();

/// Help laid out for its window: each line of it `width` characters at most
/// (code page 437), a line's keys in a column of their own and what they do
/// broken at blanks into the rest. `HelpRow::heading` marks a heading's row,
/// `HelpRow::keys` the width of the keys at a row's start (0 on a row that
/// goes on a line above it).
struct HelpRow {
  std::string text;
  int keys = 0;
  bool heading = false;
};
std::vector<HelpRow> help_rows(const Help& help, int width);
