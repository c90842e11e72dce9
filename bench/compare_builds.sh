#!/usr/bin/env bash
# Runs CATFORM (type 1) and then NAMEFIT on its NEW.DIR with two builds, on
# the same generated listing, each in its own private 80x25 tmux terminal,
# and compares what they leave: every file byte for byte and each program's
# final screen, colours included.  For checking that a change to the hot
# paths keeps every behaviour.
#   bench/compare_builds.sh OLD/bin NEW/bin [lines]
#   KIND=dense bench/compare_builds.sh OLD/bin NEW/bin 10000000   (a kind of
#     generate_listing.awk: mixed, the default, dense, nofold, twice or
#     mixedcase)
#   LISTING=my.bbs bench/compare_builds.sh OLD/bin NEW/bin   (a given listing)
#   TYPE=3 bench/compare_builds.sh OLD/bin NEW/bin   (CATFORM's type, 1 unless
#     told)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
lines=${3:-100000}
work=$(mktemp -d)
# A server of its own for each run: a new one on the socket of a server
# still going away can fail to start ("server exited unexpectedly").
sockets=()
# shellcheck disable=SC2317 # run by the trap below, which shellcheck does not follow
cleanup() {
  for socket in "${sockets[@]}"; do tmux -L "$socket" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "${LISTING:-}" ]; then
  cp "$LISTING" "$work/LIST.BBS"
else
  awk -v lines="$lines" -v kind="${KIND:-mixed}" -f "$here/generate_listing.awk" > "$work/LIST.BBS"
fi
printf 'LIST.BBS\r%s\r' "${TYPE:-1}" > "$work/catform.keys"
printf 'NEW.DIR\r' > "$work/namefit.keys"

# One build: its files in $work/NAME/, its screens in NAME.catform and
# NAME.namefit.
run() {  # name, bin directory
  local name=$1 bin
  bin=$(cd "$2" && pwd)
  mkdir "$work/$name"
  cp "$work/LIST.BBS" "$work/$name/"
  for program in catform namefit; do
    rm -f "$work/ended"
    local socket="bbs-compare-$$-$name-$program"
    sockets+=("$socket")
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s compare \
      "cd '$work/$name' && '$bin/$program' < '$work/$program.keys'; touch '$work/ended'; sleep 60"
    until [ -f "$work/ended" ]; do sleep 0.2; done
    tmux -L "$socket" capture-pane -p -e -t compare > "$work/$name.$program"
    tmux -L "$socket" kill-server
  done
}
run old "$1"
run new "$2"

status=0
for file in $( (cd "$work/old" && ls; cd "$work/new" && ls) | sort -u); do
  if ! cmp -s "$work/old/$file" "$work/new/$file"; then
    echo "differs: $file" >&2
    status=1
  fi
done
for program in catform namefit; do
  if ! cmp -s "$work/old.$program" "$work/new.$program"; then
    echo "differs: $program's final screen" >&2
    diff "$work/old.$program" "$work/new.$program" >&2 || true
    status=1
  fi
done
[ "$status" = 0 ] && echo "same files ($(cd "$work/new" && printf '%s ' *)) and same final screens"
exit "$status"
