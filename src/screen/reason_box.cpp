#include "screen/reason_box.h"

#include <string>
#include <vector>

namespace {

constexpr int kCols = 52;
constexpr std::size_t kWidth = kCols - 4;  // a reason's line, with a blank on each side
constexpr int kMostLines = kScreenRows - 4;  // the box never outgrows the screen
constexpr Attr kColour = on(white, red);

// The reason in lines of at most kWidth characters, broken at blanks. A word
// longer than a line, as a path is, breaks after the last "/" that fits, or
// else where the line is full. A reason that would not fit on the screen
// (no real one comes near) loses lines from its middle, so that its start
// and its cause, which comes last, are both seen.
std::vector<std::string> reason_lines(std::string_view reason) {
  std::vector<std::string> lines;
  std::string line;
  auto word_start = [](std::string_view s) { return s.find_first_not_of(' '); };
  for (std::size_t at = word_start(reason); at != std::string_view::npos; at = word_start(reason)) {
    reason.remove_prefix(at);
    std::string_view word = reason.substr(0, reason.find(' '));
    reason.remove_prefix(word.size());
    while (!word.empty()) {
      if (line.empty() ? word.size() <= kWidth : line.size() + 1 + word.size() <= kWidth) {
        if (!line.empty()) line += ' ';
        line += word;
        break;
      }
      if (!line.empty()) {
        lines.push_back(std::move(line));
        line.clear();
        continue;
      }
      const std::size_t slash = word.substr(0, kWidth).rfind('/');
      const std::size_t cut = slash != std::string_view::npos && slash > 0 ? slash + 1 : kWidth;
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  if (lines.size() > static_cast<std::size_t>(kMostLines)) {
    const std::size_t head = kMostLines / 2;
    const std::size_t tail = kMostLines - head - 1;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(head), lines.end() - static_cast<std::ptrdiff_t>(tail));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(head), "...");
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// The title centred in the border, the reason's lines from row 2 on, a
// blank row, the question, the border.
WindowSpec box_window(std::string_view title, const std::vector<std::string>& lines, std::string_view question,
                      Help help) {
  const int question_row = static_cast<int>(lines.size()) + 3;
  const int rows = question_row + 1;
  const std::string heading = " " + std::string(title) + " ";
  WindowSpec spec{
      .rows = rows,
      .cols = kCols,
      .attr = kColour,
      .texts =
          {
              {1, 1, "┌" + repeat("─", kCols - 2) + "┐"},
              {1, (kCols - static_cast<int>(heading.size())) / 2 + 1, heading},
              {question_row, 3, std::string(question)},
              {rows, 1, "└" + repeat("─", kCols - 2) + "┘"},
          },
  };
  for (int row = 2; row < rows; ++row) {
    spec.texts.push_back({row, 1, "│"});
    spec.texts.push_back({row, kCols, "│"});
  }
  spec.help = std::move(help);
  return spec;
}

}  // namespace

ReasonBox::ReasonBox(Screen& screen, std::string_view title, std::string_view reason, std::string_view question,
                     Help help)
    : ReasonBox(screen, title, reason_lines(to_cp437(reason)), question, std::move(help)) {}

ReasonBox::ReasonBox(Screen& screen, std::string_view title, const std::vector<std::string>& lines,
                     std::string_view question, Help help)
    : window_(screen, box_window(title, lines, question, std::move(help))) {
  // Written as code page 437, which a text item would take for UTF-8.
  for (std::size_t i = 0; i < lines.size(); ++i) window_.write(2 + static_cast<int>(i), 3, lines[i]);
  screen.hide_cursor();
}
