#!/usr/bin/env bash
# A typical day from a spreadsheet: the groups, the items and the day's
# transactions imported from CSV (a byte order mark, CRLF, a quoted comma)
# with --data, refused while the program runs there; the journal posted in
# the full-screen program started on that directory from elsewhere; and the
# cost report by item taken as CSV from the command line beside it,
# checked against the report the program printed.
source "$(dirname "$0")/lib.sh"
bin=$(readlink -f "$1")
data="$E2E_DIR/costs" here="$E2E_DIR/here"
mkdir -p "$data" "$here"
qv() { "$bin" --data "$data" "$@" < /dev/null; }

printf '\xEF\xBB\xBFDESC,UNIT\r\nFuel,L\r\n"Labour, skilled",HR\r\n' > "$E2E_DIR/groups.csv"
printf 'NUM,DESC,GRP\r\nd1,Diesel,fuel\r\np2,Petrol,Fuel\r\nw3,Welding,"labour, skilled"\r\n' > "$E2E_DIR/items.csv"
printf 'DAT,REF,ITMNO,ITMDSC,QTY,AMT\r\n2026-12-01,"INV-1, yard",D1,Diesel,40,52.5\r\n2026-12-01,INV-1,P2,Petrol,10,15.2\r\n12/01/26,INV-2,W3,Welding,8,360\r\n2026-12-02,INV-3,D1,Diesel,-2,-2.5\r\n' \
  > "$E2E_DIR/transactions.csv"
for file in groups items transactions; do
  qv import "$file" "$E2E_DIR/$file.csv" 2> "$E2E_DIR/err" || e2e_fail "import $file: $(cat "$E2E_DIR/err")"
done
grep -qF "4 rows imported into transactions" "$E2E_DIR/err" || e2e_fail "import said: $(cat "$E2E_DIR/err")"
[ ! -e "$here/QVGROUP.DAT" ] && [ -e "$data/QVGROUP.DAT" ] || e2e_fail "--data: the files are not in $data"

# The program, started elsewhere on the data of $data.
e2e_tmux new-session -d -s qv -x 80 -y 25 -c "$here" \
  "env TERM=tmux-256color '$bin' --data '$data'; echo \$? > '$E2E_STATUS_FILE'" || e2e_fail "tmux did not start"
e2e_past_title

# Beside it: an import is refused and changes nothing, an export reads.
printf 'DESC,UNIT\nWater,M3\n' > "$E2E_DIR/more.csv"
qv import groups "$E2E_DIR/more.csv" 2> "$E2E_DIR/err"; status=$?
[ "$status" = 2 ] || e2e_fail "import beside the program: status $status"
grep -qF "in use" "$E2E_DIR/err" || e2e_fail "import beside the program said: $(cat "$E2E_DIR/err")"
qv export groups > "$E2E_DIR/groups.out" || e2e_fail "export beside the program"
[ "$(wc -l < "$E2E_DIR/groups.out")" = 3 ] || e2e_fail "export beside the program: $(cat "$E2E_DIR/groups.out")"

# "Post Transactions", then "Item Costs", then Quit.
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys p Enter Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys Enter Escape
e2e_wait_gone "REPORTS"
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
[ -s "$here/QVPRINT.TXT" ] || e2e_fail "no report printed in the current directory"
[ "$(qv export transactions | wc -l)" = 1 ] || e2e_fail "the journal is not empty after posting"

# The same report from the command line: the printed bytes, and as CSV.
qv report item-costs --output "$E2E_DIR/costs.txt" || e2e_fail "report item-costs"
cmp -s "$E2E_DIR/costs.txt" "$here/QVPRINT.TXT" || e2e_fail "the report's text is not what the program printed"
qv report item-costs --format csv > "$E2E_DIR/costs.csv" || e2e_fail "report item-costs --format csv"
expected=$'NUMBER,DATE,DESCRIPTION,UNIT,PERIOD QTY,TODATE QTY,PERIOD AMT,TODATE AMT\r
D1,2026-12-02,Diesel,L,38.00,38.00,50.00,50.00\r
P2,2026-12-01,Petrol,L,10.00,10.00,15.20,15.20\r
W3,2026-12-01,Welding,HR,8.00,8.00,360.00,360.00\r'
[ "$(cat "$E2E_DIR/costs.csv")" = "$expected" ] || e2e_fail "the CSV report: $(od -c "$E2E_DIR/costs.csv" | head -20)"
# Every row is a detail line of the printed report: the item's line with its
# date (as the report shows it), description, unit and quantities, then its
# amounts.
tr -d '\r' < "$here/QVPRINT.TXT" > "$E2E_DIR/printed"
tail -n +2 "$E2E_DIR/costs.csv" | tr -d '\r' | while IFS=, read -r num date desc unit pdqty tdqty pdamt tdamt; do
  shown=$(printf '%2d/%s/%s' "$((10#${date:5:2}))" "${date:8:2}" "${date:2:2}")
  grep -qE "^ {7}$shown  $desc +$unit +$pdqty +$tdqty $" "$E2E_DIR/printed" || e2e_fail "no printed line for $num $desc"
  grep -qE "^ +$pdamt +$tdamt $" "$E2E_DIR/printed" || e2e_fail "no printed amounts for $num $desc"
  grep -qE "^$num " "$E2E_DIR/printed" || e2e_fail "no printed heading for $num"
done || exit 1
echo "csv_day: ok"
