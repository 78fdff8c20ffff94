#pragma once
/// The text of an entry field while it is being edited: its characters, the
/// cursor and insert mode, and what each editing key does to them. It knows
/// no screen: the accept draws it, reads the keys and stores the text.
///
/// A number or date field starts a new text on the first key: when the first
/// key it takes after editing begins (or after Esc has put the text back) is
/// a character, that character replaces the value shown, so a figure is
/// typed over the shown one as in any form. A movement or editing key first
/// (Home, Left, Del, Ctrl+Home, Ins ...) edits the shown text as every field
/// does. A character the field refuses, and a key the field ignores, leave
/// the rule as it was. Text fields keep to overwriting or inserting.

#include <optional>
#include <string>
#include <string_view>

class LineEditor {
 public:
  struct Options {
    bool upper = false;    ///< shown in capitals, letters typed as capitals
    bool numeric = false;  ///< takes only the digits, ".", "-", "e" and "E"; a new text on the first key
    bool date = false;     ///< with numeric: a date, which also takes "/"
    bool insert = false;   ///< starts inserting rather than overwriting
  };

  /// What a key did.
  enum class Outcome {
    editing,    ///< taken, or no key of the field's: editing goes on
    refused,    ///< not taken: the caller beeps
    completed,  ///< Enter or Down: the field is done
    back,       ///< Esc on an unchanged text, or Up: to the previous field
  };

  /// Editing starts on `text` cut or padded to `width` (capitals for an
  /// upper case field), the cursor on its first position.
  LineEditor(std::string_view text, int width, Options options);

  Outcome key(int code);

  /// Always `width` characters.
  const std::string& text() const { return text_; }
  /// 0 to `width`: the position the next character goes to.
  int cursor() const { return pos_; }
  bool inserting() const { return insert_; }
  /// The text is not what it was when editing began.
  bool changed() const { return text_ != start_; }

 private:
  Outcome type(char c);
  /// The movement and editing keys; none for a key the field does not use.
  std::optional<Outcome> edit(int code);
  bool takes(char c) const;
  /// Removes the character at `at`; the field fills up with a blank.
  void erase(int at);

  Options options_;
  int width_;
  std::string start_, text_;
  int pos_ = 0;
  bool insert_;
  bool anew_;  ///< the next character typed starts a new text
};
