#pragma once
/// The files that `export` writes as CSV, as a table: one line a file.

#include <string_view>
#include <vector>

#include "data/records.h"

struct Exportable {
  std::string_view name;       ///< as the command line names it
  const Layout& (*layout)();
  KeyId order;                 ///< the key whose order the records go in
};

const std::vector<Exportable>& exportable_files();
/// The entry of that name; null for none.
const Exportable* exportable(std::string_view name);
