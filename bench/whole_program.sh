#!/usr/bin/env bash
# Whole-program benchmark: CATFORM (types 3 and 1) and then NAMEFIT on
# CATFORM's type 1 NEW.DIR, each run inside a real 80x25 terminal (a private
# tmux server) with its replies piped from a key file, timed side by side
# with the floor that the same I/O costs there: two copies of the listing
# with dd in 512-byte blocks (the channels' own block size) and two with dd
# in 64 KiB blocks (what a copy costs without the system calls of small
# blocks), and CATFORM's type 3 conversion done by a mawk script
# (catform_reference.awk).  Every command of a round runs in the same
# terminal, one after the other; the table shows the median of the rounds,
# each command's time, its ratio to the two copies and (CATFORM type 3) to
# the mawk script, its peak resident memory (/usr/bin/time) and the memory
# it may take, with the goals: CATFORM at most 3.0 times the 64 KiB copies
# and 16 MiB, type 3 at most half the mawk script's time, NAMEFIT at most
# 8.0 times the 64 KiB copies and 16 MiB plus 24 bytes a listed name.
# Listings of 100,000 and 1,000,000 lines (or the sizes in LINES_LIST), of
# five kinds (or those in LISTINGS, generate_listing.awk): mixed, about one
# name every two lines, a third of them folding onto a neighbour's name so
# that NAMEFIT must number them in crowded forms; dense, 6 lines in 7 names
# of the same kind; nofold, 6 lines in 7 names in order that the fold
# leaves as they are; twice, the mixed listing given twice, so that every
# name is claimed again; mixedcase, names with lower-case letters and all
# 23 folded characters, 28% extended lines.  Each round also checks the
# programs' files: NEW.DIR of each type must equal the awk conversion's,
# NEW.NEW must have NEW.DIR's size (the fold keeps lengths), and RNAME.BAT
# must not be empty for the listings with names to fold and must be empty
# for the nofold one.  A second table, the scale series, gives each
# program's time, its ratio to the 64 KiB copies and its peak memory at each
# size of each kind, with the growth of its time from the size before
# against the growth of the listing (goal: at most 1.1 times as fast, so
# 11 times the time for 10 times the lines).
#   bench/whole_program.sh build-release/bin
#   LINES_LIST="1000000 4000000 10000000" bench/whole_program.sh build-release/bin
#   LINES_LIST="100000" LISTINGS=dense ROUNDS=5 bench/whole_program.sh build-release/bin
# A 10,000,000-line round needs about 5 GB in the temporary folder
# (TMPDIR) and a few minutes.
set -euo pipefail

