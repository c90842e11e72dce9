#!/usr/bin/env bash
# Whole-program benchmark: CATFORM (type 1) and then NAMEFIT on CATFORM's
# NEW.DIR, each run inside a real 80x25 terminal (a private tmux server) with
# its replies piped from a key file, timed side by side with the least that
# the same I/O costs there: two copies of the listing with dd in 512-byte
# blocks (the programs' own block size), two with cat, and CATFORM's
# conversion done by an awk script.  Every command of a round runs in the
# same terminal, one after the other; the table shows the median of the
# rounds, each program's time as a ratio to the three, its peak resident
# memory and the memory it may take, for listings of 100,000 and 1,000,000
# lines (or the sizes in LINES_LIST), each of three kinds (or those in
# LISTINGS, generate_listing.awk): the mixed listing, about one name every
# two lines, a third of them folding onto a neighbour's name so that
# NAMEFIT must number them in crowded forms; the dense one, 6 lines in 7
# names of the same kind; and the nofold one, 6 lines in 7 names in order
# that the fold leaves as they are (and, when named, the twice one: the
# mixed listing given twice, so that every name is claimed again).  Each round also checks the programs'
# files: NEW.DIR must equal the awk conversion's, NEW.NEW must have
# NEW.DIR's size (the fold keeps lengths), and RNAME.BAT must not be empty
# for the listings with names to fold and must be empty for the nofold one.
# A second table, the scale series, gives NAMEFIT's time, its ratio to the
# dd copies and its peak memory at each size of each kind, with the growth
# of its time from the size before against the growth of the listing: a
# step that grows faster than the listing shows there (goal: at most 1.2
# times as fast).
#   bench/whole_program.sh build/bin
#   LINES_LIST="100000 1000000 10000000" bench/whole_program.sh build/bin
#   LINES_LIST="100000" LISTINGS=dense ROUNDS=5 bench/whole_program.sh build/bin
# A 10,000,000-line round needs about 5 GB in the temporary folder
# (TMPDIR) and a few minutes.
set -euo pipefail

bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
sizes=${LINES_LIST:-"100000 1000000"}
listings=${LISTINGS:-"mixed dense nofold"}
rounds=${ROUNDS:-3}
for tool in tmux /usr/bin/time awk cmp; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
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
  start=$EPOCHREALTIME
  /usr/bin/time -o memory.txt -f '%M' "$@" || echo "$label failed" >> problems.txt
  end=$EPOCHREALTIME
  echo "$label $start $end $(tail -n 1 memory.txt)" >> times.txt
}
copy_dd() {
  dd if=LIST.BBS of=COPY1 bs=512 status=none
  dd if=LIST.BBS of=COPY2 bs=512 status=none
}
copy_cat() { cat LIST.BBS > COPY1; cat LIST.BBS > COPY2; }
convert_awk() {
  LC_ALL=C awk -f "$HERE/catform_reference.awk" LIST.BBS > AWK.TMP
  LC_ALL=C grep -v -F "  'System'" AWK.TMP > AWK.DIR || true
}
export -f copy_dd copy_cat convert_awk
for round in $(seq "$ROUNDS"); do
  measure dd bash -c copy_dd
  measure cat bash -c copy_cat
  measure awk bash -c convert_awk
  measure catform "$BIN/catform" < catform.keys
  measure namefit "$BIN/namefit" < namefit.keys
  cmp -s NEW.DIR AWK.DIR || echo "round $round: NEW.DIR differs from the awk conversion" >> problems.txt
  [ "$(stat -c %s NEW.NEW 2>/dev/null)" = "$(stat -c %s NEW.DIR)" ] ||
    echo "round $round: NEW.NEW is not the size of NEW.DIR" >> problems.txt
  if [ "$LISTING" = nofold ]; then
    [ -f RNAME.BAT ] && [ ! -s RNAME.BAT ] || echo "round $round: RNAME.BAT is missing or not empty" >> problems.txt
  else
    [ -s RNAME.BAT ] || echo "round $round: no RNAME.BAT" >> problems.txt
  fi
  [ -f names.txt ] || LC_ALL=C grep -c -v -e '!>' -e ';' NEW.DIR > names.txt || true
  # Every round starts from the same disk: only the listing is there.
  rm -f COPY1 COPY2 AWK.TMP AWK.DIR NEW.DIR NEW.NEW RNAME.BAT RNAME.TXT
done
echo finished > done.txt
EOS
chmod +x "$work/measure.sh"
printf 'LIST.BBS\r1\r' > "$work/catform.keys"
printf 'NEW.DIR\r' > "$work/namefit.keys"

printf '%-8s %-7s %-8s %8s %6s %6s %6s %9s %9s %5s\n' \
  lines listing command seconds 'x dd' 'x cat' 'x awk' 'peak MiB' 'limit MiB' goal
for lines in $sizes; do
for listing in $listings; do
  awk -v lines="$lines" -v kind="$listing" -f "$here/generate_listing.awk" > "$work/LIST.BBS"
  rm -f "$work"/{times,problems,names,done}.txt "$work"/COPY? "$work"/NEW.* "$work"/RNAME.*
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
      dd = median("dd", "s"); cat = median("cat", "s"); awkt = median("awk", "s")
      limit["catform"] = 16; limit["namefit"] = 16 + 24 * names / 1048576
      ratio["catform"] = 1.2; ratio["namefit"] = 2
      split("dd cat awk catform namefit", labels, " ")
      for (k = 1; k <= 5; k++) {
        label = labels[k]; t = median(label, "s"); m = median(label, "m") / 1024
        if (label == "namefit") {
          printf "%s %s %.3f %.3f %.1f %.1f\n", listing, lines, t, dd, m, limit[label] >> series
        }
        if (label in limit) {
          goal = (t / dd <= ratio[label] && m <= limit[label]) ? "met" : "MISSED"
          printf "%-8s %-7s %-8s %8.3f %6.2f %6.2f %6.2f %9.1f %9.1f %5s\n", lines, listing, label, t,
            t / dd, t / cat, t / awkt, m, limit[label], goal
        } else {
          printf "%-8s %-7s %-8s %8.3f %6.2f %6.2f %6.2f %9.1f %9s %5s\n", lines, listing, label, t,
            t / dd, t / cat, t / awkt, m, "", ""
        }
      }
    }' "$work/times.txt"
done
done
rm -f "$work/LIST.BBS"

# The scale series: NAMEFIT at each size of each kind, from the rounds above.
echo
printf '%-7s %-9s %8s %6s %9s %9s %7s %7s %5s\n' \
  listing lines seconds 'x dd' 'peak MiB' 'limit MiB' 'x time' 'x lines' goal
LC_ALL=C sort -k1,1 -s "$work/series.txt" | LC_ALL=C awk '
  {
    grow = ($1 == kind) ? sprintf("%7.2f %7.1f", $3 / seconds, $2 / lines) : sprintf("%7s %7s", "", "")
    goal = ($1 == kind) ? (($3 / seconds <= 1.2 * $2 / lines && $5 <= $6) ? "met" : "MISSED") \
                        : ($5 <= $6 ? "met" : "MISSED")
    printf "%-7s %-9s %8.3f %6.2f %9.1f %9.1f %s %5s\n", $1, $2, $3, $3 / $4, $5, $6, grow, goal
    kind = $1; seconds = $3; lines = $2
  }'
