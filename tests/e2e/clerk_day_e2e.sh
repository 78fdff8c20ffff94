#!/usr/bin/env bash
# A day's entries typed as a clerk types them, through the real binary:
# figures straight over the zeros the form shows, dates with slashes (and
# dashes), a figure and a date that are no number and no day refused with
# the message line saying so, two cost items sharing one number, a change
# pressed through with Enter that keeps its item, and the entry number
# proposed after a restart. Checked in the files with the sqlite3 shell and
# in the printed report by entry.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"

journal() {
  sqlite3 "$E2E_DIR/QVTRANS.DAT" "SELECT NTRY || '|' || DAT || '|' || rtrim(REF) || '|' || rtrim(ITMNO) || '|' ||
    rtrim(ITMDSC) || '|' || rtrim(UNIT) || '|' || QTY || '|' || AMT FROM QVT ORDER BY key_QVTRN"
}
expect_journal() { [ "$(journal)" = "$1" ] || e2e_fail "$2: $(journal)"; }

# Day numbers (days since 28 December 1800) of the dates typed.
dec1=82518 dec2=82519 dec3=82520

e2e_past_title
e2e_add_first_group Fuel L
e2e_add_another_group Labour HR

# Three cost items, two of them numbered L100.
e2e_keys c Enter
e2e_add_item D1 Diesel 0
e2e_keys Insert
e2e_add_item L100 "Assembly labour" 1
e2e_keys Insert
e2e_add_item L100 "Welding labour" 1
e2e_keys Escape
e2e_wait_gone "COST ITEMS"

# "Entries": the form opens at once on the empty journal. Entry 1 as
# proposed; the date typed over today's, with slashes; the first item.
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys Enter
e2e_wait "*** TRANSACTION ***"
e2e_wait "Entry No.     1"
e2e_keys Enter
e2e_type "12/1/26"
e2e_keys Enter
e2e_type "inv-1"
e2e_keys Enter
e2e_wait "COST ITEMS"
e2e_keys Enter
e2e_wait_gone "COST ITEMS"
e2e_wait "DESC  Diesel"
# Quantity typed over its 0.00; an amount of two points is refused and
# mended with Backspace.
e2e_type "40"
e2e_keys Enter
e2e_type "52.5.0"
e2e_keys Enter
e2e_wait "NOT A NUMBER"
e2e_wait "Amount            52.5.0"
e2e_keys BSpace BSpace Enter
e2e_wait_gone "*** TRANSACTION ***"
expect_journal "1|$dec1|INV-1|D1|Diesel|L|40.0|52.5" "after the first entry"

# Entry 2: the proposals taken; Welding labour, the second L100, picked.
e2e_keys Insert
e2e_wait "Entry No.     2"
e2e_wait "Date       12/01/26"
e2e_wait "DESC  Diesel"
e2e_keys Enter Enter Enter
e2e_wait "COST ITEMS"
e2e_keys Down Down Enter
e2e_wait_gone "COST ITEMS"
e2e_wait "DESC  Welding labour"
e2e_type "8"
e2e_keys Enter
e2e_type "360"
e2e_keys Enter
e2e_wait_gone "*** TRANSACTION ***"

# Entry 3: the item proposed is Welding labour's number and shows Welding
# labour, on which the item table opens. A date that is no day is refused;
# Esc has the proposed date back, and a date with dashes goes over it.
e2e_keys Insert
e2e_wait "Entry No.     3"
e2e_wait "DESC  Welding labour"
e2e_keys Enter
e2e_type "2/30/26"
e2e_keys Enter
e2e_wait "NOT A VALID DATE"
e2e_wait "Date       2/30/26"
e2e_keys Escape
e2e_wait "Date       12/01/26"
e2e_type "12-2-26"
e2e_keys Enter
e2e_type "inv-2"
e2e_keys Enter
e2e_wait "COST ITEMS"
e2e_keys Enter
e2e_wait_gone "COST ITEMS"
e2e_type "2.5"
e2e_keys Enter
e2e_type "112.5"
e2e_keys Enter
e2e_wait_gone "*** TRANSACTION ***"

