#pragma once
/// Ending the program from inside a procedure.
///
/// The stop box, the halt box and a refused data file end the program from
/// deep inside the procedures that met them. They throw `ProgramEnd`, which
/// only the program's entry catches: unwinding closes every window and file on
/// the way, and the entry restores the terminal, prints `message` (when not
/// empty) and exits with `status`. Nothing else in the program throws.

#include <string>

struct ProgramEnd {
  int status = 0;
  std::string message;
};
