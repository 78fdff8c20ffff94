# Helpers for the end-to-end tests: the real binary in a private tmux server
# at 80x25 (E2E_ROWS=24 for 80x24), keys sent with send-keys, the screen
# read with capture-pane.
#
#   source lib.sh; e2e_start BINARY   # starts it in a fresh empty directory ($E2E_DIR)
#   e2e_mouse BUTTON COL ROW          # a press as the terminal reports it (0 click, 64/65 wheel)
#   e2e_keys Enter Down ...           # tmux key names
#   e2e_wait "text"                   # waits until the screen shows the text
#   e2e_wait_gone "text"
#   e2e_wait_exit                     # waits for the program to end; sets E2E_STATUS
#   e2e_next_run; e2e_start BINARY    # starts it again in the same directory

set -u
E2E_SOCKET="qv-e2e-$$-$RANDOM"
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quorvesta-e2e-XXXXXX")
E2E_TIMEOUT=${E2E_TIMEOUT:-15}

E2E_STATUS_FILE=$(mktemp "${TMPDIR:-/tmp}/quorvesta-e2e-status-XXXXXX")
E2E_CONF=$(mktemp "${TMPDIR:-/tmp}/quorvesta-e2e-tmux-XXXXXX")
# The pane stays after the program ends, so its exit status and last words
# can be read.
printf 'set -g remain-on-exit on\nset -g status off\n' > "$E2E_CONF"

e2e_tmux() { tmux -L "$E2E_SOCKET" -f "$E2E_CONF" "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server >/dev/null 2>&1
  rm -rf "$E2E_DIR" "$E2E_CONF" "$E2E_STATUS_FILE"
}
trap e2e_cleanup EXIT

e2e_fail() {
  [ -n "${E2E_KEEP:-}" ] && cp -r "$E2E_DIR" "$E2E_KEEP"
  echo "FAIL: $*" >&2
  echo "--- screen:" >&2
  e2e_screen >&2
  exit 1
}

e2e_start() {
  local bin
  bin=$(readlink -f "$1")
  shift
  e2e_tmux new-session -d -s qv -x 80 -y "${E2E_ROWS:-25}" -c "$E2E_DIR" \
    "env TERM=tmux-256color $* '$bin'; echo \$? > '$E2E_STATUS_FILE'" || e2e_fail "tmux did not start"
}

# Before another run in the same directory: the last run's session goes and
# its status with it. A session of its own keeps the server up, so that the
# next run never meets a server on its way out.
e2e_next_run() {
  e2e_tmux has-session -t keep 2>/dev/null || e2e_tmux new-session -d -s keep "exec sleep 3600"
  e2e_tmux kill-session -t qv >/dev/null 2>&1
  : > "$E2E_STATUS_FILE"
}

e2e_screen() { e2e_tmux capture-pane -p -t qv 2>/dev/null; }
# Everything the pane shows and has scrolled away: what the program printed
# after it gave the terminal back.
e2e_output() { e2e_tmux capture-pane -p -S - -t qv 2>/dev/null; }

e2e_keys() {
  local k
  for k in "$@"; do
    e2e_tmux send-keys -t qv "$k"
    sleep 0.05
  done
}

e2e_type() { e2e_tmux send-keys -t qv -l "$1"; sleep 0.05; }

# What the terminal sends for a press of the mouse in SGR mode: button 0 is
# a click, 64 and 65 the wheel; column and row of the terminal, from 1.
e2e_mouse() {
  e2e_tmux send-keys -t qv -l "$(printf '\e[<%d;%d;%dM' "$1" "$2" "$3")"
  [ "$1" != 0 ] || e2e_tmux send-keys -t qv -l "$(printf '\e[<0;%d;%dm' "$2" "$3")"
  sleep 0.1
}

# A tmux format of the program's pane: #{mouse_sgr_flag} is 1 while it has
# the mouse reported in SGR mode.
e2e_pane() { e2e_tmux display -p -t qv "$1"; }

e2e_wait() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while ! e2e_screen | grep -qF -- "$1"; do
    [ $SECONDS -ge $deadline ] && e2e_fail "never showed: $1"
    sleep 0.1
  done
}

e2e_wait_gone() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while e2e_screen | grep -qF -- "$1"; do
    [ $SECONDS -ge $deadline ] && e2e_fail "still shows: $1"
    sleep 0.1
  done
}

