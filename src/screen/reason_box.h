#pragma once
/// A box that gives a reason and asks what to do about it: the printer's
/// fault prompt, and the box that says why a report cannot be shown.
///
/// 52 columns, white on red, in a single-line border with the title in its
/// top line; the reason whole, on as many lines as it takes (broken at
/// blanks, a long path after a "/"; one that would not fit on the screen
/// loses lines from its middle, so that its start and its cause, which
/// comes last, are both seen); a blank line and the question. It opens as
/// a window does, below the current area, hides the cursor, and closes,
/// putting back what it covered, when the object goes. The keys are the
/// caller's to read.

#include <string>
#include <string_view>
#include <vector>

#include "screen/window.h"

class ReasonBox {
 public:
  /// `reason` is UTF-8, as every error text is; `title` and `question` are
  /// plain ASCII. `help` is what F1 shows over the box: its keys.
  ReasonBox(Screen& screen, std::string_view title, std::string_view reason, std::string_view question,
            Help help = {});

 private:
  ReasonBox(Screen& screen, std::string_view title, const std::vector<std::string>& lines, std::string_view question,
            Help help);

  Window window_;
};
