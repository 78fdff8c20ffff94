#pragma once
/// The key fuzzer's keyboard: random keys from a seeded generator until a
/// time limit, drawn so that they reach every screen (the keys that move
/// through menus and tables and choose, the keys that edit and leave,
/// letters and digits to type, now and then any key the real keyboard
/// can send, and what the mouse does: clicks anywhere and the wheel). When the time is up, the next wait for a key throws
/// `KeysRanOut`: the program ends there as it ends from the stop box,
/// unwinding every window, batch and file on the way.
///
/// The same seed gives the same keys, so a fault found after key n comes
/// back with the seed whenever a run gets that far.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

#include "base/keyboard.h"

/// Thrown from `read_key` once the time is up.
struct KeysRanOut {};

class RandomKeyboard : public Keyboard {
 public:
  RandomKeyboard(std::uint64_t seed, std::chrono::steady_clock::duration limit);

  int read_key() override;
  /// Sometimes the key that read_key gives next, sometimes 0 (none has
  /// come yet), so that both the paths with keys waiting and those without
  /// are taken.
  int peek_key() override;

  /// Keys given so far (read by a watchdog on another thread).
  std::uint64_t keys() const { return keys_.load(); }
  /// A number from the keyboard's own stream, for the fuzzer's other
  /// choices: 0 to n - 1.
  int draw(int n);

 private:
  int next_key();

  std::mt19937_64 rng_;
  std::chrono::steady_clock::time_point deadline_;
  int waiting_ = 0;  ///< a key peeked at and not yet read
  std::atomic<std::uint64_t> keys_{0};
};
