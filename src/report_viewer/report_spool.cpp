#include "report_viewer/report_spool.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A page's position as one number: the offset of its first byte, and above
// it the column that byte stands in (0 unless a line feed came without a
// carriage return).
constexpr int kOffsetBits = 48;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
constexpr std::uint64_t kMostColumn = 0xFFFF;

std::uint64_t page_position(std::uint64_t offset, int column) {
  return offset | (std::min<std::uint64_t>(static_cast<std::uint64_t>(column), kMostColumn) << kOffsetBits);
}

constexpr unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// The bytes of the spool from an offset on, one at a time, read a block at
// a time.
class Reader {
 public:
  static constexpr int kEnd = -1;
  static constexpr int kFailed = -2;

  Reader(SpoolFile& file, std::uint64_t offset, std::string* error) : file_(file), next_(offset), error_(error) {}

  int next() {
    if (at_ == held_) {
      const long n = file_.read(next_, buffer_.data(), buffer_.size(), error_);
      if (n < 0) return kFailed;
      if (n == 0) return kEnd;
      next_ += static_cast<std::uint64_t>(n);
      held_ = static_cast<std::size_t>(n);
      at_ = 0;
    }
    return static_cast<unsigned char>(buffer_[at_++]);
  }

 private:
  SpoolFile& file_;
  std::uint64_t next_;  // the offset of the byte after those held
  std::string* error_;
  std::array<char, 16 * 1024> buffer_;
  std::size_t held_ = 0, at_ = 0;
};

// A text to find, with letters in either case: the shifts of a
// Boyer-Moore-Horspool search, taken by the last byte of the window, with a
// letter and its capital shifting alike.
class Needle {
 public:
  explicit Needle(std::string_view text) {
    for (char c : text) folded_.push_back(static_cast<char>(fold(static_cast<unsigned char>(c))));
    const std::size_t m = folded_.size();
    shift_.fill(m);
    for (std::size_t i = 0; i + 1 < m; ++i) {
      const auto c = static_cast<unsigned char>(folded_[i]);
      shift_[c] = m - 1 - i;
      if (c >= 'a' && c <= 'z') shift_[c - 32] = m - 1 - i;
    }
  }

  std::size_t size() const { return folded_.size(); }

  /// Where the text first stands wholly inside `hay`; npos if nowhere.
  std::size_t find(const char* hay, std::size_t n) const {
    const std::size_t m = folded_.size();
    if (m == 0 || n < m) return std::string_view::npos;
    const auto* h = reinterpret_cast<const unsigned char*>(hay);
    const auto* p = reinterpret_cast<const unsigned char*>(folded_.data());
    const unsigned char last = p[m - 1];
    for (std::size_t at = 0; at + m <= n;) {
      const unsigned char c = h[at + m - 1];
      if (fold(c) == last) {
        std::size_t j = 0;
        while (j + 1 < m && fold(h[at + j]) == p[j]) ++j;
        if (j + 1 == m) return at;
      }
      at += shift_[c];
    }
    return std::string_view::npos;
  }

 private:
  std::string folded_;
  std::array<std::size_t, 256> shift_;
};

}  // namespace

SpooledNumbers::SpooledNumbers(std::unique_ptr<SpoolFile> file) : file_(std::move(file)) { filling_.reserve(kBlock); }

bool SpooledNumbers::push(std::uint64_t value, std::string* error) {
  filling_.push_back(value);
  if (filling_.size() < kBlock) return true;
  if (!file_->append({reinterpret_cast<const char*>(filling_.data()), kBlock * sizeof value}, error)) return false;
  written_ += kBlock;
  filling_.clear();
  return true;
}

bool SpooledNumbers::get(std::size_t i, std::uint64_t* value, std::string* error) {
  if (i >= written_) {
    *value = filling_[i - written_];
    return true;
  }
  const std::size_t block = i / kBlock;
  if (block != read_block_) {
    read_.resize(kBlock);
    const std::size_t bytes = kBlock * sizeof(std::uint64_t);
    if (file_->read(block * bytes, reinterpret_cast<char*>(read_.data()), bytes, error) != static_cast<long>(bytes)) {
      if (error->empty()) *error = "the spool ends early";
      read_block_ = static_cast<std::size_t>(-1);
      return false;
    }
    read_block_ = block;
  }
  *value = read_[i % kBlock];
  return true;
}

