#!/usr/bin/env bash
# F1 through the real binary at 80x25: the help of the main menu, of the
# group table and of the group form with a description half typed; each
# help goes again with Esc or F1 and leaves the screen, colours included, as
# it was, and the typing goes on where it stopped. Then a report, and the
# status line on row 25 says where its page went, until the next key.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"

# The screen with its colours.
screen_seen() { e2e_tmux capture-pane -e -p -t qv; }
status_line() { e2e_screen | sed -n 25p; }

# F1, the help titled $1 showing each further argument on one of its first
# two pages, closed by $closer; the screen must be as it was before.
help_comes_and_goes() {
  local title=$1 before after text
  shift
  before=$(screen_seen)
  e2e_keys F1
  e2e_wait "Help: $title"
  text=$(e2e_screen)
  if grep -qE '1-20 of [0-9]+' <<<"$text"; then
    e2e_keys PageDown
    e2e_wait_gone " 1-20 of"
    text+=$(e2e_screen)
  fi
  for listed in "$@"; do
    grep -qF -- "$listed" <<<"$text" || e2e_fail "the help of $title does not list $listed"
  done
  e2e_keys "$closer"
  e2e_wait_gone "Help: $title"
  after=$(screen_seen)
  [ "$before" = "$after" ] || e2e_fail "the screen under the help of $title changed:
$(diff <(echo "$before") <(echo "$after"))"
}

e2e_past_title
[ "$(status_line)" = "$(printf '%73sF1 Help' '')" ] || e2e_fail "row 25 is not the status line: $(status_line)"

closer=Escape help_comes_and_goes "Main menu" "Reset Period Costs" "Ctrl+Esc" "Ctrl+Break" "F10"
e2e_add_first_group Fuel L

e2e_keys g Enter
e2e_wait "GROUPS"
closer=F1 help_comes_and_goes "Groups" "Ctrl+PgUp" "Ins" "Del"

e2e_keys Insert
e2e_wait "*** GROUP ***"
e2e_type "Oi"
closer=Escape help_comes_and_goes "Group" "Ctrl+Home" "Backspace" "DUPLICATE NOT ALLOWED"
# Nothing of the help reached the form: the description goes on after "Oi".
e2e_type "l"
e2e_keys Enter
e2e_type "L"
e2e_keys Enter
e2e_wait_gone "*** GROUP ***"
e2e_wait "Oil"
e2e_keys Escape
e2e_wait_gone "GROUPS"

# "Group Listing": its page goes to QVPRINT.TXT, and row 25 says so.
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys End Up Enter
e2e_wait "1 page printed to QVPRINT.TXT"
[ "$(status_line)" = "$(printf '%-73sF1 Help' '1 page printed to QVPRINT.TXT')" ] ||
  e2e_fail "the status line reads: $(status_line)"
e2e_keys Down
e2e_wait_gone "page printed"
[ "$(status_line)" = "$(printf '%73sF1 Help' '')" ] || e2e_fail "the message stayed: $(status_line)"
e2e_keys Escape
e2e_wait_gone "REPORTS"
e2e_quit

out="$E2E_DIR/QVPRINT.TXT"
lines=$(tr -cd '\n' < "$out" | wc -c)
[ "$lines" = 66 ] || e2e_fail "QVPRINT.TXT has $lines lines, not one page"
grep -qE "^ {27}Oil {20}L {3}$" <(tr -d '\r' < "$out") || e2e_fail "the group Oil is not listed"
echo "help and status line: ok"
