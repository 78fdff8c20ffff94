# SQL for the sqlite3 shell that puts records into data files the program has
# created, exactly as the program stores them: each field in its column, texts
# blank-padded to their width, the record number given, and the key columns
# encoded (texts over their width with a-z in capitals, the entry number as
# two big-endian bytes with the sign bit flipped, and after the value of a key
# that allows duplicates the record number in eight big-endian bytes).
# Printable ASCII texts only. Each reads "|"-separated lines on stdin; the
# record numbers run from $1 (default 1), which must be above every record
# number the file has given.
#
#   qv_groups_sql  < DESC|UNIT
#   qv_items_sql   < NUM|DESC|GRP|UNIT|DAT|PDQTY|PDAMT|TDQTY|TDAMT
#   qv_entries_sql < NTRY|DAT|REF|ITMNO|ITMDSC|UNIT|QTY|AMT
#   qv_numbered_items N   # the lines of N items for qv_items_sql

_qv_awk_common='
BEGIN { FS = "|"; for (i = 32; i < 127; i++) ord[sprintf("%c", i)] = i }
function pad(s, w) { return substr(sprintf("%-" w "s", s), 1, w) }
function hex(s,    out, i) { out = ""; for (i = 1; i <= length(s); i++) out = out sprintf("%02X", ord[substr(s, i, 1)]); return out }
function key(s, w) { return hex(toupper(pad(s, w))) }
function q(s) { gsub(/\x27/, "\x27\x27", s); return "\x27" s "\x27" }
function recno(n) { return sprintf("%016X", n) }
'

qv_groups_sql() {
  LC_ALL=C awk -v first="${1:-1}" "$_qv_awk_common"'
  BEGIN { print "BEGIN;" }
  { n = first + NR - 1
    printf "INSERT INTO QVG (record_number, DESC, UNIT, key_QVGRP) VALUES (%d, %s, %s, X\x27%s\x27);\n",
      n, q(pad($1, 20)), q(pad($2, 4)), key($1, 20) }
  END { print "COMMIT;" }'
}

qv_items_sql() {
  LC_ALL=C awk -v first="${1:-1}" "$_qv_awk_common"'
  BEGIN { print "BEGIN;" }
  { n = first + NR - 1
    printf "INSERT INTO QVM (record_number, NUM, GRP, DAT, DESC, UNIT, PDQTY, PDAMT, TDQTY, TDAMT, FUTRL, FUT, key_QVMAST, key_QVMGRP) VALUES (%d, %s, %s, %d, %s, %s, %.17g, %.17g, %.17g, %.17g, 0.0, \x27 \x27, X\x27%s%s\x27, X\x27%s%s\x27);\n",
      n, q(pad($1, 7)), q(pad($3, 20)), $5, q(pad($2, 25)), q(pad($4, 4)), $6, $7, $8, $9,
      key($1, 7), key($2, 25), key($3, 20), recno(n) }
  END { print "COMMIT;" }'
}

qv_entries_sql() {
  LC_ALL=C awk -v first="${1:-1}" "$_qv_awk_common"'
  BEGIN { print "BEGIN;" }
  { n = first + NR - 1
    printf "INSERT INTO QVT (record_number, NTRY, DAT, REF, ITMNO, GPNO, ITMDSC, UNIT, QTY, AMT, FUTRL, FUTS, key_QVTRN, key_QVTRNRF) VALUES (%d, %d, %d, %s, %s, %s, %s, %s, %.17g, %.17g, 0.0, \x27 \x27, X\x27%04X\x27, X\x27%s%s\x27);\n",
      n, $1, $2, q(pad($3, 20)), q(pad($4, 7)), q(pad("", 20)), q(pad($5, 25)), q(pad($6, 4)), $7, $8,
      $1 + 32768, key($3, 20), recno(n) }
  END { print "COMMIT;" }'
}

# Item k of N (from 0): number N<k> in six digits, description "Item <k>",
# group Fuel, unit L, amounts of whole cents.
qv_numbered_items() {
  seq 0 $(($1 - 1)) | awk '{ printf "N%06d|Item %d|Fuel|L|82400|%d|%.2f|%d|%.2f\n", $1, $1, $1 % 97, ($1 % 1000) * 1.25, $1 % 89, ($1 % 777) * 3.5 }'
}

# The files of DIR (made empty by the program) filled with a small day: the
# group Fuel, the items A1 Diesel and B2 Petrol, and one transaction of
# each (entries 1 and 2, references INV-1 and INV-2).
qv_small_day() {
  printf 'Fuel|L\n' | qv_groups_sql | sqlite3 "$1/QVGROUP.DAT"
  qv_items_sql <<'DATA' | sqlite3 "$1/QVMASTER.DAT"
A1|Diesel|Fuel|L|82400|10|15|100|150
B2|Petrol|Fuel|L|82400|1|2|3|4
DATA
  qv_entries_sql <<'DATA' | sqlite3 "$1/QVTRANS.DAT"
1|82510|INV-1|A1|Diesel|L|20|30.5
2|82511|INV-2|B2|Petrol|L|8|200
DATA
}
