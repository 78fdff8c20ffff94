#pragma once
/// A thread of its own for the printer's writes, so that a report reads and
/// lays out its next block while the printer takes the last one.
///
/// A report of a million items is hundreds of megabytes: putting them into a
/// file's pages, or through a pipe to a device, costs about as much as
/// reading the records. With the writes on this thread, that cost runs
/// beside the report instead of after each of its blocks.
///
/// One block is out at a time, so the printer gets the blocks in order and
/// is only ever called from one thread at a time. Whoever sends a block
/// leaves it alone until `wait` has returned: the thread writes it where it
/// stands. Every answer to a fault (the prompt, a retry) is the caller's,
/// on its own thread; this thread only writes.
///
/// The thread takes no signal: they all go to the program's own thread,
/// whose handlers give the terminal back.

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class Printer;

class PrinterThread {
 public:
  explicit PrinterThread(Printer& printer);
  /// Waits for the block that is out, then ends the thread.
  ~PrinterThread();
  PrinterThread(const PrinterThread&) = delete;
  PrinterThread& operator=(const PrinterThread&) = delete;

  /// Hands `block` to the printer on the thread; none may be out.
  void send(std::string_view block);
  /// A block is out and has not been waited for.
  bool out() const { return out_; }
  /// The block that is out has been written or has failed: `wait` will not
  /// wait.
  bool done();
  /// Waits for the block that is out: true when the printer took it, else
  /// false with the printer's reason in `error`. True when none is out.
  bool wait(std::string* error);

 private:
  void run();

  Printer& printer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string_view block_;
  bool out_ = false;      ///< only the caller's thread uses it
  bool pending_ = false;  ///< a block waits for the thread
  bool finished_ = false;  ///< the thread has written it
  bool taken_ = false;
  std::string error_;
  bool stop_ = false;
  std::thread thread_;
};