e2e_wait_exit() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  # The pane's shell writes the program's exit status when it ends (tmux's
  # own record of it can lag behind the pane closing).
  while [ ! -s "$E2E_STATUS_FILE" ]; do
    [ $SECONDS -ge $deadline ] && e2e_fail "the program did not end"
    sleep 0.1
  done
  E2E_STATUS=$(cat "$E2E_STATUS_FILE")
}

# From the title screen to the main menu.
e2e_past_title() {
  e2e_wait "Press ENTER to continue..."
  e2e_keys Enter
  e2e_wait " Group Items "
}

# Quit from the main menu, check that the program ended well, and get ready
# for the next start in the same directory.
e2e_quit() {
  e2e_keys End Enter
  e2e_wait_exit
  [ "$E2E_STATUS" = 0 ] || e2e_fail "${step:-}: exit status $E2E_STATUS"
  e2e_next_run
}

# From the main menu, "Post Transactions" on the transactions menu; posting
# reads no key, so Esc leaves the menu once it is done.
e2e_post() {
  e2e_keys Enter
  e2e_wait "*** TRANSACTIONS ***"
  e2e_keys p Enter
  e2e_keys Escape
  e2e_wait_gone "*** TRANSACTIONS ***"
}

# From the main menu, into an empty group file: the add form opens at once;
# adds the one group and comes back to the main menu.
e2e_add_first_group() {
  e2e_keys g Enter
  e2e_fill_group_form "$1" "$2"
  e2e_wait "$1"
  e2e_keys Escape
  e2e_wait_gone "GROUPS"
}

# From the main menu into the reports menu, each report whose item the keys
# of an argument reach ("Home" for "Item Costs") printed in turn, then Quit;
# the program must end with status 0.
e2e_print_and_quit() {
  e2e_keys r Enter
  e2e_wait "REPORTS"
  local item
  for item in "$@"; do
    # shellcheck disable=SC2086 # the keys of one item, split
    e2e_keys $item Enter
  done
  e2e_keys End Enter
  e2e_wait_gone " Cost Item Listing "
  e2e_keys End Enter
  e2e_wait_exit
  [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
}

# "Group Listing", then "Item Costs".
e2e_print_two_reports() { e2e_print_and_quit "End Up" Home; }

# In a form: the field emptied, `$1` typed into it, and Enter.
e2e_retype() {
  e2e_keys C-Home
  e2e_type "$1"
  e2e_keys Enter
}

# The group form, once it opens: its description and unit, and written.
e2e_fill_group_form() {
  e2e_wait "*** GROUP ***"
  e2e_type "$1"
  e2e_keys Enter
  e2e_type "$2"
  e2e_keys Enter
  e2e_wait_gone "*** GROUP ***"
}

# In the group table: one more group through Insert and the group form.
e2e_add_group() {
  e2e_keys Insert
  e2e_fill_group_form "$1" "$2"
}

# From the main menu, with groups on file: into the group table, one more
# group added and shown in its row, and back to the main menu.
e2e_add_another_group() {
  e2e_keys g Enter
  e2e_wait "GROUPS"
  e2e_add_group "$1" "$2"
  e2e_wait "$(printf '%-20s %s' "$1" "$2")"
  e2e_keys Escape
  e2e_wait_gone "GROUPS"
}

# With the cost item form open on a new item: its number and description,
# no date, the group picked `down` rows below the first in the group table,
# written with Ctrl+Enter; back in the cost item table.
e2e_add_item() {
  local num=$1 desc=$2 down=$3
  e2e_wait "*** COST ITEM ***"
  e2e_type "$num"
  e2e_keys Enter
  e2e_type "$desc"
  e2e_keys Enter Enter
  e2e_wait "GROUPS"
  [ "$down" = 0 ] || e2e_keys Down
  e2e_keys Enter
  e2e_wait_gone "GROUPS"
  e2e_keys C-j
  e2e_wait_gone "*** COST ITEM ***"
  e2e_wait "$desc"
}

# Waits until the pane's mouse modes (normal tracking and SGR, as tmux
# shows them: "11" on, "00" off) are `$1`; `$2` names the moment for the
# failure.
e2e_mouse_reported() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until [ "$(e2e_pane "#{mouse_standard_flag}#{mouse_sgr_flag}")" = "$1" ]; do
    [ $SECONDS -ge $deadline ] &&
      e2e_fail "$2: the mouse modes are $(e2e_pane "#{mouse_standard_flag}#{mouse_sgr_flag}"), not $1"
    sleep 0.1
  done
}
