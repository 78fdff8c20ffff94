// Held adds: records kept and written many to a statement, each one that a
// unique key refuses found by writing that statement's records one at a
// time.

#include "data/held_adds.h"

#include <cstring>
#include <utility>

#include "data/keyed_file_impl.h"

HeldAdds::HeldAdds(KeyedFile& file, std::function<void(long tag)> refused)
    : file_(file), refused_(std::move(refused)) {}

HeldAdds::~HeldAdds() = default;

bool HeldAdds::add(long tag) {
  KeyedFile::Impl& f = *file_.impl_;
  const char* record = static_cast<const char*>(f.buf);
  if (!f.engine.in_batch() || f.not_open()) return add_one(record, tag);
  records_.append(record, f.layout.record_size);
  tags_.push_back(tag);
  f.ok();
  return tags_.size() < static_cast<std::size_t>(kHeldRows) || write();
}

// One record through KeyedFile::add, the buffer put back after it.
bool HeldAdds::add_one(const char* record, long tag) {
  KeyedFile::Impl& f = *file_.impl_;
  std::string kept;
  if (record != f.buf) {
    kept.assign(static_cast<const char*>(f.buf), f.layout.record_size);
    std::memcpy(f.buf, record, f.layout.record_size);
  }
  file_.add();
  if (!kept.empty()) std::memcpy(f.buf, kept.data(), kept.size());
  if (f.err == file_error::duplicate_key) {
    f.ok();
    refused_(tag);
    return true;
  }
  return f.err == 0;
}

bool HeldAdds::write() {
  KeyedFile::Impl& f = *file_.impl_;
  std::string records = std::move(records_);
  std::vector<long> tags = std::move(tags_);
  records_.clear();
  tags_.clear();
  if (tags.size() == static_cast<std::size_t>(kHeldRows)) {
    KeyedFile::Impl::Numbered done = KeyedFile::Impl::Numbered::not_done;
    f.retrying([&] {
      // Refused as KeyedFile::add refuses a write (a lost batch; a test's
      // failure of the nth add, which counts each record as an add).
      for (std::size_t i = 0; i < tags.size(); ++i) {
        if (f.write_refused()) {
          done = KeyedFile::Impl::Numbered::failed;
          return;
        }
      }
      f.before_write();
      RecordNumber last = 0;
      done = f.add_numbered(records.data(), kHeldRows, &last);
      if (done == KeyedFile::Impl::Numbered::done) {
        f.added(last, kHeldRows);
      }
    });
    switch (done) {
      case KeyedFile::Impl::Numbered::done: return true;
      case KeyedFile::Impl::Numbered::failed: return false;
      case KeyedFile::Impl::Numbered::duplicate:
      case KeyedFile::Impl::Numbered::not_done: break;  // one at a time finds which
    }
  }
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (!add_one(records.data() + i * f.layout.record_size, tags[i])) return false;
  }
  return true;
}
