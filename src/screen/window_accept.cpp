#include "screen/window.h"

int Window::accept() {
  const int count = static_cast<int>(spec_.fields.size());
  if (count == 0) return 0;
  int f = next_ > 0 ? next_ : std::min(completed_ + 1, count);
  completed_ = f;
  next_ = 0;
  return f;
}
