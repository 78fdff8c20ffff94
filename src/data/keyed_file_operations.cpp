// The operations of a keyed file as its callers see them (keyed_file.h):
// each hands on to the file's implementation (keyed_file.cpp for positioning
// and reads, keyed_file_write.cpp for writes, keyed_file_open.cpp for
// opening), beside the saved positions that only this face of the file
// hands out and takes back.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/keyed_file.h"
#include "data/keyed_file_impl.h"
#include "data/row_codec.h"

KeyedFile::KeyedFile(Engine& engine, const Layout& layout, void* buffer)
    : impl_(std::make_unique<Impl>(engine, layout, buffer)) {}

KeyedFile::~KeyedFile() { impl_->close(); }

const Layout& KeyedFile::layout() const { return impl_->layout; }
std::string_view KeyedFile::name() const { return impl_->layout.file_name; }

void KeyedFile::open() { impl_->open(); }
void KeyedFile::create() { impl_->create(); }

void KeyedFile::set(KeyId key) {
  if (impl_->not_open()) return;
  impl_->cursor.stop();
  if (key >= 0 && static_cast<std::size_t>(key) < impl_->layout.keys.size()) impl_->order = key;
  impl_->pos = Impl::Pos::start;
  impl_->bound.clear();
  impl_->bound_pending = false;
  impl_->ok();
}

KeyedFile::Position KeyedFile::position() const {
  impl_->settle_bound();
  Position p;
  p.file_ = impl_->identity;
  p.order_ = impl_->order;
  p.pos_ = static_cast<int>(impl_->pos);
  p.bound_ = impl_->bound;
  p.ptr_ = impl_->ptr;
  p.ptr_in_batch_ = impl_->ptr_in_batch;
  p.rollbacks_ = impl_->ptr_rollbacks;
  return p;
}

void KeyedFile::restore(const Position& p) {
  Impl& f = *impl_;
  if (f.not_open()) return;
  // Another file's position brings a key and a record number that mean
  // nothing here; a record number from a batch rolled back since may have
  // been given to another record.
  if (p.file_.lock() != f.identity) {
    f.set_error(file_error::bad_position, f.file_name() + ": made by another file");
    return;
  }
  if (p.ptr_in_batch_ && p.rollbacks_ != f.engine.impl_->rollbacks) {
    f.set_error(file_error::bad_position, f.file_name() + ": a batch was rolled back since");
    return;
  }
  f.cursor.stop();
  f.order = p.order_;
  f.pos = static_cast<Impl::Pos>(p.pos_);
  f.bound = p.bound_;
  f.bound_pending = false;
  f.ptr = p.ptr_;
  f.ptr_in_batch = p.ptr_in_batch_;
  f.ptr_rollbacks = p.rollbacks_;
  f.ok();
}

void KeyedFile::set_at(KeyId key) {
  if (impl_->not_open()) return;
  impl_->cursor.stop();
  if (key >= 0 && static_cast<std::size_t>(key) < impl_->layout.keys.size()) impl_->order = key;
  impl_->bound = impl_->key_value(impl_->layout.keys[impl_->order]);
  impl_->bound_pending = false;
  impl_->pos = Impl::Pos::between;
  impl_->ok();
}

// Every operation that reaches SQLite may find a file in use; each leaves
// the file as it found it when it does, so it can be run again whole.
void KeyedFile::next() {
  impl_->retrying([this] { impl_->read_step(true); });
}
void KeyedFile::previous() {
  impl_->retrying([this] { impl_->read_step(false); });
}
bool KeyedFile::read_only(const std::vector<const void*>& fields) { return impl_->read_only(fields); }
void KeyedFile::read_all() {
  // A whole read again changes nothing of what the last read told.
  const int err = impl_->err;
  const std::string text = impl_->err_text;
  impl_->retrying([this] { impl_->read_all(); });
  if (!impl_->partly_read) {
    impl_->err = err;
    impl_->err_text = text;
  }
}
int KeyedFile::skip(int n) {
  int moved = 0;
  impl_->retrying([this, n, &moved] { moved = impl_->skip(n); });
  return moved;
}
bool KeyedFile::in_front() const { return impl_->is_open && impl_->pos == Impl::Pos::front; }
void KeyedFile::limit(KeyId key, std::size_t components) {
  if (impl_->not_open()) return;
  impl_->limit(key, components);
  impl_->ok();
}
std::int64_t KeyedFile::records_up_to(std::int64_t most) {
  std::int64_t n = 0;
  impl_->retrying([this, most, &n] { n = impl_->records_up_to(most); });
  return n;
}
bool KeyedFile::eof() {
  bool at = true;
  impl_->retrying([this, &at] { at = impl_->at_end(); });
  return at;
}
bool KeyedFile::bof() {
  bool at = true;
  impl_->retrying([this, &at] { at = impl_->at_beginning(); });
  return at;
}

void KeyedFile::get(KeyId key) {
  impl_->retrying([this, key] { impl_->get_by_key(key); });
}
void KeyedFile::get(KeyId key, const std::string& value) {
  impl_->retrying([this, key, &value] { impl_->get_by_key(key, &value); });
}
void KeyedFile::get(RecordNumber n) {
  impl_->retrying([this, n] { impl_->get_by_number(n); });
}
RecordNumber KeyedFile::pointer() const { return impl_->ptr; }
std::int64_t KeyedFile::records() const { return impl_->is_open ? impl_->count : 0; }

void KeyedFile::add() {
  impl_->retrying([this] { impl_->add(); });
}
void KeyedFile::put() {
  impl_->retrying([this] { impl_->put(); });
}
void KeyedFile::erase() {
  impl_->retrying([this] { impl_->erase(); });
}
void KeyedFile::clear() { clear_fields(impl_->layout, impl_->buf); }
std::string KeyedFile::buffer_bytes() const {
  return std::string(static_cast<const char*>(impl_->buf), impl_->layout.record_size);
}
void KeyedFile::set_buffer_bytes(std::string_view bytes) {
  std::memcpy(impl_->buf, bytes.data(), std::min(bytes.size(), impl_->layout.record_size));
}
void KeyedFile::zero_each(std::initializer_list<const double*> fields) { impl_->zero_each(fields); }
void KeyedFile::add_each_from(const KeyedFile& from, const Selection& which) { impl_->add_each_from(from, which); }
void KeyedFile::erase_each(const Selection& which) { impl_->erase_each(which); }
std::string KeyedFile::key_value(KeyId key) const {
  if (key < 0 || static_cast<std::size_t>(key) >= impl_->layout.keys.size()) return {};
  return impl_->key_value(impl_->layout.keys[key]);
}

int KeyedFile::error_code() const { return impl_->err; }
std::string_view KeyedFile::error() const { return impl_->err_text; }
