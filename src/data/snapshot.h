#pragma once
/// The snapshots of the data files that the processing runs keep before they
/// change every cost item (`Engine::snapshot`): how many stay, and how a
/// snapshot's folder is named, so that the oldest can be told apart.

#include <ctime>
#include <string>

/// Snapshots kept in the folder: making one more deletes the oldest.
constexpr int kSnapshotsKept = 10;
/// The folder, in the data directory, that the runs keep them in.
constexpr const char* kSnapshotFolder = "snapshots";

/// The name of a snapshot made at `when` (local time): "2026-12-20_101530",
/// and for the nth (n >= 2) made in the same second "2026-12-20_101530-n".
std::string snapshot_name(std::time_t when, int n);

/// Where a folder's name falls among the snapshots' names, oldest first;
/// false for a name that is not a snapshot's (it is never deleted).
struct SnapshotOrder {
  std::string second;  ///< "2026-12-20_101530"
  long n = 1;
  bool operator<(const SnapshotOrder& o) const { return second != o.second ? second < o.second : n < o.n; }
};
bool snapshot_order(const std::string& name, SnapshotOrder* order);

