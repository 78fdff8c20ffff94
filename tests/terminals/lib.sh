# Helpers for the real-terminal tests: a private virtual X server, one
# terminal emulator window in it, keys pressed as X key events (xdotool), the
# window read back as screenshots (ImageMagick's import).
#
#   source lib.sh
#   tt_start_x                       # Xvfb on a free display; sets DISPLAY
#   tt_start_window CLASS CMD...     # starts CMD, waits for its window; sets TT_WINDOW
#   tt_key KEY...                    # xdotool key names, TT_DELAY ms apart
#   tt_type TEXT
#   tt_shot FILE                     # a screenshot of the window
#   tt_share FILE RRGGBB             # the share of the window's pixels in that colour
#   tt_wait_share RRGGBB MIN MAX     # until the share lies between MIN and MAX
#   tt_wait_file FILE [TEXT]         # until the file exists (and holds TEXT)
#
# Every wait gives up after TT_TIMEOUT seconds and fails the test.

set -u
TT_WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvesta-terminal-XXXXXX")
TT_TIMEOUT=${TT_TIMEOUT:-30}
TT_DELAY=${TT_DELAY:-20}
TT_X_PID=
TT_APP_PID=
TT_WINDOW=
TT_NAME=${TT_NAME:-terminal}

TT_ON_CLEANUP=:  # a command that ends what the window's programs leave running

tt_cleanup() {
  # Only what this test started, by its process id.
  eval "$TT_ON_CLEANUP" >/dev/null 2>&1
  [ -n "$TT_APP_PID" ] && kill "$TT_APP_PID" 2>/dev/null
  [ -n "$TT_X_PID" ] && kill "$TT_X_PID" 2>/dev/null
  [ -n "$TT_APP_PID" ] && wait "$TT_APP_PID" 2>/dev/null
  [ -n "$TT_X_PID" ] && wait "$TT_X_PID" 2>/dev/null
  rm -rf "$TT_WORK"
}
trap tt_cleanup EXIT

tt_skip() {
  echo "SKIP: $TT_NAME: $*"
  exit 77
}

tt_fail() {
  echo "FAIL: $TT_NAME: $*" >&2
  if [ -n "$TT_WINDOW" ] && tt_shot "$TT_WORK/failure.png" 2>/dev/null; then
    local keep=${QV_TERMINAL_SHOTS:-}
    if [ -n "$keep" ]; then
      mkdir -p "$keep" && cp "$TT_WORK/failure.png" "$keep/$TT_NAME-failure.png"
      echo "the window at the failure: $keep/$TT_NAME-failure.png" >&2
    fi
  fi
  exit 1
}

tt_start_x() {
  # -displayfd picks a free display and writes its number once the server
  # takes connections; -noreset keeps it from starting afresh (and refusing
  # connections meanwhile) each time its last client leaves.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$TT_WORK/display" >"$TT_WORK/xvfb.log" 2>&1 &
  TT_X_PID=$!
  local deadline=$((SECONDS + TT_TIMEOUT))
  while [ ! -s "$TT_WORK/display" ]; do
    kill -0 "$TT_X_PID" 2>/dev/null || tt_skip "Xvfb does not start: $(tail -n 3 "$TT_WORK/xvfb.log")"
    [ $SECONDS -ge $deadline ] && tt_skip "Xvfb does not start"
    sleep 0.1
  done
  export DISPLAY=":$(tr -d '\n' < "$TT_WORK/display")"
}

# A terminal that cannot open its window here is skipped, with what it said.
tt_start_window() {
  local class=$1
  shift
  "$@" >"$TT_WORK/app.log" 2>&1 &
  TT_APP_PID=$!
  local deadline=$((SECONDS + TT_TIMEOUT))
  while :; do
    TT_WINDOW=$(xdotool search --onlyvisible --class "$class" 2>/dev/null | tail -n 1)
    [ -n "$TT_WINDOW" ] && break
    kill -0 "$TT_APP_PID" 2>/dev/null || tt_skip "$1 does not start: $(tail -n 3 "$TT_WORK/app.log" | tr '\n' ' ')"
    [ $SECONDS -ge $deadline ] && tt_skip "$1 opens no window in ${TT_TIMEOUT}s"
    sleep 0.2
  done
  # No window manager: the window takes the keyboard itself.
  xdotool windowfocus "$TT_WINDOW" 2>/dev/null || tt_fail "cannot focus the window"
}

tt_key() { xdotool key --delay "$TT_DELAY" "$@" || tt_fail "xdotool key $*"; }
tt_type() { xdotool type --delay 12 -- "$1" || tt_fail "xdotool type $1"; }

# import would wait for a click on a window that is gone: asks first.
tt_shot() { xdotool getwindowname "$TT_WINDOW" >/dev/null 2>&1 && timeout 20 import -window "$TT_WINDOW" "png:$1" 2>/dev/null; }

# The share (0 to 1) of the screenshot's pixels within a few steps of the
# colour.
tt_share() {
  convert "$1" -format %c histogram:info:- 2>/dev/null | awk -v want="$2" '
    function hex(s,   i, n) {
      n = 0
      for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", tolower(substr(s, i, 1))) - 1
      return n
    }
    BEGIN { r = hex(substr(want, 1, 2)); g = hex(substr(want, 3, 2)); b = hex(substr(want, 5, 2)) }
    {
      n = $1 + 0; total += n
      if (match($0, /#[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]/)) {
        c = substr($0, RSTART + 1, 6)
        dr = hex(substr(c, 1, 2)) - r; dg = hex(substr(c, 3, 2)) - g; db = hex(substr(c, 5, 2)) - b
        if (dr * dr <= 64 && dg * dg <= 64 && db * db <= 64) hit += n
      }
    }
    END { printf "%.4f\n", total ? hit / total : 0 }'
}

# Waits until the window shows the colour over a share between MIN and MAX;
# the last screenshot stays in $TT_WORK/last.png.
tt_wait_share() {
  local colour=$1 min=$2 max=$3 share=0
  local deadline=$((SECONDS + TT_TIMEOUT))
  while :; do
    if tt_shot "$TT_WORK/last.png"; then
      share=$(tt_share "$TT_WORK/last.png" "$colour")
      awk -v s="$share" -v lo="$min" -v hi="$max" 'BEGIN { exit !(s >= lo && s <= hi) }' && return 0
    fi
    [ $SECONDS -ge $deadline ] && tt_fail "the window never showed #$colour over $min to $max of it (last: $share)"
    sleep 0.2
  done
}

tt_wait_file() {
  local deadline=$((SECONDS + TT_TIMEOUT))
  while [ ! -e "$1" ] || { [ $# -gt 1 ] && ! grep -qxF -- "$2" "$1"; }; do
    [ $SECONDS -ge $deadline ] && tt_fail "never came: $1 ${2:-}"
    sleep 0.1
  done
}
