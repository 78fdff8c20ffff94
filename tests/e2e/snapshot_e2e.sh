#!/usr/bin/env bash
# A posting undone by the README's steps: posting through the real binary
# keeps a snapshot of the three files in snapshots/ beside them; with the
# program ended, the snapshot's files are copied over the data files, and the
# next start shows the journal and the cost items as they were before the
# posting (checked with the sqlite3 shell and on the screen).
#
# Then the snapshots folder attacked: a `snapshots` that is a symbolic link
# to a user's folder of folders named (and made) as snapshots are, a file,
# or a folder that cannot be written stops the posting with its reason and
# nothing there is followed or deleted; in a folder of the program's own,
# one named as a snapshot but holding a file of someone else's and one whose
# name is no date and time are kept, an old snapshot that cannot be deleted
# is said on the status line and the others that are to go go.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/records_sql.sh"
bin=$1

items_in() {
  sqlite3 "$1/QVMASTER.DAT" "SELECT rtrim(NUM) || '|' || rtrim(DESC) || '|' || PDQTY || '|' || PDAMT || '|' ||
    TDQTY || '|' || TDAMT FROM QVM ORDER BY key_QVMAST"
}
journal_in() { sqlite3 "$1/QVTRANS.DAT" "SELECT NTRY || ' ' || rtrim(REF) FROM QVT ORDER BY key_QVTRN" | tr '\n' ','; }

step="first start"
e2e_start "$bin"
e2e_past_title
e2e_quit
qv_small_day "$E2E_DIR"
items_before=$(items_in "$E2E_DIR")
journal_before=$(journal_in "$E2E_DIR")
[ "$journal_before" = "1 INV-1,2 INV-2," ] || e2e_fail "the journal was not filled: $journal_before"

step="posting"
e2e_start "$bin"
e2e_past_title
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys p Enter
# Posting reads no key: Esc leaves the menu once it is done.
e2e_keys Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_quit
[ "$(journal_in "$E2E_DIR")" = "" ] || e2e_fail "$step: the journal holds $(journal_in "$E2E_DIR")"
[ "$(items_in "$E2E_DIR")" != "$items_before" ] || e2e_fail "$step: no item was posted to"
made=$(ls "$E2E_DIR/snapshots")
[ "$(printf '%s\n' "$made" | wc -l)" = 1 ] || e2e_fail "$step: the snapshots are: $made"
[[ "$made" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}$ ]] || e2e_fail "$step: a snapshot named $made"
for f in QVMASTER.DAT QVTRANS.DAT QVGROUP.DAT; do
  [ "$(sqlite3 "$E2E_DIR/snapshots/$made/$f" 'PRAGMA integrity_check')" = ok ] || e2e_fail "$step: $f is damaged"
  [ "$(sqlite3 "$E2E_DIR/snapshots/$made/$f" 'PRAGMA application_id')" = 1364608561 ] || e2e_fail "$step: $f unmarked"
done