ReportSpool::ReportSpool(std::unique_ptr<SpoolFile> text, std::unique_ptr<SpoolFile> pages)
    : text_(std::move(text)), pages_(std::move(pages)) {
  std::string unused;
  pages_.push(page_position(0, 0), &unused);  // the first page, held in memory
}

bool ReportSpool::begin(std::string*) { return true; }

bool ReportSpool::end(std::string*) { return true; }

void ReportSpool::fail(std::string error) {
  error_ = std::move(error);
  failed_.store(true, std::memory_order_release);
}

bool ReportSpool::write(std::string_view bytes, std::string*) {
  if (failed()) return true;
  std::string error;
  if (!text_->append(bytes, &error)) {
    fail(std::move(error));
    return true;
  }
  // Line by line: the column a line ends in is the bytes after its last CR,
  // or, without one, those of the whole line after the column it began in.
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = lf != nullptr ? lf : end;
    const char* cr = static_cast<const char*>(memrchr(p, '\r', static_cast<std::size_t>(stop - p)));
    column_ = cr != nullptr ? static_cast<int>(stop - cr - 1) : column_ + static_cast<int>(stop - p);
    if (lf == nullptr) {
      tail_shows_ = tail_shows_ || std::any_of(p, stop, [](char c) { return c != '\r'; });
      break;
    }
    tail_shows_ = false;
    if (++line_feeds_ % kPageLines == 0) {
      const std::uint64_t next_page = size_ + static_cast<std::uint64_t>(lf + 1 - bytes.data());
      if (!pages_.push(page_position(next_page, column_), &error)) {
        fail(std::move(error));
        return true;
      }
    }
    p = lf + 1;
  }
  size_ += bytes.size();
  pages_so_far_.store(line_feeds_ / kPageLines, std::memory_order_relaxed);
  return true;
}

bool ReportSpool::go_on() {
  if (failed()) return false;
  return !watcher_ || watcher_();
}

bool ReportSpool::locate(long line, std::uint64_t* offset, int* column, std::string* error) {
  if (line > lines()) {
    *offset = size_;
    *column = 0;
    return true;
  }
  const long index = std::max(line, 1L) - 1;
  std::uint64_t position = 0;
  if (!pages_.get(static_cast<std::size_t>(index / kPageLines), &position, error)) return false;
  *offset = position & kOffsetMask;
  *column = static_cast<int>(position >> kOffsetBits);
  Reader in(*text_, *offset, error);
  for (long skip = index % kPageLines; skip > 0;) {
    const int b = in.next();
    if (b == Reader::kFailed) return false;
    if (b == Reader::kEnd) break;
    ++*offset;
    if (b == '\n') {
      --skip;
    } else if (b == '\r') {
      *column = 0;
    } else {
      ++*column;
    }
  }
  return true;
}

bool ReportSpool::read_lines(long first, int count, std::vector<std::string>* out, std::string* error) {
  out->assign(static_cast<std::size_t>(std::max(count, 0)), std::string(kWidth, ' '));
  first = std::max(first, 1L);
  if (first > lines()) return true;
  std::uint64_t offset = 0;
  int column = 0;
  if (!locate(first, &offset, &column, error)) return false;
  Reader in(*text_, offset, error);
  for (int i = 0; i < count && first + i <= lines(); ++i) {
    std::string& cells = (*out)[static_cast<std::size_t>(i)];
    for (;;) {
      const int b = in.next();
      if (b == Reader::kFailed) return false;
      if (b == Reader::kEnd || b == '\n') break;
      if (b == '\r') {
        column = 0;
        continue;
      }
      if (column < kWidth) cells[static_cast<std::size_t>(column)] = b == 0 ? ' ' : static_cast<char>(b);
      ++column;
    }
  }
  return true;
}

