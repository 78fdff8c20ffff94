#pragma once
/// The keyboard seam: key codes of base/keys.h in, one at a time.

/// Where keys come from. Abstract so it can be scripted in tests.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  /// Wait for the next key and take it.
  virtual int read_key() = 0;
  /// The code of the next key already waiting, without taking it; 0 if none.
  virtual int peek_key() = 0;
};
