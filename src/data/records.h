#pragma once
/// The five records of the data files and their keys.
///
/// Each record is the buffer layout of its file: texts blank-padded to their
/// width, dates as day numbers (days since 28 December 1800, 0 = no date),
/// reals as double, the entry number as a 16-bit integer. `layout()` describes
/// the fields and keys to the keyed-file engine, which stores one column per
/// field.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/text.h"

enum class FieldType { text, int16, date, real, int32 };

/// One field of a record: its name (the column name), type, place in the
/// buffer and, for texts, width.
struct FieldDesc {
  std::string_view name;
  FieldType type;
  std::size_t offset;
  std::size_t width;  ///< characters of a text field; 0 for numbers
};

/// One key: an ordered list of fields. Text components compare with a-z
/// folded to A-Z and every other character by its code, over the full width.
struct KeyDesc {
  std::string_view name;
  std::vector<std::size_t> fields;  ///< indexes into Layout::fields
  bool duplicates;                  ///< equal values allowed, kept in the order added
  /// Components (indexes into Layout::fields, among `fields`) that sort from
  /// the highest value down.
  std::vector<std::size_t> descending = {};
};

struct Layout {
  std::string_view file_name;  ///< e.g. "QVMASTER.DAT"
  std::string_view prefix;     ///< e.g. "QVM"; also the table name
  std::size_t record_size;     ///< sizeof the record struct
  std::vector<FieldDesc> fields;
  std::vector<KeyDesc> keys;
};

using KeyId = int;  ///< index into Layout::keys

/// A record's number in its file, given by the engine when the record is
/// added and never given again; 0 means none.
using RecordNumber = std::int64_t;

/// Cost item, "QVMASTER.DAT".
struct QVM {
  Text<7> NUM;
  Text<20> GRP;
  Date DAT = 0;
  Text<25> DESC;
  Text<4> UNIT;
  double PDQTY = 0;
  double PDAMT = 0;
  double TDQTY = 0;
  double TDAMT = 0;
  double FUTRL = 0;
  Text<1> FUT;

  static constexpr KeyId QVMAST = 0;  ///< NUM then DESC, unique
  static constexpr KeyId QVMGRP = 1;  ///< GRP, duplicates allowed
  static const Layout& layout();
};

/// Cost transaction, "QVTRANS.DAT".
struct QVT {
  std::int16_t NTRY = 0;
  Date DAT = 0;
  Text<20> REF;
  Text<7> ITMNO;
  Text<20> GPNO;
  Text<25> ITMDSC;
  Text<4> UNIT;
  double QTY = 0;
  double AMT = 0;
  double FUTRL = 0;
  Text<1> FUTS;

  static constexpr KeyId QVTRN = 0;    ///< NTRY, unique
  static constexpr KeyId QVTRNRF = 1;  ///< REF, duplicates allowed
  static const Layout& layout();
};

/// A posted transaction, "QVHIST.DAT": the transaction's fields as they
/// stood when it was posted, and the posting run that posted it: its number
/// (1, 2, ... one for each run that posted anything), date and time.
struct QVH {
  std::int16_t NTRY = 0;
  Date DAT = 0;
  Text<20> REF;
  Text<7> ITMNO;
  Text<20> GPNO;
  Text<25> ITMDSC;
  Text<4> UNIT;
  double QTY = 0;
  double AMT = 0;
  double FUTRL = 0;
  Text<1> FUTS;
  std::int32_t RUN = 0;
  Date PSTDAT = 0;
  std::int32_t PSTTIM = 0;  ///< hhmmss, local time

  static constexpr KeyId QVHRUN = 0;  ///< RUN from the newest, then NTRY; unique
  static constexpr KeyId QVHITM = 1;  ///< ITMNO, ITMDSC, RUN from the newest, then NTRY; unique
  static const Layout& layout();
};

/// A closed period of one cost item, "QVCLOSE.DAT": what the item held for
/// the period when a period reset zeroed it, and that reset's number (1, 2,
/// ... one for each reset that closed anything), date and time.
struct QVC {
  Text<7> NUM;
  Text<25> DESC;
  Text<20> GRP;
  double PDQTY = 0;
  double PDAMT = 0;
  std::int32_t RUN = 0;
  Date RSTDAT = 0;
  std::int32_t RSTTIM = 0;  ///< hhmmss, local time

  static constexpr KeyId QVCITM = 0;  ///< NUM, DESC, RUN from the newest; unique
  static constexpr KeyId QVCRUN = 1;  ///< RUN from the newest, then NUM, DESC; unique
  static const Layout& layout();
};

/// Cost group, "QVGROUP.DAT".
struct QVG {
  Text<20> DESC;
  Text<4> UNIT;

  static constexpr KeyId QVGRP = 0;  ///< DESC, unique
  static const Layout& layout();
};

/// The layout of the data file of that name ("QVGROUP.DAT"); null for a
/// name that is none of the five.
const Layout* layout_named(std::string_view file_name);
