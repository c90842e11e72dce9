#!/usr/bin/env bash
# Runs both programs from the command line with two builds on every
# listing of a folder (the corpus by default): CATFORM with each listing
# type, NAMEFIT, and each again on standard input and under -o, each in a
# folder of its own, and compares what they leave: every file byte for
# byte, standard output, standard error and the exit status.  For checking
# that a change to the command line keeps every behaviour.
#   bench/compare_command_lines.sh OLD/bin NEW/bin [FOLDER]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
listings=${3:-$here/../../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run, in a folder of the same path for both builds (a failure names
# it), kept afterwards as $work/BUILD/NAME.
case_run() {  # build, bin, name, input ("" for none), program, arguments...
  local build=$1 bin=$2 name=$3 input=$4 program=$5
  shift 5
  local folder="$work/run/$name"
  mkdir -p "$folder/out" "$work/$build"
  cp "$listing" "$folder/LIST.BBS"
  local status=0
  if [ -n "$input" ]; then
    (cd "$folder" && "$bin/$program" "$@" < "$input" > ../"$name.stdout" 2> ../"$name.stderr") ||
      status=$?
  else
    (cd "$folder" && "$bin/$program" "$@" < /dev/null > ../"$name.stdout" 2> ../"$name.stderr") ||
      status=$?
  fi
  mv "$folder" "$work/$build/$name"
  for kept in stdout stderr; do mv "$work/run/$name.$kept" "$work/$build/"; done
  echo "$status" > "$work/$build/$name.status"
}

status=0
compared=0
for listing in "$listings"/*.bbs "$listings"/*.BBS; do
  [ -f "$listing" ] || continue
  base=$(basename "$listing")
  for build in old new; do
    bin=$old
    [ "$build" = new ] && bin=$new
    for type in 1 2 3; do
      case_run "$build" "$bin" "$base.catform$type" "" catform --type="$type" LIST.BBS
      case_run "$build" "$bin" "$base.catform$type.stdin" "$listing" catform -t "$type" -
      case_run "$build" "$bin" "$base.catform$type.out" "" catform --type="$type" -o out LIST.BBS
    done
    case_run "$build" "$bin" "$base.namefit" "" namefit LIST.BBS
    case_run "$build" "$bin" "$base.namefit.stdin" "$listing" namefit --name=LIST.BBS -
    case_run "$build" "$bin" "$base.namefit.out" "" namefit -o out LIST.BBS
    case_run "$build" "$bin" "$base.missing" "" namefit NONE.BBS
    case_run "$build" "$bin" "$base.usage" "" catform --type=4 LIST.BBS
  done
done
if ! diff -r "$work/old" "$work/new" >&2; then
  status=1
fi
compared=$(find "$work/new" -maxdepth 1 -name '*.status' | wc -l)
[ "$status" = 0 ] && echo "same files, standard output, standard error and status in $compared runs"
exit "$status"
