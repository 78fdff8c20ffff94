#include "support/headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "base/keys.h"

namespace {

/// A fault of the script fails the test that runs it; a program outside the
/// tests (a benchmark) that got its script wrong has measured the wrong thing
/// and stops.
void script_fault(const std::string& what) {
  if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
    ADD_FAILURE() << what;
  } else {
    std::fprintf(stderr, "scripted keyboard: %s\n", what.c_str());
    std::abort();
  }
}

std::string key_name(int code) {
  struct Name {
    int code;
    const char* name;
  };
  static constexpr Name names[] = {
      {key::Esc, "Esc"},           {key::Enter, "Enter"},         {key::Backspace, "Backspace"},
      {key::Tab, "Tab"},           {key::Home, "Home"},           {key::Up, "Up"},
      {key::PgUp, "PgUp"},         {key::Left, "Left"},           {key::Right, "Right"},
      {key::End, "End"},           {key::Down, "Down"},           {key::PgDn, "PgDn"},
      {key::Ins, "Ins"},           {key::Del, "Del"},             {key::ShiftTab, "Shift+Tab"},
      {key::CtrlEsc, "Ctrl+Esc"},  {key::CtrlEnter, "Ctrl+Enter"}, {key::CtrlHome, "Ctrl+Home"},
      {key::CtrlPgUp, "Ctrl+PgUp"}, {key::CtrlEnd, "Ctrl+End"},   {key::CtrlPgDn, "Ctrl+PgDn"},
      {key::CtrlBreak, "Ctrl+Break"},
  };
  for (const Name& n : names)
    if (n.code == code) return n.name;
  if (key::printable(code)) return std::string("'") + static_cast<char>(code) + "'";
  if (code > key::F(0) && code <= key::F(12)) return "F" + std::to_string(code - key::F(0));
  return "key " + std::to_string(code);
}

}  // namespace

ScriptedKeyboard::~ScriptedKeyboard() { expect_used_up(); }

// Out of line: built inline at every call site, the moves of a step holding a
// key trip the compiler's maybe-uninitialized check on the other alternative.
void ScriptedKeyboard::add(ScriptStep step) { steps_.push_back(std::move(step)); }

void ScriptedKeyboard::type(std::string_view text) {
  for (unsigned char c : text) steps_.push_back(static_cast<int>(c));
}

void ScriptedKeyboard::add(std::initializer_list<ScriptStep> steps) {
  for (const auto& s : steps) steps_.push_back(s);
}

std::size_t ScriptedKeyboard::keys_left() const {
  std::size_t n = 0;
  for (const auto& step : steps_)
    if (std::holds_alternative<int>(step)) ++n;
  return n;
}

std::string ScriptedKeyboard::left_over() const {
  std::string s;
  for (const auto& step : steps_) {
    if (!s.empty()) s += ", ";
    s += std::holds_alternative<int>(step) ? key_name(std::get<int>(step)) : "a check";
  }
  return s;
}

void ScriptedKeyboard::expect_used_up() {
  if (steps_.empty()) return;
  const std::size_t n = steps_.size();
  script_fault("the run ended with " + std::to_string(n) + (n == 1 ? " step" : " steps") +
               " of its script unused: " + left_over());
  steps_.clear();
}

int ScriptedKeyboard::read_key() {
  while (!steps_.empty() && std::holds_alternative<std::function<void()>>(steps_.front())) {
    // Taken off first: a check may add further steps to the script.
    auto check = std::get<std::function<void()>>(std::move(steps_.front()));
    steps_.pop_front();
    check();
  }
  if (steps_.empty()) {
    script_fault("the program waits for a key after the last one of its script");
    throw ScriptEnded{};
  }
  const int code = std::get<int>(steps_.front());
  steps_.pop_front();
  return code;
}

int ScriptedKeyboard::peek_key() {
  if (steps_.empty() || !std::holds_alternative<int>(steps_.front())) return 0;
  return std::get<int>(steps_.front());
}
