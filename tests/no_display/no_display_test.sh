#!/usr/bin/env bash
# Each program, and `make run`, started where no display can be opened, says
# in one line that one is needed and ends with a failure status (not Qt's
# abort with its advice to reinstall).
#   no_display_test.sh <build>/bin <source folder>
set -uo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
check() {  # check <what> <expected first words> <status> <stderr>
  local lines
  lines=$(printf '%s' "$4" | grep -c '')
  if [ "$3" -eq 0 ] || [ "$3" -ge 124 ] || [ "$lines" -ne 1 ] || [[ "$4" != "$2"* ]]; then
    echo "FAIL: $1: status $3, standard error:"
    printf '%s\n' "$4"
    failed=1
  fi
}

# case name | environment
cases=(
  "no display named|"
  "X11 chosen, no display named|QT_QPA_PLATFORM=xcb"
  "a Wayland display named that is not there|WAYLAND_DISPLAY=wayland-clockkit-none"
  "an X display named that is not there|DISPLAY=:65001"
)
for program in brasswick tolvane spirrel; do
  for c in "${cases[@]}"; do
    # shellcheck disable=SC2086 # the case's variables, one word each
    err=$(cd "$tmp" && env -i PATH=/usr/bin:/bin HOME="$tmp" XDG_RUNTIME_DIR="$tmp" ${c#*|} \
          timeout 60 "$bin/$program" 2>&1 >/dev/null)
    check "$program, ${c%%|*}" "$program: a graphical display is needed" $? "$err"
  done
done

# make run says it before it builds anything.
err=$(env -i PATH=/usr/bin:/bin HOME="$tmp" make -s -C "$src" BUILD="$tmp/none" run 2>&1 >/dev/null)
status=$?
err=$(printf '%s\n' "$err" | grep -v '^make: \*\*\*')
check "make run" "make run: a graphical display is needed" $status "$err"
[ -e "$tmp/none" ] && { echo "FAIL: make run went on to build"; failed=1; }
exit $failed
