#!/usr/bin/env bash
# Whole-program benchmark: CATFORM (type 1) and then NAMEFIT on CATFORM's
# output, each run inside a real 80x25 terminal (a private tmux server), timed
# side by side with the least that the same I/O costs there: two copies of
# the listing with dd in 512-byte blocks, two with cat, and CATFORM's
# conversion done by an awk script.  Prints each program's time as a ratio to
# those, and each program's peak resident memory, for listings of 100,000 and
# 1,000,000 lines (or the sizes given in LINES).
#   bench/whole_program.sh build/bin
set -euo pipefail

bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
sizes=${LINES_LIST:-"100000 1000000"}
rounds=${ROUNDS:-3}
for tool in tmux /usr/bin/time awk; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d)
socket="bbs-bench-$$"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# The commands measured, by label; each runs in $work with the terminal as
# its output.  The programs read their replies from a key file: the screen is
# the terminal, which is what costs.
cat > "$work/measure.sh" <<EOS
#!/usr/bin/env bash
cd "$work"
measure() {  # label, command...
  local label=\$1; shift
  /usr/bin/time -a -o times.txt -f "\$label %e %M" "\$@"
}
copy_dd() { dd if=LIST.BBS of=COPY1 bs=512 status=none; dd if=LIST.BBS of=COPY2 bs=512 status=none; }
copy_cat() { cat LIST.BBS > COPY1; cat LIST.BBS > COPY2; }
convert_awk() {
  LC_ALL=C awk -f "$here/catform_reference.awk" LIST.BBS > AWK.TMP
  LC_ALL=C grep -v -F "  'System'" AWK.TMP > AWK.DIR || true
}
export -f copy_dd copy_cat convert_awk 2>/dev/null || true
for round in \$(seq $rounds); do
  measure dd bash -c "\$(declare -f copy_dd); copy_dd"
  measure cat bash -c "\$(declare -f copy_cat); copy_cat"
  measure awk bash -c "\$(declare -f convert_awk); here=$here; convert_awk"
  measure catform "$bin/catform" < catform.keys
  measure namefit "$bin/namefit" < namefit.keys
  rm -f COPY1 COPY2 AWK.TMP AWK.DIR
done
echo finished > done.txt
EOS
chmod +x "$work/measure.sh"
printf 'LIST.BBS\r1\r' > "$work/catform.keys"
printf 'NEW.DIR\r' > "$work/namefit.keys"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-9s %8s %8s %8s %9s %9s %9s %10s\n' lines program seconds 'x dd' 'x cat' 'x awk' 'MiB peak' 'listing'
for lines in $sizes; do
  awk -v lines="$lines" -f "$here/generate_listing.awk" > "$work/LIST.BBS"
  rm -f "$work/times.txt" "$work/done.txt"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s bench "$work/measure.sh"
  until [ -f "$work/done.txt" ]; do sleep 0.5; done
  tmux -L "$socket" kill-server 2>/dev/null || true
  size=$(( $(stat -c %s "$work/LIST.BBS") / 1048576 ))
  for label in dd cat awk catform namefit; do
    eval "t_$label=\$(awk -v l=$label '\$1 == l { print \$2 }' '$work/times.txt' | median)"
    eval "m_$label=\$(awk -v l=$label '\$1 == l { print \$3 }' '$work/times.txt' | median)"
  done
  for program in catform namefit; do
    eval "t=\$t_$program; m=\$m_$program"
    awk -v lines="$lines" -v p="$program" -v t="$t" -v dd="$t_dd" -v cat="$t_cat" \
        -v awkt="$t_awk" -v m="$m" -v size="$size" 'BEGIN {
      printf "%-9s %8s %8.2f %8.2f %9.2f %9.2f %9.1f %7d MB\n", lines, p, t,
        (dd > 0 ? t / dd : 0), (cat > 0 ? t / cat : 0), (awkt > 0 ? t / awkt : 0), m / 1024, size
    }'
  done
done
