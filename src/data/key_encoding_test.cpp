#include "data/key_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The key columns are compared as SQLite compares BLOBs: byte by byte, as
// unsigned values, the shorter first when one is a prefix of the other.
int blob_order(const std::string& a, const std::string& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::string group(std::string_view desc) {
  QVG g;
  g.DESC = desc;
  return encode_key(QVG::layout(), QVG::layout().keys[QVG::QVGRP], &g);
}

std::string item(std::string_view num, std::string_view desc) {
  QVM m;
  m.NUM = num;
  m.DESC = desc;
  return encode_key(QVM::layout(), QVM::layout().keys[QVM::QVMAST], &m);
}

std::string entry(int ntry) {
  QVT t;
  t.NTRY = static_cast<std::int16_t>(ntry);
  return encode_key(QVT::layout(), QVT::layout().keys[QVT::QVTRN], &t);
}

// The stored key of a transaction's reference, a key with duplicates.
std::string reference(std::string_view ref, RecordNumber n) {
  QVT t;
  t.REF = ref;
  return stored_key(QVT::layout(), QVT::layout().keys[QVT::QVTRNRF], &t, n);
}

std::string reference_last(std::string_view ref) {
  QVT t;
  t.REF = ref;
  const KeyDesc& k = QVT::layout().keys[QVT::QVTRNRF];
  return last_stored_key(k, encode_key(QVT::layout(), k, &t));
}

// A record of a date and a real, the two field types no key of the data
// files uses yet: keyed by the date, then by the real.
struct Dated {
  Date DAT = 0;
  double AMT = 0;
};

const Layout& dated_layout() {
  static const Layout l{"DATED.DAT",
                        "DTD",
                        sizeof(Dated),
                        {{"DAT", FieldType::date, offsetof(Dated, DAT), 0}, {"AMT", FieldType::real, offsetof(Dated, AMT), 0}},
                        {{"DTDKEY", {0, 1}, false}}};
  return l;
}

std::string dated(Date d, double amt) {
  Dated r;
  r.DAT = d;
  r.AMT = amt;
  return encode_key(dated_layout(), dated_layout().keys[0], &r);
}

// Byte order is key order: each case gives two values and how the key orders
// them (-1 first before second, 0 one value, 1 after).
TEST(KeyEncoding, ByteOrderIsKeyOrder) {
  struct Case {
    const char* what;
    std::string first, second;
    int order;
  };
  const Case cases[] = {
      // Texts: a-z folded to A-Z, nothing else folded, blanks count.
      {"a-z folded", group("fuel"), group("FUEL"), 0},
      {"mixed case folded", group("zED"), group("Zed"), 0},
      {"a folded letter sorts as its capital", group("b"), group("C"), -1},
      {"z sorts before [ (Z is 0x5A)", group("z"), group("["), -1},
      {"a blank sorts before a letter", group(" a"), group("a"), -1},
      {"the blank after a shorter text counts", group("A"), group("A1"), -1},
      {"code page 437 letters are not folded", group("\x84" "tsch"), group("\x8e" "tsch"), -1},
      {"a high byte sorts after ASCII", group("Zed"), group("\x84" "tsch"), -1},
      // Full width: a text part is compared over its whole width, so the next
      // part only counts when the first ones are equal.
      {"number first, over its 7 places", item("A1", "Zz"), item("A12", "Aa"), -1},
      {"description when the numbers are equal", item("A1", "diesel"), item("a1", "Petrol"), -1},
      {"both parts folded", item("a1", "diesel"), item("A1", "DIESEL"), 0},
      // The entry number: big-endian with the sign bit flipped.
      {"-32768 first", entry(-32768), entry(-1), -1},
      {"-1 before 0", entry(-1), entry(0), -1},
      {"0 before 1", entry(0), entry(1), -1},
      {"255 before 256 (big-endian)", entry(255), entry(256), -1},
      {"32767 last", entry(1), entry(32767), -1},
      // A key with duplicates: the record number after the value.
      {"equal values in the order added", reference("INV 7", 1), reference("INV 7", 2), -1},
      {"record numbers big-endian", reference("INV 7", 2), reference("INV 7", 300), -1},
      {"the value before the record number", reference("INV 7", std::int64_t{1} << 40), reference("INV 8", 1), -1},
      {"folded values still ordered by number", reference("inv 7", 5), reference("INV 7", 4), 1},
      {"a value's last key after all its records", reference("INV 7", std::int64_t{1} << 62), reference_last("INV 7"), -1},
      {"and before the next value's", reference_last("INV 7"), reference("INV 8", 1), -1},
      // Dates with the sign bit flipped; reals with -0 as +0.
      {"date 0 before day 1", dated(0, 0), dated(1, 0), -1},
      {"day -1 before day 0", dated(-1, 0), dated(0, 0), -1},
      {"dates big-endian", dated(255, 0), dated(82537, 0), -1},
      {"a negative real first", dated(5, -2.5), dated(5, -0.5), -1},
      {"-0 is +0", dated(5, -0.0), dated(5, 0.0), 0},
      {"a negative before zero", dated(5, -0.5), dated(5, 0), -1},
      {"reals in size", dated(5, 0.25), dated(5, 1e300), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blob_order(c.first, c.second), c.order) << c.what;
    EXPECT_EQ(blob_order(c.second, c.first), -c.order) << c.what;
  }
}

// Every value of a key has one length, so the record number appended to a
// key with duplicates never meets another value's bytes.
TEST(KeyEncoding, EveryValueOfAKeyHasOneLength) {
  struct Case {
    const char* what;
    std::vector<std::string> values;
    std::size_t length;
  };
  const Case cases[] = {
      {"QVG:QVGRP, 20 characters", {group(""), group("a"), group(std::string(30, 'x'))}, 20},
      {"QVM:QVMAST, 7 + 25 characters", {item("", ""), item("A1", "Diesel"), item("ABCDEFGHIJ", "")}, 32},
      {"QVT:QVTRN, a 16-bit number", {entry(-32768), entry(0), entry(32767)}, 2},
      {"QVT:QVTRNRF stored, 20 characters and the record number",
       {reference("", 1), reference("INV 7", std::int64_t{1} << 40), reference_last("INV 7")},
       28},
  };
  for (const Case& c : cases) {
    for (const std::string& v : c.values) EXPECT_EQ(v.size(), c.length) << c.what;
  }
}

TEST(KeyEncoding, AUniqueKeyStoresItsValueAlone) {
  QVG g;
  g.DESC = "Fuel";
  const KeyDesc& k = QVG::layout().keys[QVG::QVGRP];
  EXPECT_EQ(stored_key(QVG::layout(), k, &g, 42), group("Fuel"));
  EXPECT_EQ(last_stored_key(k, group("Fuel")), group("Fuel"));
}

}  // namespace