bool ReportSpool::line_at(std::uint64_t offset, long* line, std::string* error) {
  // The last page that starts at or before the offset, then its lines up
  // to it.
  std::size_t low = 0, high = pages_.size() - 1;
  while (low < high) {
    const std::size_t mid = (low + high + 1) / 2;
    std::uint64_t position = 0;
    if (!pages_.get(mid, &position, error)) return false;
    if ((position & kOffsetMask) <= offset) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  std::uint64_t position = 0;
  if (!pages_.get(low, &position, error)) return false;
  *line = static_cast<long>(low) * kPageLines + 1;
  Reader in(*text_, position & kOffsetMask, error);
  for (std::uint64_t at = position & kOffsetMask; at < offset; ++at) {
    const int b = in.next();
    if (b == Reader::kFailed) return false;
    if (b == Reader::kEnd) break;
    if (b == '\n') ++*line;
  }
  return true;
}

bool ReportSpool::find(std::string_view text, long from, long* found, std::string* error) {
  *found = 0;
  const Needle needle(text);
  if (needle.size() == 0 || lines() == 0) return true;
  std::uint64_t start = size_;
  int unused = 0;
  if (from >= 1 && from <= lines() && !locate(from, &start, &unused, error)) return false;

  // From `start` to the end, then from the top to `start`: a text holds no
  // LF, so one found before `start` ends before it too.
  constexpr std::size_t kChunk = 1024 * 1024;
  std::vector<char> chunk(std::max(kChunk, 2 * needle.size()));
  const std::pair<std::uint64_t, std::uint64_t> ranges[] = {{start, size_}, {0, start}};
  for (const auto& [begin, end] : ranges) {
    for (std::uint64_t at = begin; at + needle.size() <= end;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), end - at));
      const long got = text_->read(at, chunk.data(), want, error);
      if (got < 0) return false;
      if (got == 0) break;
      std::size_t from_here = 0;
      for (;;) {
        const std::size_t hit = needle.find(chunk.data() + from_here, static_cast<std::size_t>(got) - from_here);
        if (hit == std::string_view::npos) break;
        // Found in the bytes; it counts where it also shows: a carriage
        // return inside a line, or a place past column 80, can hide it.
        long line = 0;
        std::vector<std::string> shown;
        if (!line_at(at + from_here + hit, &line, error) || !read_lines(line, 1, &shown, error)) return false;
        if (!columns_of(shown[0], text).empty()) {
          *found = line;
          return true;
        }
        from_here += hit + 1;
      }
      if (static_cast<std::size_t>(got) < want || at + static_cast<std::uint64_t>(got) >= end) break;
      // The next chunk takes up what a text across the edge would need.
      at += static_cast<std::uint64_t>(got) - (needle.size() - 1);
    }
  }
  return true;
}

bool ReportSpool::copy(const std::function<void(std::string_view)>& to, std::string* error) {
  std::vector<char> piece(256 * 1024);
  for (std::uint64_t at = 0; at < size_;) {
    const long got = text_->read(at, piece.data(), piece.size(), error);
    if (got < 0) return false;
    if (got == 0) {
      *error = "the spool ends early";
      return false;
    }
    to({piece.data(), static_cast<std::size_t>(got)});
    at += static_cast<std::uint64_t>(got);
  }
  return true;
}

std::vector<int> columns_of(std::string_view shown, std::string_view text) {
  std::vector<int> columns;
  if (text.empty()) return columns;
  const auto same = [](char a, char b) {
    return fold(static_cast<unsigned char>(a)) == fold(static_cast<unsigned char>(b));
  };
  for (std::size_t at = 0; at + text.size() <= shown.size();) {
    if (std::equal(text.begin(), text.end(), shown.begin() + static_cast<std::ptrdiff_t>(at), same)) {
      columns.push_back(static_cast<int>(at));
      at += text.size();
    } else {
      ++at;
    }
  }
  return columns;
}
