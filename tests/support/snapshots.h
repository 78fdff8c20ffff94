#pragma once
/// The snapshots a folder holds: the names of its folders that are named as
/// snapshots are (anything else there, such as one still being built, is
/// not one), oldest first.

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "data/snapshot.h"

inline std::vector<std::string> snapshots_in(const std::string& folder) {
  std::vector<std::pair<SnapshotOrder, std::string>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    SnapshotOrder order;
    if (snapshot_order(name, &order) && entry.is_directory()) found.emplace_back(order, name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& f : found) names.push_back(std::move(f.second));
  return names;
}