# The README's steps, with the program ended: copy the snapshot's files over
# the data files, then start the program.
step="the snapshot restored"
(cd "$E2E_DIR" && cp "snapshots/$made"/*.DAT .) || e2e_fail "$step: the copy failed"
[ "$(items_in "$E2E_DIR")" = "$items_before" ] || e2e_fail "$step: items are $(items_in "$E2E_DIR")"
[ "$(journal_in "$E2E_DIR")" = "$journal_before" ] || e2e_fail "$step: the journal holds $(journal_in "$E2E_DIR")"
e2e_start "$bin"
e2e_past_title
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys Enter
e2e_wait "     1 INV-1                11/23/26       20.00         30.50"
e2e_wait "     2 INV-2                11/24/26        8.00        200.00"
e2e_keys Escape Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_keys c Enter
e2e_wait "COST ITEMS"
e2e_wait "A1      Diesel"
# The first item's form: its period figures as before the posting.
e2e_keys Enter
e2e_wait "Record will be Changed"
e2e_wait "Number   A1"
for figure in "Period Quantity +10\.00" "Period Amount +15\.00" "To Date Quantity +100\.00" "To Date Amount +150\.00"; do
  e2e_screen | grep -qE "$figure" || e2e_fail "$step: the form does not show $figure"
done
e2e_keys Escape
e2e_wait_gone "Record will be Changed"
e2e_keys Escape
e2e_wait_gone "COST ITEMS"
e2e_quit

# Everything under a folder, links not followed: each entry with its type
# and a link's target, then each file's bytes.
tree_of() { (cd "$1" && find . -printf '%p %y %m %l\n' | sort && find . -type f -exec md5sum {} + | sort); }

# The binary where an ordinary user can reach it, run as one when the tests
# run as root (permission bits do not hold for root).
as_user=""
user_bin=$bin
reach=""
trap 'chmod -R u+w "$E2E_DIR"; [ -z "$reach" ] || rm -rf "$reach"; e2e_cleanup' EXIT
if [ "$(id -u)" = 0 ]; then
  reach=$(mktemp -d "${TMPDIR:-/tmp}/quorvesta-e2e-bin-XXXXXX")
  chmod 755 "$reach"
  cp "$(readlink -f "$bin")" "$reach/quorvesta"
  user_bin="$reach/quorvesta"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi

# A posting that stops before it starts: the stop box, its whole reason ($1)
# in the box or, when longer than the box's line, on the status line, and
# nothing posted. $2 and $3: the binary and how to run it.
post_stopped() {
  e2e_start "${2:-$bin}" ${3:-}
  e2e_past_title
  e2e_keys Enter
  e2e_wait "*** TRANSACTIONS ***"
  e2e_keys p Enter
  e2e_wait "Program Stop"
  e2e_wait "SNAPSHOT NOT MADE ($1)"
  e2e_keys Enter
  e2e_wait_gone "Program Stop"
  e2e_keys Escape
  e2e_wait_gone "*** TRANSACTIONS ***"
  e2e_quit
  [ "$(journal_in "$E2E_DIR")" = "$journal_before" ] || e2e_fail "$step: the journal holds $(journal_in "$E2E_DIR")"
}

# Copies of the snapshot made above, under the names given: snapshots of
# the program's own, in folder $1.
copies_in() {
  local into=$1 name
  shift
  mkdir -p "$into"
  for name in "$@"; do cp -r "$E2E_DIR/user/$made" "$into/$name"; done
}
old_ones() { local n; for n in $(seq -w "$1" "$2"); do printf '2000-01-01_0000%s ' "$n"; done; }

step="snapshots a link to a user's folder"
mkdir "$E2E_DIR/user"
mv "$E2E_DIR/snapshots/$made" "$E2E_DIR/user/"
rmdir "$E2E_DIR/snapshots"
# shellcheck disable=SC2046
copies_in "$E2E_DIR/user" $(old_ones 1 12)
for n in 13 14; do
  mkdir "$E2E_DIR/user/2000-01-01_0000$n"
  echo "theirs $n" > "$E2E_DIR/user/2000-01-01_0000$n/photo.jpg"
done
ln -s "$E2E_DIR/user" "$E2E_DIR/snapshots"
user_before=$(tree_of "$E2E_DIR/user")
post_stopped "./snapshots: a symbolic link, not a folder"
[ "$(tree_of "$E2E_DIR/user")" = "$user_before" ] || e2e_fail "$step: the user's folder was changed"

step="snapshots a file"
rm "$E2E_DIR/snapshots"
echo "a file of the user's" > "$E2E_DIR/snapshots"
post_stopped "./snapshots: not a folder"
[ "$(cat "$E2E_DIR/snapshots")" = "a file of the user's" ] || e2e_fail "$step: the file was changed"

step="snapshots a folder that cannot be written"
rm "$E2E_DIR/snapshots"
# shellcheck disable=SC2046
copies_in "$E2E_DIR/snapshots" $(old_ones 1 12)
chmod 777 "$E2E_DIR"
chmod 666 "$E2E_DIR"/*.DAT
chmod -R a+rwX "$E2E_DIR/snapshots"
chmod 555 "$E2E_DIR/snapshots"
folder_before=$(tree_of "$E2E_DIR/snapshots")
post_stopped "./snapshots: cannot be written (Permission denied)" "$user_bin" "$as_user"
[ "$(tree_of "$E2E_DIR/snapshots")" = "$folder_before" ] || e2e_fail "$step: the folder was changed"

step="a folder of the program's own"
chmod 777 "$E2E_DIR/snapshots"
mkdir "$E2E_DIR/snapshots/2000-01-01_000000"
cp "$E2E_DIR/user/$made"/* "$E2E_DIR/snapshots/2000-01-01_000000/"
echo "notes of the user's" > "$E2E_DIR/snapshots/2000-01-01_000000/notes.txt"
copies_in "$E2E_DIR/snapshots" 9999-99-99_999999
chmod -R a+rwX "$E2E_DIR/snapshots"
# The oldest of the program's own cannot be deleted.
chmod 555 "$E2E_DIR/snapshots/2000-01-01_000001"
kept_before=$(for name in 2000-01-01_000000 9999-99-99_999999 2000-01-01_000001; do
  tree_of "$E2E_DIR/snapshots/$name"
done)
e2e_start "$user_bin" $as_user
e2e_past_title
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys p Enter
e2e_wait "2 transactions posted, 0 left in the journal; 1 snapshot not deleted"
e2e_keys Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_quit
[ "$(journal_in "$E2E_DIR")" = "" ] || e2e_fail "$step: the journal holds $(journal_in "$E2E_DIR")"
kept_after=$(for name in 2000-01-01_000000 9999-99-99_999999 2000-01-01_000001; do
  tree_of "$E2E_DIR/snapshots/$name"
done)
[ "$kept_after" = "$kept_before" ] || e2e_fail "$step: a folder that stays was changed"
for name in 2000-01-01_000002 2000-01-01_000003; do
  [ ! -e "$E2E_DIR/snapshots/$name" ] || e2e_fail "$step: $name was not deleted"
done
listed=$(ls -A "$E2E_DIR/snapshots" | grep -vxE '2000-01-01_0000(00|01|0[4-9]|1[0-2])|9999-99-99_999999')
[[ "$listed" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}$ ]] || e2e_fail "$step: besides the old ones: $listed"
[ -f "$E2E_DIR/snapshots/$listed/QVSNAP.TXT" ] || e2e_fail "$step: the new snapshot has no mark"
echo "snapshot: ok"
