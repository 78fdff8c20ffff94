#!/usr/bin/env bash
# The layer check (scripts/check_layers.cmake) run on small source trees of
# its own, one rule broken in each, and on the real tree's layers file: each
# broken tree must fail with the fault that names the rule, the sound tree
# must pass. Also: every library of the build is drawn in docs/layers.md and
# listed in the README's map of the source.
#
#   layer_check_test.sh SOURCE_DIR LAYERS_FILE
set -u
source_dir=$1
layers=$2
check=$source_dir/scripts/check_layers.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A tree of two libraries: low (low/low.h) and high (high/high.cpp, which
# includes low/low.h), each its own folder.
make_tree() {
  rm -rf "$work/src" && mkdir -p "$work/src/low" "$work/src/high"
  echo '#pragma once' >"$work/src/low/low.h"
  printf '#include "low/low.h"\n' >"$work/src/high/high.cpp"
  cat >"$work/layers.cmake" <<'LAYERS'
list(APPEND QV_LIBRARIES low)
set(QV_PATTERNS_low "low/*")
set(QV_FILES_low "low/low.h")
set(QV_REACH_low "low")
set(QV_TEST_REACH_low "low")
list(APPEND QV_LIBRARIES high)
set(QV_PATTERNS_high "high/*")
set(QV_FILES_high "high/high.cpp")
set(QV_REACH_high "high;low")
set(QV_TEST_REACH_high "high;low")
LAYERS
}

# name | what breaks the rule (run in $work) | a text the fault must hold
cases=(
  "sound tree||"
  "FILES name another folder|sed -i 's#QV_PATTERNS_high \"high/\\*\"#QV_PATTERNS_high \"high/* low/*\"#' layers.cmake|FILES is \"high/* low/*\""
  "a file claimed outside the folder|sed -i 's#QV_FILES_high \"high/high.cpp\"#QV_FILES_high \"high/high.cpp;low/low.h\"#' layers.cmake|low/low.h is outside its folder"
  "a folder of no library|mkdir src/stray && touch src/stray/stray.h|src/stray/: a folder that is no library's"
  "a file directly in src|touch src/loose.h|loose.h: belongs to no library"
  "a folder within a folder|mkdir src/high/inner && touch src/high/inner/x.h|high/inner/x.h: belongs to no library"
  "a library without its folder|mv src/low src/lower|library low: there is no folder src/low"
  "an include upwards|printf '#include \"high/high.h\"\\n' >>src/low/low.h && touch src/high/high.h && sed -i 's#\"high/high.cpp\"#\"high/high.cpp;high/high.h\"#' layers.cmake|low/low.h: includes high/high.h of library high"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name breaks expected <<<"$entry"
  make_tree
  if [ -n "$breaks" ]; then (cd "$work" && eval "$breaks"); fi
  out=$(cmake -DLAYERS="$work/layers.cmake" -DSRC="$work/src" -P "$check" 2>&1)
  status=$?
  if [ -z "$expected" ]; then
    [ $status -eq 0 ] || fail "$name: refused: $out"
  elif [ $status -eq 0 ]; then
    fail "$name: passed the check"
  elif [[ "$out" != *"$expected"* ]]; then
    fail "$name: the fault does not say \"$expected\": $out"
  fi
done

# The real tree passes, and every one of its libraries is in the documents.
out=$(cmake -DLAYERS="$layers" -DSRC="$source_dir/src" -P "$check" 2>&1) ||
  fail "the source tree breaks the layer rule: $out"
libraries=$(sed -n 's/^list(APPEND QV_LIBRARIES \(.*\))$/\1/p' "$layers")
for lib in $libraries; do
  grep -q "${lib}/" "$source_dir/docs/layers.md" || fail "docs/layers.md does not draw ${lib}/"
  grep -q "^  | \`${lib}/\` |" "$source_dir/README.md" || fail "the README's map of the source has no line for ${lib}/"
done

[ $failures -eq 0 ] && echo "layer check: all cases hold"
exit $((failures > 0))
