#!/usr/bin/env bash
# The real binary in tmux with tmux's own settings: Esc pressed just before
# another key, which tmux passes on as Alt and that key, is Esc and then the
# key; and with NO_COLOR set, the screen has no colour, only reverse video
# and bold, and the table's bar stands apart from the rows around it.
source "$(dirname "$0")/lib.sh"
e2e_start "$1" NO_COLOR=1

# The pane's cells with their attributes, as SGR sequences.
attributes() { e2e_tmux capture-pane -e -p -t qv 2>/dev/null; }

e2e_past_title
e2e_add_first_group "Fuel" "L"
e2e_keys g Enter
e2e_wait "GROUPS"
e2e_add_group "Labour" "HR"
e2e_wait "Labour"

# No colour: every SGR tmux shows is made of reset, bold, reverse and
# blinking alone, on the terminal's own colours (39 and 49).
shown=$(attributes)
colours=$(grep -oE $'\e\\[[0-9;]*m' <<<"$shown" | sed -E $'s/^\e\\[//; s/m$//' | tr ';' '\n' |
  grep -vxE '0|1|5|7|39|49|' | sort -u | tr '\n' ' ')
[ -z "$colours" ] || e2e_fail "colours sent under NO_COLOR: $colours"
# The list is dark on light (reversed); the bar on the last row added is
# its reverse: the row of Fuel is drawn reversed, the row of Labour not.
fuel_row=$(grep -F "Fuel" <<<"$shown")
labour_row=$(grep -F "Labour" <<<"$shown")
[[ $fuel_row == *$'\e[7m'* || $fuel_row == *$'\e[0;7m'* || $fuel_row == *';7m'* ]] || e2e_fail "the list row is not reversed: $(cat -v <<<"$fuel_row")"
[ "$(cat -v <<<"$fuel_row" | grep -o 'Fuel.*' | head -c 40)" != "$(cat -v <<<"$labour_row" | grep -o 'Labour.*' | head -c 40)" ] ||
  e2e_fail "the bar looks like the rows around it"

# Esc then Down, as tmux sends them when typed quickly: the table is left
# and the menu's highlight moves from "Transactions" to "Cost Items", whose
# table, on an empty file, asks for the add form at once.
e2e_keys M-Down
e2e_wait_gone "GROUPS"
e2e_keys Enter
e2e_wait "*** COST ITEM ***"
e2e_keys Escape
e2e_wait_gone "*** COST ITEM ***"
# Esc then Esc out of the main menu: the program ends.
e2e_keys M-Escape
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