# Entry 4: a credit, its sign behind the figure; the date as mmddyy.
e2e_keys Insert
e2e_wait "Entry No.     4"
e2e_keys Enter
e2e_type "120326"
e2e_keys Enter Enter
e2e_wait "COST ITEMS"
e2e_keys Home Enter
e2e_wait_gone "COST ITEMS"
e2e_type "1"
e2e_keys Enter
e2e_type "2.50-"
e2e_keys Enter
e2e_wait_gone "*** TRANSACTION ***"
expect_journal "1|$dec1|INV-1|D1|Diesel|L|40.0|52.5
2|$dec1|INV-1|L100|Welding labour|HR|8.0|360.0
3|$dec2|INV-2|L100|Welding labour|HR|2.5|112.5
4|$dec3|INV-2|D1|Diesel|L|1.0|-2.5" "after four entries"

# Entry 2 changed, Enter through every field but the quantity: it keeps its
# item, Welding labour, not the first L100.
e2e_keys Home Down Enter
e2e_wait "Record will be Changed"
e2e_wait "Entry No.     2"
e2e_wait "DESC  Welding labour"
e2e_keys Enter Enter Enter
e2e_wait "COST ITEMS"
e2e_keys Enter
e2e_wait_gone "COST ITEMS"
e2e_type "9"
e2e_keys Enter Enter
e2e_wait_gone "*** TRANSACTION ***"
expect_journal "1|$dec1|INV-1|D1|Diesel|L|40.0|52.5
2|$dec1|INV-1|L100|Welding labour|HR|9.0|360.0
3|$dec2|INV-2|L100|Welding labour|HR|2.5|112.5
4|$dec3|INV-2|D1|Diesel|L|1.0|-2.5" "after the change"
e2e_keys Escape
e2e_wait_gone "No.  Reference"
e2e_keys Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_quit

# Started again: the first entry number proposed is 5, the one after the
# journal's highest.
e2e_start "$1"
e2e_past_title
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys Enter
e2e_wait "No.  Reference"
e2e_keys Insert
e2e_wait "Entry No.     5"
e2e_keys Escape
e2e_wait_gone "*** TRANSACTION ***"
e2e_keys Escape
e2e_wait_gone "No.  Reference"

# "Report by Entry", then "Post Transactions": every entry finds its item.
e2e_keys r Enter
e2e_keys p Enter Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_quit
expect_journal "" "after posting"
items=$(sqlite3 "$E2E_DIR/QVMASTER.DAT" "SELECT rtrim(NUM) || '|' || rtrim(DESC) || '|' || DAT || '|' || PDQTY || '|' ||
  PDAMT || '|' || TDQTY || '|' || TDAMT FROM QVM ORDER BY key_QVMAST")
[ "$items" = "D1|Diesel|$dec3|41.0|50.0|41.0|50.0
L100|Assembly labour|0|0.0|0.0|0.0|0.0
L100|Welding labour|$dec2|11.5|472.5|11.5|472.5" ] || e2e_fail "the items after posting: $items"

# The report by entry, as printed: each entry's two lines and the total.
out="$E2E_DIR/QVPRINT.TXT"
[ -s "$out" ] || e2e_fail "nothing printed"
report=$(tr -d '\r' < "$out")
for line in \
  "   1  12/01/26  INV-1                 D1       L      Diesel                   " \
  "                                                         40.00            52.50 " \
  "   2  12/01/26  INV-1                 L100     HR     Welding labour           " \
  "                                                          9.00           360.00 " \
  "   3  12/02/26  INV-2                 L100     HR     Welding labour           " \
  "                                                          2.50           112.50 " \
  "   4  12/03/26  INV-2                 D1       L      Diesel                   " \
  "                                                          1.00             2.50-" \
  "                                                    ***  TOTAL           522.50 "; do
  grep -qxF -- "$line" <<<"$report" || e2e_fail "the report by entry has no line '$line'"
done
echo "clerk day: ok"
