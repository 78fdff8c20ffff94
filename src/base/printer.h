#pragma once
/// The printer: where a report run's bytes go. Abstract so tests capture the
/// stream and can make it fail.

#include <string>
#include <string_view>

class Printer {
 public:
  virtual ~Printer() = default;
  /// A report run starts. False with `error` set when the printer cannot be
  /// reached.
  virtual bool begin(std::string* error) = 0;
  /// Bytes of the run, as the report gives them (code page 437).
  virtual bool write(std::string_view bytes, std::string* error) = 0;
  /// The run is over: everything written reaches the printer.
  virtual bool end(std::string* error) = 0;
};
