#pragma once
/// A thread of its own for laying out a report's bands and writing them to
/// the printer, so that the report reads its next records meanwhile.
///
/// A report of a million items is hundreds of megabytes: laying them out
/// and putting them into a file's pages, or through a pipe to a device,
/// costs about as much as reading the records. On this thread that cost
/// runs beside the report instead of after each of its pages.
///
/// One job is out at a time, so the printer gets everything in order and is
/// only ever called from one thread at a time. Whoever sends a job leaves
/// what it works on alone until `wait` has returned. Every answer to a
/// fault (the prompt, a retry) is the caller's, on its own thread; this
/// thread only lays out and writes.
///
/// The thread takes no signal: they all go to the program's own thread,
/// whose handlers give the terminal back.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class PrinterThread {
 public:
  /// A job: true when it is done, else false with the printer's reason.
  using Job = std::function<bool(std::string* error)>;

  PrinterThread();
  /// Waits for the job that is out, then ends the thread.
  ~PrinterThread();
  PrinterThread(const PrinterThread&) = delete;
  PrinterThread& operator=(const PrinterThread&) = delete;

  /// Runs `job` on the thread; none may be out.
  void send(Job job);
  /// A job is out and has not been waited for.
  bool out() const { return out_; }
  /// The job that is out has ended: `wait` will not wait.
  bool done();
  /// Waits for the job that is out: what it returned, its reason in
  /// `error`. True when none is out.
  bool wait(std::string* error);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  Job job_;
  bool out_ = false;       ///< only the caller's thread uses it
  bool pending_ = false;   ///< a job waits for the thread or runs on it
  bool finished_ = false;  ///< the job has ended
  bool done_ = false;      ///< what it returned
  std::string error_;
  bool stop_ = false;
  std::thread thread_;
};
