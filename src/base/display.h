#pragma once
/// The display seam: where the screen's cells go.

#include "base/screen_buffer.h"

/// Where the screen goes. Abstract so tests can run without a terminal.
class Display {
 public:
  virtual ~Display() = default;
  /// Show the buffer and the cursor as they are now.
  virtual void present(const ScreenBuffer& buffer, const CursorState& cursor) = 0;
  /// The tone of a refusal.
  virtual void beep() = 0;
  /// The rectangle was just scrolled by n rows (n > 0: up), so that a
  /// terminal can move it instead of redrawing it. A hint only.
  virtual void scrolled(const Area& /*area*/, int /*n*/) {}
};
