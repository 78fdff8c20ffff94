#!/usr/bin/env bash
# A user's day through the real binary: two groups, three cost items picking
# their groups, five transactions picking their items, then the transaction
# reports by entry and by reference; posting, the cost report by item, the
# group cost report and the single group report; the period reset and the
# cost report by item again. The printed bytes (QVPRINT.TXT) must be the
# expected pages exactly.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"

# Today as the page headers print it: m/dd/yy, a blank for the month's
# leading zero.
today=$(date +%m/%d/%y | sed 's/^0/ /')

# From the transaction form (open already): the entry number as proposed;
# the date and the reference typed, or proposed when empty; the item picked
# with `pick` (keys in the cost item table, Enter last); quantity and amount.
add_transaction() {
  local date=$1 ref=$2 pick=$3 qty=$4 amt=$5
  e2e_wait "*** TRANSACTION ***"
  e2e_keys Enter
  if [ -n "$date" ]; then e2e_retype "$date"; else e2e_keys Enter; fi
  if [ -n "$ref" ]; then e2e_retype "$ref"; else e2e_keys Enter; fi
  e2e_wait "COST ITEMS"
  # shellcheck disable=SC2086
  e2e_keys $pick
  e2e_wait_gone "COST ITEMS"
  e2e_retype "$qty"
  e2e_retype "$amt"
  e2e_wait_gone "*** TRANSACTION ***"
}

e2e_past_title

# The groups.
e2e_add_first_group Fuel L
e2e_add_another_group Labour HR

# The cost items: the form opens at once on the empty file.
e2e_keys c Enter
e2e_add_item d1 Diesel 0
e2e_keys Insert
e2e_add_item p2 Petrol 0
e2e_keys Insert
e2e_add_item w3 Welding 1
e2e_keys Escape
e2e_wait_gone "COST ITEMS"

# The transactions, through "Entries": the form opens at once on the empty
# journal. Dates are typed as mmddyy.
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys Enter
add_transaction 120126 inv-1 "Enter" 40 52.50
e2e_keys Insert
add_transaction "" "" "Down Enter" 10 15.20
e2e_keys Insert
add_transaction "" inv-2 "Down Enter" 8 360
e2e_keys Insert
add_transaction 010590 "" "Home Enter" 25.5 33.15
e2e_keys Insert
# A credit, its sign typed behind the figure (tmux would take a leading "-"
# for an option of its own).
add_transaction "" inv-0 "Down Enter" 1 2.50-
e2e_wait "   5 INV-0                 1/05/90        1.00          2.50-"
e2e_keys Escape
e2e_wait_gone "No.  Reference"

# "Report by Entry", then "Report by Reference".
e2e_keys r Enter
e2e_keys r r Enter
e2e_keys Escape
e2e_wait_gone "*** TRANSACTIONS ***"

# "Post Transactions" from the transactions menu: every entry finds its item.
# Posting reads no key, so the Esc typed behind it leaves the menu once it is
# done.
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys p Enter Escape
e2e_wait_gone "*** TRANSACTIONS ***"
left=$(sqlite3 "$E2E_DIR/QVTRANS.DAT" "SELECT count(*) FROM QVT")
[ "$left" = 0 ] || e2e_fail "$left transactions left in the journal after posting"

# "Item Costs", "Group Costs" and "Single Group" for Fuel; the reports menu
# comes back with its first item lit after each.
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys Enter
e2e_keys g Enter
e2e_keys s Enter
e2e_wait "SINGLE GROUP REPORT"
e2e_type "fuel"
e2e_keys Enter
e2e_wait_gone "SINGLE GROUP REPORT"
e2e_keys Escape
e2e_wait_gone "REPORTS"

# "Reset Period Costs", confirmed with Enter, then "Item Costs" once more.
e2e_keys End Up Enter
e2e_wait "*** PERIOD RESET ***"
e2e_keys Enter
e2e_wait_gone "*** PERIOD RESET ***"
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys Enter Escape
e2e_wait_gone "REPORTS"

e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"

