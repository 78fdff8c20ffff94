#!/usr/bin/env bash
# Prints the group listing and the cost report by item through the real
# binary into QVPRINT.TXT and checks their pages.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"

e2e_past_title
# One group, added through the group table.
e2e_add_first_group Fuel L

# Reports menu: "Group Listing", then "Item Costs" over the empty item file.
e2e_print_two_reports

out="$E2E_DIR/QVPRINT.TXT"
[ -s "$out" ] || e2e_fail "nothing printed"
# Two reports of one 66-line page each; no form feeds.
lines=$(tr -cd '\n' < "$out" | wc -c)
[ "$lines" = 132 ] || e2e_fail "QVPRINT.TXT has $lines lines, not 132"
grep -q $'\f' "$out" && e2e_fail "a form feed was printed"
today=$(date +%m/%d/%y | sed 's/^0/ /')
text=$(tr -d '\r' < "$out")
grep -qF "***  GROUP LISTING  ***" <<<"$text" || e2e_fail "no group listing heading"
grep -qF "$today" <<<"$text" || e2e_fail "no page date $today"
grep -qE "^ {27}Fuel {19}L {3}$" <<<"$text" || e2e_fail "no detail line for Fuel"
grep -qF "***  COST REPORT  ***" <<<"$text" || e2e_fail "no cost report heading"
grep -qF "***  REPORT TOTALS" <<<"$text" || e2e_fail "no report totals"
# The group listing comes first: its page ends before the cost report starts.
first=$(grep -nF "***  COST REPORT  ***" <<<"$text" | cut -d: -f1)
[ "$first" = 70 ] || e2e_fail "the cost report heading is on line $first, not 70"
echo "reports: ok"
