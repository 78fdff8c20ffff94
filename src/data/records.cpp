/*
 * Builds, for each of the five record structs, the table that tells other code where its fields
 * lie in memory and which fields make up its keys. Small templates turn a pointer to member into a
 * field description, so offsets and widths follow the struct declarations. Each layout() builds
 * its table on the first call and returns the same object afterwards, so a layout can be
 * recognised by its address, as Engine::restore does. Field order is shared knowledge: the row
 * codec matches columns to fields by position, and the keys name fields by index.
 */
#include "data/records.h"

#include <type_traits>

namespace {

template <class R, class M>
FieldDesc text_field(std::string_view name, M R::*member) {
  // A default-constructed record exists only to be measured: the distance in bytes from its start
  // to the member is the offset, alignment padding included. R must therefore be
  // default-constructible.
  R r;
  auto offset = reinterpret_cast<const char*>(&(r.*member)) - reinterpret_cast<const char*>(&r);
  return {name, FieldType::text, static_cast<std::size_t>(offset), M::size()};
}

template <class R, class M>
FieldDesc number_field(std::string_view name, M R::*member) {
  R r;
  auto offset = reinterpret_cast<const char*>(&(r.*member)) - reinterpret_cast<const char*>(&r);
  // The type is chosen from the member's C++ type, and whatever is neither double nor int16_t
  // counts as a date. A plain int32_t would end up there too, so such members go through
  // whole_field.
  FieldType type = std::is_same_v<M, double>         ? FieldType::real
                   : std::is_same_v<M, std::int16_t> ? FieldType::int16
                                                     : FieldType::date;
  return {name, type, static_cast<std::size_t>(offset), 0};
}

// Describes an int32_t that is a count or a time, not a day number. Offset and zero width come
// from number_field; only the type it chose, date, is replaced.
template <class R>
FieldDesc whole_field(std::string_view name, std::int32_t R::*member) {
  FieldDesc f = number_field(name, member);
  f.type = FieldType::int32;
  return f;
}

}  // namespace

const Layout& QVM::layout() {
  // The numbers beside the fields are the indexes the keys use: {0, 3} is NUM then DESC. A field
  // inserted in the middle shifts those after it, and the keys must be renumbered. The keys stand
  // in the order of the KeyId constants, QVMAST at 0 and QVMGRP at 1.
  static const Layout l{"QVMASTER.DAT",
                        "QVM",
                        sizeof(QVM),
                        {
                            text_field("NUM", &QVM::NUM),        // 0
                            text_field("GRP", &QVM::GRP),        // 1
                            number_field("DAT", &QVM::DAT),      // 2
                            text_field("DESC", &QVM::DESC),      // 3
                            text_field("UNIT", &QVM::UNIT),      // 4
                            number_field("PDQTY", &QVM::PDQTY),  // 5
                            number_field("PDAMT", &QVM::PDAMT),  // 6
                            number_field("TDQTY", &QVM::TDQTY),  // 7
                            number_field("TDAMT", &QVM::TDAMT),  // 8
                            number_field("FUTRL", &QVM::FUTRL),  // 9
                            text_field("FUT", &QVM::FUT),        // 10
                        },
                        {
                            {"QVMAST", {0, 3}, false},
                            {"QVMGRP", {1}, true},
                        }};
  return l;
}

const Layout& QVT::layout() {
  // QVTRNRF allows duplicates because its flag is true, so several transactions can share one REF,
  // while NTRY alone identifies a record in QVTRN.
  static const Layout l{"QVTRANS.DAT",
                        "QVT",
                        sizeof(QVT),
                        {
                            number_field("NTRY", &QVT::NTRY),    // 0
                            number_field("DAT", &QVT::DAT),      // 1
                            text_field("REF", &QVT::REF),        // 2
                            text_field("ITMNO", &QVT::ITMNO),    // 3
                            text_field("GPNO", &QVT::GPNO),      // 4
                            text_field("ITMDSC", &QVT::ITMDSC),  // 5
                            text_field("UNIT", &QVT::UNIT),      // 6
                            number_field("QTY", &QVT::QTY),      // 7
                            number_field("AMT", &QVT::AMT),      // 8
                            number_field("FUTRL", &QVT::FUTRL),  // 9
                            text_field("FUTS", &QVT::FUTS),      // 10
                        },
                        {
                            {"QVTRN", {0}, false},
                            {"QVTRNRF", {2}, true},
                        }};
  return l;
}