# The expected pages, with CR written <CR> and LF written <LF> followed by a
# line break.
footer() {
  printf '<CR>'
  for ((i = 0; i < $1; ++i)); do printf '<LF>\n'; done
  printf '<LF>\n<LF>\n<LF>\n<CR><CR>'
}
{
  cat <<PAGE
<CR><LF>
<LF>
<LF>
<CR>                           ***  COST TRANSACTIONS  ***                 $today<LF>
<LF>
<CR>NO.     DATE    REFERENCE             ITEM#    UNIT   DESCRIPTION<LF>
<CR>                                                      QUANTITY           AMOUNT<LF>
<CR>===============================================================================<LF>
<CR><CR><CR>   1  12/01/26  INV-1                 D1       L      Diesel                   <LF>
<CR>                                                         40.00            52.50 <LF>
<CR><CR>   2  12/01/26  INV-1                 P2       L      Petrol                   <LF>
<CR>                                                         10.00            15.20 <LF>
<CR><CR>   3  12/01/26  INV-2                 W3       HR     Welding                  <LF>
<CR>                                                          8.00           360.00 <LF>
<CR><CR>   4   1/05/90  INV-2                 D1       L      Diesel                   <LF>
<CR>                                                         25.50            33.15 <LF>
<CR><CR>   5   1/05/90  INV-0                 P2       L      Petrol                   <LF>
<CR>                                                          1.00             2.50-<LF>
<CR><CR><CR><LF>
<CR>                                                    ***  TOTAL           458.35 <LF>
<CR><CR>
PAGE
  footer 43
  cat <<PAGE
<CR><LF>
<LF>
<LF>
<CR>                       ***  TRANSACTIONS BY REFERENCE  ***             $today<LF>
<LF>
<CR>REFERENCE<LF>
<CR>    ENTRY  ITEM#    DESCRIPTION               UNIT       QUANTITY        AMOUNT<LF>
<CR>===============================================================================<LF>
<CR><CR>INV-0               <LF>
<CR><CR>        5  P2       Petrol                    L              1.00          2.50-<LF>
<CR><CR>                                              ***  TOTAL                   2.50-<LF>
<LF>
<CR><CR>INV-1               <LF>
<CR><CR>        1  D1       Diesel                    L             40.00         52.50 <LF>
<CR><CR>        2  P2       Petrol                    L             10.00         15.20 <LF>
<CR><CR>                                              ***  TOTAL                  67.70 <LF>
<LF>
<CR><CR>INV-2               <LF>
<CR><CR>        3  W3       Welding                   HR             8.00        360.00 <LF>
<CR><CR>        4  D1       Diesel                    L             25.50         33.15 <LF>
<CR><CR>                                              ***  TOTAL                 393.15 <LF>
<LF>
<CR><CR>                                              ***  REPORT TOTAL          458.35 <LF>
<CR><CR>
PAGE
  footer 40
  cat <<PAGE
<CR><LF>
<LF>
<LF>
<CR>                              ***  COST REPORT  ***                   $today<LF>
<LF>
<CR>NUMBER<LF>
<CR>         DATE    DESCRIPTION               UNIT     PERIOD QTY      TODATE QTY<LF>
<CR>                                                    PERIOD AMT      TODATE AMT<LF>
<CR>==============================================================================<LF>
<CR><CR>D1                     65.50  L   <LF>
<CR><CR>        1/05/90  Diesel                    L             65.50           65.50 <LF>
<CR>                                                         85.65           85.65 <LF>
<CR><CR><LF>
<CR>                             ***  TOTAL AMOUNTS          85.65           85.65 <LF>
<CR>                             ***  UNIT COST                               1.31 <LF>
<LF>
<CR><CR>P2                     11.00  L   <LF>
<CR><CR>        1/05/90  Petrol                    L             11.00           11.00 <LF>
<CR>                                                         12.70           12.70 <LF>
<CR><CR><LF>
<CR>                             ***  TOTAL AMOUNTS          12.70           12.70 <LF>
<CR>                             ***  UNIT COST                               1.15 <LF>
<LF>
<CR><CR>W3                      8.00  HR  <LF>
<CR><CR>       12/01/26  Welding                   HR             8.00            8.00 <LF>
<CR>                                                        360.00          360.00 <LF>
<CR><CR><LF>
<CR>                             ***  TOTAL AMOUNTS         360.00          360.00 <LF>
<CR>                             ***  UNIT COST                              45.00 <LF>
<LF>
<CR><CR>                             ***  REPORT TOTALS         458.35          458.35 <LF>
<CR><CR>
PAGE
  footer 32
  cat <<PAGE
<CR><LF>
<LF>
<LF>
<CR>                           ***  GROUP COST REPORT  ***<LF>
<CR>                                    $today<LF>
<LF>
<CR>DESCRIPTION              PERIOD QTY     PERIOD AMT    TODATE QTY     TODATE AMT<LF>
<CR>                                         UNIT COST                    UNIT COST<LF>
<CR>===============================================================================<LF>
<CR><CR>Fuel                  L   <LF>
<CR><CR><CR><CR>                              76.50          98.35         76.50          98.35 <LF>
<CR>                                              1.29                         1.29 <LF>
<CR><CR>Labour                HR  <LF>
<CR><CR><CR>                               8.00         360.00          8.00         360.00 <LF>
<CR>                                             45.00                        45.00 <LF>
<CR><CR><LF>
<CR>                 ***  TOTAL AMOUNTS         458.35                       458.35 <LF>
<CR><CR>
PAGE
  footer 46
  cat <<PAGE
<CR><LF>
<LF>
<LF>
<CR>Fuel                           ***  GROUP COST  ***                    $today<LF>
<LF>
<CR>DATE      NUMBER   DESCRIPTION<LF>
<CR>                   UNIT    PERIOD QTY    PERIOD AMT    TODATE QTY    TODATE AMT<LF>
<CR>===============================================================================<LF>
<CR><CR><CR> 1/05/90  D1       Diesel                   <LF>
<CR>                   L            65.50         85.65         65.50         85.65 <LF>
<CR><CR> 1/05/90  P2       Petrol                   <LF>
<CR>                   L            11.00         12.70         11.00         12.70 <LF>
<CR><CR><CR><LF>
<CR>          ***  TOTALS          76.50          98.35         76.50         98.35 <LF>
<LF>
<CR>          ***  AVERAGE UNIT COST                                           1.29 <LF>
<CR><CR>
PAGE
  footer 47
  cat <<PAGE
<CR><LF>
<LF>
<LF>
<CR>                              ***  COST REPORT  ***                   $today<LF>
<LF>
<CR>NUMBER<LF>
<CR>         DATE    DESCRIPTION               UNIT     PERIOD QTY      TODATE QTY<LF>
<CR>                                                    PERIOD AMT      TODATE AMT<LF>
<CR>==============================================================================<LF>
<CR><CR>D1                     65.50  L   <LF>
<CR><CR>        1/05/90  Diesel                    L              0.00           65.50 <LF>
<CR>                                                          0.00           85.65 <LF>
<CR><CR><LF>
<CR>                             ***  TOTAL AMOUNTS           0.00           85.65 <LF>
<CR>                             ***  UNIT COST                               1.31 <LF>
<LF>
<CR><CR>P2                     11.00  L   <LF>
<CR><CR>        1/05/90  Petrol                    L              0.00           11.00 <LF>
<CR>                                                          0.00           12.70 <LF>
<CR><CR><LF>
<CR>                             ***  TOTAL AMOUNTS           0.00           12.70 <LF>
<CR>                             ***  UNIT COST                               1.15 <LF>
<LF>
<CR><CR>W3                      8.00  HR  <LF>
<CR><CR>       12/01/26  Welding                   HR             0.00            8.00 <LF>
<CR>                                                          0.00          360.00 <LF>
<CR><CR><LF>
<CR>                             ***  TOTAL AMOUNTS           0.00          360.00 <LF>
<CR>                             ***  UNIT COST                              45.00 <LF>
<LF>
<CR><CR>                             ***  REPORT TOTALS           0.00          458.35 <LF>
<CR><CR>
PAGE
  footer 32
} | tr -d '\n' | sed 's/<CR>/\r/g; s/<LF>/\n/g' > "$E2E_DIR/expected.txt"

out="$E2E_DIR/QVPRINT.TXT"
[ -s "$out" ] || e2e_fail "nothing printed"
lines=$(tr -cd '\n' < "$out" | wc -c)
[ "$lines" = 396 ] || e2e_fail "QVPRINT.TXT has $lines lines, not six pages of 66"
cmp "$E2E_DIR/expected.txt" "$out" || {
  diff <(cat -A "$E2E_DIR/expected.txt") <(cat -A "$out") >&2
  e2e_fail "the printed pages differ from the expected ones"
}
echo "typical day: ok"
