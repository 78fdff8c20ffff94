/*
 * Applies key codes to a fixed-width text buffer and reports what each did. The key method handles
 * leaving, restoring and characters itself, sends characters through type, and passes the rest to
 * edit. Each change keeps text_ at exactly width_ characters and pos_ between 0 and width_, so the
 * cursor may stand just after the last character. The anew_ flag, shared by these methods, decides
 * whether the next accepted character replaces the whole value.
 */
#include "screen/line_editor.h"

#include <algorithm>
#include <optional>

#include "base/keys.h"
#include "base/text.h"

namespace {

bool numeric_char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E'; }

constexpr int kTabStop = 8;

}  // namespace

LineEditor::LineEditor(std::string_view text, int width, Options options)
    : options_(options), width_(std::max(width, 0)), insert_(options.insert), anew_(options.numeric) {
  // The start text is cut, padded and capitalised before it is copied, so changed() is false until
  // a key alters something.
  start_ = std::string(text.substr(0, static_cast<std::size_t>(width_)));
  start_.resize(static_cast<std::size_t>(width_), ' ');
  if (options_.upper) start_ = to_upper(start_);
  text_ = start_;
}

bool LineEditor::takes(char c) const {
  if (!options_.numeric) return true;
  return numeric_char(c) || (options_.date && c == '/');
}

LineEditor::Outcome LineEditor::type(char c) {
  if (options_.upper) c = to_upper(c);
  // Refusal comes before the anew_ step, so a refused character does not wipe the shown value.
  if (!takes(c) || width_ == 0) return Outcome::refused;
  if (anew_) {
    text_.assign(static_cast<std::size_t>(width_), ' ');
    pos_ = 0;
    anew_ = false;
  }
  if (pos_ >= width_) return Outcome::refused;
  if (insert_) {
    // Inserting pushes the last character out, so it must be a blank.
    if (text_.back() != ' ') return Outcome::refused;
    text_.insert(static_cast<std::size_t>(pos_), 1, c);
    text_.pop_back();
  } else {
    text_[static_cast<std::size_t>(pos_)] = c;
  }
  ++pos_;
  return Outcome::editing;
}

void LineEditor::erase(int at) {
  // Needs at below width_; the blank added at the end restores the length.
  text_.erase(static_cast<std::size_t>(at), 1);
  text_.push_back(' ');
}

LineEditor::Outcome LineEditor::key(int code) {
  switch (code) {
    case key::Enter:
    case key::Down:
      return Outcome::completed;
    case key::Esc:
      // The first Esc undoes the edits and the next one, finding nothing changed, goes back.
      if (!changed()) return Outcome::back;
      text_ = start_;
      pos_ = 0;
      anew_ = options_.numeric;
      return Outcome::editing;
    case key::Up:
      text_ = start_;
      return Outcome::back;
    case key::KpPlus:
    case key::ShiftKpPlus:
      return type('+');
    case key::KpMinus:
    case key::ShiftKpMinus:
      return type('-');
    default:
      if (key::printable(code)) return type(static_cast<char>(code));
      break;
  }
  const std::optional<Outcome> out = edit(code);
  if (!out) return Outcome::editing;  // no key of the field's
  // A movement or editing key first: the shown text is edited from here on.
  anew_ = false;
  // This also holds for a refused key: Left at position 0 in a number field still ends the fresh
  // start.
  return *out;
}

std::optional<LineEditor::Outcome> LineEditor::edit(int code) {
  switch (code) {
    case key::Backspace:
      if (pos_ == 0) return Outcome::refused;
      erase(--pos_);
      return Outcome::editing;
    case key::Del:
      // At the end of the field Del does nothing and is not refused, unlike Backspace at the
      // start.
      if (pos_ < width_) erase(pos_);
      return Outcome::editing;
    case key::Ins:
      insert_ = !insert_;
      return Outcome::editing;
    case key::Left:
      if (pos_ == 0) return Outcome::refused;
      --pos_;
      return Outcome::editing;
    case key::Right:
      if (pos_ >= width_) return Outcome::refused;
      ++pos_;
      return Outcome::editing;
    case key::Home:
      pos_ = 0;
      return Outcome::editing;
    case key::End:
      pos_ = static_cast<int>(trim_right(text_).size());
      return Outcome::editing;
    case key::Tab:
      if (pos_ >= width_) return Outcome::refused;
      // In a field of 10, Tab goes from 0 to 8 and then to 10, where the width limits it.
      pos_ = std::min((pos_ / kTabStop + 1) * kTabStop, width_);
      return Outcome::editing;
    case key::ShiftTab:
      if (pos_ == 0) return Outcome::refused;
      // Subtracting 1 first makes a cursor already on a stop move on: 10 goes to 8, and 8 goes to
      // 0.
      pos_ = (pos_ - 1) / kTabStop * kTabStop;
      return Outcome::editing;
    case key::CtrlHome:
      text_.assign(static_cast<std::size_t>(width_), ' ');
      pos_ = 0;
      return Outcome::editing;
    case key::CtrlEnd:
      // With the cursor at width_ this replaces nothing with nothing, which is valid for a string.
      text_.replace(static_cast<std::size_t>(pos_), std::string::npos,
                    static_cast<std::size_t>(width_ - pos_), ' ');
      return Outcome::editing;
    default:
      return std::nullopt;
  }
}
