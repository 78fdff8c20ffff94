#pragma once
/// The snapshots of the data files that the processing runs keep before they
/// change every cost item (`Engine::snapshot`): how many stay, how a
/// snapshot's folder is named, so that the oldest can be told apart, and the
/// mark by which the program knows a folder as a snapshot of its own.

#include <ctime>
#include <string>
#include <string_view>

/// Snapshots kept in the folder: making one more deletes the oldest.
constexpr int kSnapshotsKept = 10;
/// The folder, in the data directory, that the runs keep them in.
constexpr const char* kSnapshotFolder = "snapshots";
/// The mark the program writes into every snapshot it makes, beside the data
/// files: a file of this name holding exactly `kSnapshotMarkText`.
constexpr const char* kSnapshotMark = "QVSNAP.TXT";
constexpr std::string_view kSnapshotMarkText = "Quorvesta snapshot of the data files\n";

/// The name of a snapshot made at `when` (local time): "2026-12-20_101530",
/// and for the nth (n >= 2) made in the same second "2026-12-20_101530-n".
std::string snapshot_name(std::time_t when, int n);

/// Where a folder's name falls among the snapshots' names, oldest first;
/// false for a name that is not a snapshot's: not of that shape, or not a
/// real date and time ("9999-99-99_999999"). Such a folder is never deleted.
struct SnapshotOrder {
  std::string second;  ///< "2026-12-20_101530"
  long n = 1;
  bool operator<(const SnapshotOrder& o) const { return second != o.second ? second < o.second : n < o.n; }
};
bool snapshot_order(const std::string& name, SnapshotOrder* order);

/// What a folder holds, as far as telling a snapshot of ours goes. It is
/// looked at without following a symbolic link, itself or inside it.
enum class SnapshotContents {
  foreign,   ///< not a folder, or something in it that is not ours
  empty,     ///< nothing in it
  marked,    ///< the mark, and regular files named as data files
  unmarked,  ///< no mark; only regular files named as data files, each one
             ///< with the header of a data file of ours
};
/// What the folder `name` of the open folder `dir` (a file descriptor) holds.
SnapshotContents snapshot_contents(int dir, const std::string& name);
