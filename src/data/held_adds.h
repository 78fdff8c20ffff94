#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/keyed_file.h"

/// Many records added to one file inside a batch (an import): add() keeps
/// each record and the kept ones are written many to a statement, which
/// takes about a fifth less time than a statement each.
///
/// add() takes the record in the file's buffer, as KeyedFile::add does;
/// the records kept are added, in the order kept, once there are enough of
/// them for a statement and by write(). A record that a unique key value
/// refuses (KeyedFile::add's error 40, an earlier record kept included) is
/// not added: `refused` is called with the tag it was kept with, the others
/// are added all the same, and the file's error code is 0 again. Outside a
/// batch each record is added at once. While records are kept nothing else
/// may read or write the file; whatever is kept when the guard goes is
/// dropped (write() first to keep it).
class HeldAdds {
 public:
  HeldAdds(KeyedFile& file, std::function<void(long tag)> refused);
  ~HeldAdds();
  HeldAdds(const HeldAdds&) = delete;
  HeldAdds& operator=(const HeldAdds&) = delete;

  /// False after a failure, with the file's error set (a disk failure goes
  /// to the engine's failure handler first, as for any write); what was
  /// kept then is dropped, as is the batch.
  bool add(long tag);
  /// Adds every record kept; false as for add().
  bool write();

 private:
  bool add_one(const char* record, long tag);
  KeyedFile& file_;
  std::function<void(long)> refused_;
  std::string records_;  ///< the records kept, one after another
  std::vector<long> tags_;
};
