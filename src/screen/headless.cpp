#include "screen/headless.h"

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

int ScriptedKeyboard::read_key() {
  while (!steps_.empty() && std::holds_alternative<std::function<void()>>(steps_.front())) {
    // Taken off first: a check may add further steps to the script.
    auto check = std::get<std::function<void()>>(std::move(steps_.front()));
    steps_.pop_front();
    check();
  }
  if (steps_.empty()) throw ScriptEnded{};
  const int code = std::get<int>(steps_.front());
  steps_.pop_front();
  return code;
}

int ScriptedKeyboard::peek_key() {
  if (steps_.empty() || !std::holds_alternative<int>(steps_.front())) return 0;
  return std::get<int>(steps_.front());
}
