#include "report_run/printer_thread.h"

#include <signal.h>

PrinterThread::PrinterThread() {
  // The thread starts with every signal blocked, so that none is ever
  // handled on it; the program's own thread keeps its mask.
  sigset_t all, kept;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &kept);
  thread_ = std::thread([this] { run(); });
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

PrinterThread::~PrinterThread() {
  {
    std::unique_lock lock(mutex_);
    // A job that is out runs to its end (a printer that stops is given up
    // after its stall).
    changed_.wait(lock, [this] { return !pending_; });
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PrinterThread::send(Job job) {
  {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    pending_ = true;
    finished_ = false;
  }
  out_ = true;
  changed_.notify_all();
}

bool PrinterThread::done() {
  std::lock_guard lock(mutex_);
  return finished_;
}

bool PrinterThread::wait(std::string* error) {
  if (!out_) return true;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return finished_; });
  out_ = false;
  if (!done_) *error = std::move(error_);
  error_.clear();
  return done_;
}

void PrinterThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stop_; });
    if (stop_) return;
    Job job = std::move(job_);
    std::string error;
    lock.unlock();
    const bool done = job(&error);
    lock.lock();
    done_ = done;
    error_ = std::move(error);
    pending_ = false;
    finished_ = true;
    changed_.notify_all();
  }
}