const Layout& QVG::layout() {
  static const Layout l{"QVGROUP.DAT",
                        "QVG",
                        sizeof(QVG),
                        {
                            text_field("DESC", &QVG::DESC),  // 0
                            text_field("UNIT", &QVG::UNIT),  // 1
                        },
                        {
                            {"QVGRP", {0}, false},
                        }};
  return l;
}

const Layout& QVH::layout() {
  // Fields 0 to 10 repeat those of QVT in the same order. The last list of a key holds field
  // indexes, not positions within the key: in QVHITM, 11 means RUN, its third component. With runs
  // 1 and 2 of one item, run 2 comes first, and NTRY rises within each run.
  static const Layout l{"QVHIST.DAT",
                        "QVH",
                        sizeof(QVH),
                        {
                            number_field("NTRY", &QVH::NTRY),      // 0
                            number_field("DAT", &QVH::DAT),        // 1
                            text_field("REF", &QVH::REF),          // 2
                            text_field("ITMNO", &QVH::ITMNO),      // 3
                            text_field("GPNO", &QVH::GPNO),        // 4
                            text_field("ITMDSC", &QVH::ITMDSC),    // 5
                            text_field("UNIT", &QVH::UNIT),        // 6
                            number_field("QTY", &QVH::QTY),        // 7
                            number_field("AMT", &QVH::AMT),        // 8
                            number_field("FUTRL", &QVH::FUTRL),    // 9
                            text_field("FUTS", &QVH::FUTS),        // 10
                            whole_field("RUN", &QVH::RUN),         // 11
                            number_field("PSTDAT", &QVH::PSTDAT),  // 12
                            whole_field("PSTTIM", &QVH::PSTTIM),   // 13
                        },
                        {
                            {"QVHRUN", {11, 0}, false, {11}},
                            {"QVHITM", {3, 5, 11, 0}, false, {11}},
                        }};
  return l;
}

const Layout& QVC::layout() {
  // Both keys hold the same three fields in a different order: QVCITM keeps the closings of one
  // item together, resets 3, 2, 1 in that order, while QVCRUN keeps together the items closed by
  // one reset.
  static const Layout l{"QVCLOSE.DAT",
                        "QVC",
                        sizeof(QVC),
                        {
                            text_field("NUM", &QVC::NUM),          // 0
                            text_field("DESC", &QVC::DESC),        // 1
                            text_field("GRP", &QVC::GRP),          // 2
                            number_field("PDQTY", &QVC::PDQTY),    // 3
                            number_field("PDAMT", &QVC::PDAMT),    // 4
                            whole_field("RUN", &QVC::RUN),         // 5
                            number_field("RSTDAT", &QVC::RSTDAT),  // 6
                            whole_field("RSTTIM", &QVC::RSTTIM),   // 7
                        },
                        {
                            {"QVCITM", {0, 1, 5}, false, {5}},
                            {"QVCRUN", {5, 0, 1}, false, {5}},
                        }};
  return l;
}

// Compares the whole name exactly, case included: "QVGROUP.DAT" is found, "qvgroup.dat" or a name
// with a folder before it is not. Callers use the null result to tell foreign files from data
// files, so a record left out of this list would have its file refused by restore and its snapshot
// folders taken as foreign.
const Layout* layout_named(std::string_view file_name) {
  for (const Layout* l : {&QVM::layout(), &QVT::layout(), &QVG::layout(), &QVH::layout(), &QVC::layout()}) {
    if (file_name == l->file_name) return l;
  }
  return nullptr;
}