bin=$(cd "${1:-build-release/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
sizes=${LINES_LIST:-"100000 1000000"}
listings=${LISTINGS:-"mixed dense nofold twice mixedcase"}
rounds=${ROUNDS:-3}
for tool in tmux /usr/bin/time awk mawk dd cmp; do
  command -v "$tool" >/dev/null || { echo "needs $tool (make bench installs it)" >&2; exit 1; }
done
for program in catform namefit; do
  [ -x "$bin/$program" ] || { echo "no $bin/$program: build first" >&2; exit 1; }
done

work=$(mktemp -d)
socket="bbs-bench-$$"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# The rounds, run inside the terminal.  Elapsed time comes from bash's
# microsecond clock around /usr/bin/time, which gives the peak memory.
cat > "$work/measure.sh" <<'EOS'
#!/usr/bin/env bash
cd "$WORK"
measure() {  # label, command...
  local label=$1 start end
  shift
  # Each command starts once the disk has taken what the one before wrote,
  # so that no command is timed with another's write-back.
  sync
  start=$EPOCHREALTIME
  /usr/bin/time -o memory.txt -f '%M' "$@" || echo "$label failed" >> problems.txt
  end=$EPOCHREALTIME
  echo "$label $start $end $(tail -n 1 memory.txt)" >> times.txt
}
copy_dd512() {
  dd if=LIST.BBS of=COPY1 bs=512 status=none
  dd if=LIST.BBS of=COPY2 bs=512 status=none
}
copy_dd64k() {
  dd if=LIST.BBS of=COPY1 bs=64k status=none
  dd if=LIST.BBS of=COPY2 bs=64k status=none
}
convert_mawk3() { LC_ALL=C exec mawk -v type=3 -f "$HERE/catform_reference.awk" LIST.BBS > AWK3.DIR; }
export -f copy_dd512 copy_dd64k convert_mawk3
# The awk conversions, made once: what each type's NEW.DIR must be.
LC_ALL=C mawk -v type=1 -f "$HERE/catform_reference.awk" LIST.BBS > AWK1.DIR
for round in $(seq "$ROUNDS"); do
  measure dd512 bash -c copy_dd512
  measure dd64k bash -c copy_dd64k
  rm -f COPY1 COPY2
  measure mawk3 bash -c convert_mawk3
  measure catform3 "$BIN/catform" < catform3.keys
  cmp -s NEW.DIR AWK3.DIR || echo "round $round: type 3 NEW.DIR differs from the mawk conversion" >> problems.txt
  rm -f NEW.DIR AWK3.DIR
  measure catform1 "$BIN/catform" < catform1.keys
  cmp -s NEW.DIR AWK1.DIR || echo "round $round: type 1 NEW.DIR differs from the awk conversion" >> problems.txt
  measure namefit "$BIN/namefit" < namefit.keys
  [ "$(stat -c %s NEW.NEW 2>/dev/null)" = "$(stat -c %s NEW.DIR)" ] ||
    echo "round $round: NEW.NEW is not the size of NEW.DIR" >> problems.txt
  if [ "$LISTING" = nofold ]; then
    [ -f RNAME.BAT ] && [ ! -s RNAME.BAT ] || echo "round $round: RNAME.BAT is missing or not empty" >> problems.txt
  else
    [ -s RNAME.BAT ] || echo "round $round: no RNAME.BAT" >> problems.txt
  fi
  [ -f names.txt ] || LC_ALL=C grep -c -v -e '!>' -e ';' NEW.DIR > names.txt || true
  # Every round starts from the same disk: only the listing is there.
  rm -f NEW.DIR NEW.NEW RNAME.BAT RNAME.SH RNAME.TXT
done
echo finished > done.txt
EOS
chmod +x "$work/measure.sh"
printf 'LIST.BBS\r1\r' > "$work/catform1.keys"
printf 'LIST.BBS\r3\r' > "$work/catform3.keys"
printf 'NEW.DIR\r' > "$work/namefit.keys"

printf '%-8s %-9s %-8s %8s %7s %7s %6s %8s %9s %6s\n' \
  lines listing command seconds 'x dd512' 'x dd64k' 'x mawk' 'peak MiB' 'limit MiB' goal
for lines in $sizes; do
for listing in $listings; do
  awk -v lines="$lines" -v kind="$listing" -f "$here/generate_listing.awk" > "$work/LIST.BBS"
  rm -f "$work"/{times,problems,names,done}.txt "$work"/COPY? "$work"/NEW.* "$work"/RNAME.* \
    "$work"/AWK?.DIR
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s bench \
    "WORK='$work' HERE='$here' BIN='$bin' ROUNDS='$rounds' LISTING='$listing' '$work/measure.sh'"
  waited=0
  until [ -f "$work/done.txt" ]; do
    sleep 0.5
    waited=$((waited + 1))
    if [ "$waited" -gt 3600 ]; then echo "gave up waiting for the rounds" >&2; exit 1; fi
  done
  tmux -L "$socket" kill-server 2>/dev/null || true
  if [ -s "$work/problems.txt" ]; then
    cat "$work/problems.txt" >&2
    exit 1
  fi
  LC_ALL=C awk -v lines="$lines" -v listing="$listing" -v names="$(cat "$work/names.txt")" \
    -v series="$work/series.txt" '
    { seconds[$1, ++count[$1]] = $3 - $2; memory[$1, count[$1]] = $4 }
    # The median of the rounds (the upper one of an even count).
    function median(label, kind,    n, i, j, v, t) {
      n = count[label]
      for (i = 1; i <= n; i++) v[i] = (kind == "s" ? seconds[label, i] : memory[label, i])
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) {
        t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
      }
      return v[int(n / 2) + 1]
    }
    END {
      dd512 = median("dd512", "s"); dd64k = median("dd64k", "s"); mawk3 = median("mawk3", "s")
      limit["catform3"] = 16; limit["catform1"] = 16; limit["namefit"] = 16 + 24 * names / 1048576
      ratio["catform3"] = 3.0; ratio["catform1"] = 3.0; ratio["namefit"] = 8.0
      split("dd512 dd64k mawk3 catform3 catform1 namefit", labels, " ")
      for (k = 1; k <= 6; k++) {
        label = labels[k]; t = median(label, "s"); m = median(label, "m") / 1024
        versus = (label == "mawk3" || label == "catform3") ? sprintf("%6.2f", t / mawk3) : ""
        if (label in limit) {
          met = t / dd64k <= ratio[label] && m <= limit[label] && \
                (label != "catform3" || t / mawk3 <= 0.5)
          printf "%s %s %s %.3f %.3f %.1f %.1f\n", listing, lines, label, t, dd64k, m,
            limit[label] >> series
          printf "%-8s %-9s %-8s %8.3f %7.2f %7.2f %6s %8.1f %9.1f %6s\n", lines, listing, label,
            t, t / dd512, t / dd64k, versus, m, limit[label], met ? "met" : "MISSED"
        } else {
          printf "%-8s %-9s %-8s %8.3f %7.2f %7.2f %6s %8.1f %9s %6s\n", lines, listing, label,
            t, t / dd512, t / dd64k, versus, m, "", ""
        }
      }
    }' "$work/times.txt"
done
done
rm -f "$work/LIST.BBS"

# The scale series: each program at each size of each kind, from the rounds
# above; "x time" is the growth of its time from the size before, "x lines"
# the growth of the listing.
echo
printf '%-9s %-8s %-9s %8s %7s %8s %9s %7s %7s %6s\n' \
  listing command lines seconds 'x dd64k' 'peak MiB' 'limit MiB' 'x time' 'x lines' goal
LC_ALL=C sort -k1,1 -k3,3 -s "$work/series.txt" | LC_ALL=C awk '
  {
    same = ($1 == kind && $3 == program)
    grow = same ? sprintf("%7.2f %7.1f", $4 / seconds, $2 / lines) : sprintf("%7s %7s", "", "")
    goal = same ? (($4 / seconds <= 1.1 * $2 / lines && $6 <= $7) ? "met" : "MISSED") \
                : ($6 <= $7 ? "met" : "MISSED")
    printf "%-9s %-8s %-9s %8.3f %7.2f %8.1f %9.1f %s %6s\n", $1, $3, $2, $4, $4 / $5, $6, $7,
      grow, goal
    kind = $1; program = $3; seconds = $4; lines = $2
  }'
