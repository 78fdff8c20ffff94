#!/usr/bin/env bash
# Posting and the period reset through the menus of the real binary, checked
# in the files with the sqlite3 shell, and the cost reports printed after
# posting and after the reset compared with the expected pages. The data go
# into the files with the sqlite3 shell, as the program stores them.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/records_sql.sh"
bin=$1
here=$(dirname "$0")

items() {
  sqlite3 "$E2E_DIR/QVMASTER.DAT" "SELECT rtrim(NUM) || '|' || rtrim(DESC) || '|' || DAT || '|' || PDQTY || '|' ||
    PDAMT || '|' || TDQTY || '|' || TDAMT FROM QVM ORDER BY key_QVMAST"
}
journal() { sqlite3 "$E2E_DIR/QVTRANS.DAT" "SELECT NTRY FROM QVT ORDER BY key_QVTRN" | tr '\n' ' '; }
expect_items() { [ "$(items)" = "$(printf '%s\n' "$@")" ] || e2e_fail "$step: items are
$(items)"; }
expect_journal() { [ "$(journal)" = "$1" ] || e2e_fail "$step: the journal holds $(journal)"; }
reports() {
  e2e_keys r Enter
  e2e_wait "REPORTS"
}

# The first start creates the files; the data go in while it is not running.
step="first start"
e2e_start "$bin"
e2e_past_title
e2e_quit
qv_groups_sql <<'DATA' | sqlite3 "$E2E_DIR/QVGROUP.DAT"
Fuel|L
Labour|HR
DATA
qv_items_sql <<'DATA' | sqlite3 "$E2E_DIR/QVMASTER.DAT"
A1|Diesel|Fuel|L|82400|10|15|100|150
A1|Petrol|Fuel|L|82400|0|0|20|40
B2|Fitter|Labour|HR|82300|4|100|40|1000
C3|Welder|Labour|HR|82300|0|0|0|0
DATA
# Entry 3 names no item, entry 5 an old description; entry 4 is typed in
# other capitals and dated before entry 1.
qv_entries_sql <<'DATA' | sqlite3 "$E2E_DIR/QVTRANS.DAT"
1|82510|INV-1|A1|Diesel|L|20|30.5
2|82511|INV-2|B2|Fitter|HR|8|200
3|82512|INV-3|X9|Gone|EA|1|1
4|82505|INV-4|a1|diesel|L|-5|-7.25
5|82513|INV-5|C3|Welder old|HR|2|50
DATA

step="posting"
e2e_start "$bin"
e2e_past_title
e2e_post
expect_items "A1|Diesel|82505|25.0|38.25|115.0|173.25" "A1|Petrol|82400|0.0|0.0|20.0|40.0" \
  "B2|Fitter|82511|12.0|300.0|48.0|1200.0" "C3|Welder|82300|0.0|0.0|0.0|0.0"
expect_journal "3 5 "

# The reports menu comes back with its first item lit after each report.
step="the cost reports"
reports
e2e_keys Enter
e2e_keys g Enter
e2e_keys s Enter
e2e_wait "SINGLE GROUP REPORT"
e2e_type "labour"
e2e_keys Enter
e2e_wait_gone "SINGLE GROUP REPORT"
e2e_keys Escape
e2e_wait_gone "REPORTS"

step="the reset cancelled with Esc"
e2e_keys End Up Enter
e2e_wait "*** PERIOD RESET ***"
e2e_wait "Press Enter to continue or ESC to cancel"
e2e_keys x Escape Escape
e2e_wait_gone "*** PERIOD RESET ***"
expect_items "A1|Diesel|82505|25.0|38.25|115.0|173.25" "A1|Petrol|82400|0.0|0.0|20.0|40.0" \
  "B2|Fitter|82511|12.0|300.0|48.0|1200.0" "C3|Welder|82300|0.0|0.0|0.0|0.0"

step="the reset"
e2e_keys End Up Enter
e2e_wait "*** PERIOD RESET ***"
e2e_keys y Enter
# The stand-by window covers the confirmation's title while the reset (and
# its snapshot first) runs.
e2e_wait_gone "*** PERIOD RESET ***"
e2e_wait_gone "PERIOD AMOUNTS BEING RESET"
expect_items "A1|Diesel|82505|0.0|0.0|115.0|173.25" "A1|Petrol|82400|0.0|0.0|20.0|40.0" \
  "B2|Fitter|82511|0.0|0.0|48.0|1200.0" "C3|Welder|82300|0.0|0.0|0.0|0.0"
expect_journal "3 5 "
reports
e2e_keys Enter Escape
e2e_wait_gone "REPORTS"
e2e_quit

# The item entry 3 names is added: the next posting takes it into the new
# period; entry 5 still finds no item.
step="a second posting"
printf 'X9|Gone|Fuel|EA|82000|0|0|7|70\n' | qv_items_sql 5 | sqlite3 "$E2E_DIR/QVMASTER.DAT"
e2e_start "$bin"
e2e_past_title
e2e_post
expect_items "A1|Diesel|82505|0.0|0.0|115.0|173.25" "A1|Petrol|82400|0.0|0.0|20.0|40.0" \
  "B2|Fitter|82511|0.0|0.0|48.0|1200.0" "C3|Welder|82300|0.0|0.0|0.0|0.0" "X9|Gone|82512|1.0|1.0|8.0|71.0"
expect_journal "5 "
e2e_quit
for f in QVMASTER.DAT QVTRANS.DAT QVGROUP.DAT; do
  [ "$(sqlite3 "$E2E_DIR/$f" 'PRAGMA integrity_check')" = ok ] || e2e_fail "$f is damaged"
done

# The pages printed: the item, group and single group reports after posting,
# then the item report after the reset.
today=$(date +%m/%d/%y | sed 's/^0/ /')
printed=$(sed 's/\r/<CR>/g' "$E2E_DIR/QVPRINT.TXT")
expected=$(sed "s|@TODAY@|$today|g" "$here/posting_pages.txt")
if [ "$printed" != "$expected" ]; then
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$printed") >&2
  e2e_fail "the printed pages differ from posting_pages.txt"
fi
echo "posting: ok"
