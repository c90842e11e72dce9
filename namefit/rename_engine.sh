nl='
'
renamed=0 before=0 left=0 journal_ended=false
# The dry run's renames, as if made: the names moved away and the names
# given, one a line.
gone=$nl added=$nl
lowers=abcdefghijklmnopqrstuvwxyz uppers=ABCDEFGHIJKLMNOPQRSTUVWXYZ
pairs=aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ
journal_signature='# RNAME.UNDO: the journal of the renames RNAME.SH made in this folder.'
journal_mark='# The renames, one a line, the first made first:'
journal_undone='every rename above is taken back'

# True when a file, a folder or a link (even a broken one) bears the name,
# the dry run's renames counted as made.
exists() {
  case $added in *"$nl$1$nl"*) return 0 ;; esac
  case $gone in *"$nl$1$nl"*) return 1 ;; esac
  [ -e "$1" ] || [ -L "$1" ]
}

# Sets split_head to the text $1 up to its first $2 and split_rest to
# what follows that; false when $1 holds no $2.  (posh takes no quoted
# text before the "*" of ${name%%pattern}, and no quoted $2 in a pattern
# applied to $1: hence the copies.)
split_at() {
  split_text=$1 split_mark=$2
  case $split_text in *"$split_mark"*) ;; *) return 1 ;; esac
  split_rest=${split_text#*"$split_mark"}
  split_head=${split_text%"$split_rest"}
  split_head=${split_head%"$split_mark"}
}

# Notes a rename of the dry run as made: $1 is gone, $2 is there.
pretend_rename() {
  if split_at "$added" "$nl$1$nl"; then added=$split_head$nl$split_rest; fi
  if split_at "$gone" "$nl$2$nl"; then gone=$split_head$nl$split_rest; fi
  gone=$gone$1$nl added=$added$2$nl
}

# Sets other to the letter $1 in the other case; empty for a non-letter.
other_case() {
  other=''
  case $pairs in
    *"$1"*)
      case $lowers in
        *"$1"*) other=${pairs#*"$1"} other=${other%"${other#?}"} ;;
        *) split_at "$pairs" "$1"; other=${split_head#"${split_head%?}"} ;;
      esac ;;
  esac
}

# Sets pattern to a shell pattern of the name $1 without regard to letter
# case: [aA] for each letter and quoted text for everything else.
make_pattern() {
  pattern='' rest=$1
  while [ -n "$rest" ]; do
    char=${rest%"${rest#?}"} rest=${rest#?}
    other_case "$char"
    if [ -n "$other" ]; then
      pattern="${pattern}[$char$other]"
    elif [ "$char" = "'" ]; then
      pattern="$pattern\\'"
    else
      pattern="$pattern'$char'"
    fi
  done
}

# Sets matches to the number of files here whose name is $1 without regard
# to letter case, and found to one of them (empty when there is none), the
# dry run's renames counted as made.  The shell expands the pattern of the
# name to the names in this folder.
lookup() {
  make_pattern "$1"
  length=${#1} matches=0 found=''
  eval "set -- $pattern"
  for name do
    # A pattern that matches nothing stands for itself, longer than $1.
    if [ "${#name}" -eq "$length" ] && exists "$name"; then
      matches=$((matches + 1)) found=$name
    fi
  done
  if [ "$added" != "$nl" ] &&
    eval "case \$added in *\"\$nl\"$pattern\"\$nl\"*) true ;; *) false ;; esac"; then
    rest=${added#"$nl"}
    while [ -n "$rest" ]; do
      split_at "$rest" "$nl"
      name=$split_head rest=$split_rest
      eval "case \$name in $pattern) matches=\$((matches + 1)) found=\$name ;; esac"
    done
  fi
}

# Sets quoted to the name $1 as it stands between single quotes, each "'"
# written '\''.
quote() {
  quoted='' rest=$1
  while :; do
    case $rest in
      *\'*) quoted=$quoted${rest%%\'*}\'\\\'\' rest=${rest#*\'} ;;
      *) quoted=$quoted$rest; return ;;
    esac
  done
}

# Sets unquoted to the text $1 with each '\'' as the "'" it stands for.
unquote() {
  unquoted='' rest=$1
  while :; do
    case $rest in
      *"'\\''"*)
        split_at "$rest" "'\\''"
        unquoted=$unquoted$split_head\' rest=$split_rest ;;
      *) unquoted=$unquoted$rest; return ;;
    esac
  done
}

# Sets evidence to the inode number and the size of the file that bears
# the name $1 exactly, as "INODE SIZE"; empty when there is none (or it is
# no file with a size, a device).
evidence_of() {
  evidence=''
  set -f
  # shellcheck disable=SC2046
  set -- $(ls -din -- "$1" 2>/dev/null)
  set +f
  if [ $# -ge 6 ]; then
    case $1$6 in '' | *[!0-9]*) ;; *) evidence="$1 $6" ;; esac
  fi
}

# Sets journal_kind (renaming or renamed), journal_from and journal_to
# to the names of the journal line $1, and journal_evidence to its inode
# number and size ("" in a line of an earlier RNAME.SH, which had none):
#   renaming 'OLD' 'NEW' INODE SIZE   (written just before the mv)
#   renamed 'OLD' 'NEW' INODE SIZE    (written once the mv is done)
# False when the line is not one, whole.
read_journal_line() {
  journal_evidence='' text=$1
  case $text in
    *"'") ;;
    *"' "[0-9]*" "[0-9]*)
      journal_evidence=${text##*"' "} text=${text%"$journal_evidence"}
      text=${text% }
      case $journal_evidence in *[!0-9\ ]* | *" "*" "*) return 1 ;; esac ;;
    *) return 1 ;;
  esac
  case $text in
    "renamed '"*"'") journal_kind=renamed body=${text#"renamed '"} ;;
    "renaming '"*"'") journal_kind=renaming body=${text#"renaming '"} ;;
    *) return 1 ;;
  esac
  body=${body%\'}
  case $body in *"' '"*"' '"*) return 1 ;; esac
  split_at "$body" "' '" || return 1
  unquote "$split_rest"
  journal_to=$unquoted
  unquote "$split_head"
  journal_from=$unquoted
  case $journal_from/$journal_to in /* | */ | */*/*) return 1 ;; esac
  quote "$journal_from"
  line_again="$journal_kind '$quoted' '"
  quote "$journal_to"
  [ "$text" = "$line_again$quoted'" ]
}

# Adds the rename of $1 to $2, of the file of evidence $3, to the renames
# read from the journal.
add_entry() {
  journal_entries=$((journal_entries + 1)) journal_done=false
  eval "journal_from_$journal_entries=\$1 journal_to_$journal_entries=\$2"
  eval "journal_evidence_$journal_entries=\$3"
  journal_pairs=$journal_pairs$2/$1$nl
}

# Settles the line "renaming" read last that no line "renamed" followed:
# the run ended between the two (a kill, a power loss, a full disk) or its
# mv failed.  It counts as a rename only when the file that bears the new
# name is the file the line names (its inode number and size) and no file
# bears the old name; otherwise the mv was never made and it counts for
# nothing.
settle_pending() {
  [ -n "$pending" ] || return 0
  pending=''
  [ -n "$pending_evidence" ] || return 0
  if [ -e "$pending_from" ] || [ -L "$pending_from" ]; then return 0; fi
  evidence_of "$pending_to"
  if [ "$evidence" = "$pending_evidence" ]; then
    add_entry "$pending_from" "$pending_to" "$pending_evidence"
  fi
}

# Reads the journal $journal: sets journal_entries to the number of renames
# it records since its last line "every rename above is taken back",
# journal_from_N and journal_to_N to the names of the N-th, journal_pairs
# to one line NEW/OLD for each, journal_done when such a line ends it, and
# journal_here when there is a journal.  A damaged line is passed over
# with a word on standard error.  False, with journal_fault, when a file
# of that name is here but is not RNAME.SH's journal (a link, a folder,
# another file, or a journal whose head was cut short).
read_journal() {
  journal_entries=0 journal_pairs=$nl journal_done=false journal_here=false
  if [ ! -e "$journal" ] && [ ! -L "$journal" ]; then return 0; fi
  journal_fault="not the journal of RNAME.SH (move it away first)"
  if [ -L "$journal" ] || [ ! -f "$journal" ] || [ ! -r "$journal" ]; then return 1; fi
  journal_here=true line_number=0 reading=false pending=''
  while IFS= read -r line || [ -n "$line" ]; do
    line_number=$((line_number + 1))
    if [ "$line_number" -eq 2 ] && [ "$line" != "$journal_signature" ]; then return 1; fi
    if ! $reading; then
      if [ "$line" = "$journal_mark" ]; then reading=true; fi
    elif [ "$line" = "$journal_undone" ]; then
      journal_entries=0 journal_pairs=$nl journal_done=true pending=''
    elif read_journal_line "$line"; then
      if [ "$journal_kind" = renaming ]; then
        settle_pending
        pending=${line#renaming} pending_from=$journal_from pending_to=$journal_to
        pending_evidence=$journal_evidence
      elif [ -n "$pending" ] && [ "$pending" = "${line#renamed}" ]; then
        pending=''
        add_entry "$journal_from" "$journal_to" "$journal_evidence"
      else
        settle_pending
        add_entry "$journal_from" "$journal_to" "$journal_evidence"
      fi
    else
      printf '%s, line %s: damaged, passed over\n' "$journal" "$line_number" >&2
    fi
  done < "$journal"
  settle_pending
  if [ "$line_number" -lt 2 ]; then return 1; fi
  journal_fault="its head is cut short, so no rename can be added (move it away first)"
  $reading
}

# Puts the journal (and the renames) on the disk, where the system has
# sync, once this run has renamed a file or taken one back.
sync_journal() {
  if [ "$renamed" -gt 0 ] && ! $dry_run && command -v sync >/dev/null 2>&1; then sync; fi
}

# Gives the journal a line end when it ends inside a line (a run stopped
# by a full disk), so that the cut line stays one damaged line and the
# next line written stays whole; false when that cannot be written.  Once
# a run.
end_journal_line() {
  if $journal_ended || [ ! -s "$journal" ]; then journal_ended=true; return 0; fi
  if [ -n "$(tail -c 1 -- "$journal")" ]; then
    printf '\n' >> "$journal" || return 1
  fi
  journal_ended=true
}

# Ends the run with status 4: the journal is not one RNAME.SH can use.
refuse_journal() {
  printf '%s: %s; nothing renamed\n' "$journal" "$journal_fault" >&2
  exit 4
}

# Prints the count of a run, undo or not, without its line end.
say_count() {
  if $undo && $dry_run; then
    printf '%s to rename back, %s to leave as it is' "$renamed" "$left"
  elif $undo; then
    printf '%s renamed back, %s left as it was' "$renamed" "$left"
  elif $dry_run; then
    printf '%s to rename, %s to leave as it is' "$renamed" "$left"
  else
    printf '%s renamed, %s left as it was' "$renamed" "$left"
  fi
  if [ "$before" -gt 0 ] && $undo; then printf ', %s back before' "$before"; fi
  if [ "$before" -gt 0 ] && ! $undo; then printf ', %s renamed before' "$before"; fi
}

# Ends the run after a signal, saying how far it came, with 128 and the
# signal's number.
interrupted() {
  trap '' HUP INT TERM
  sync_journal
  printf '%s interrupted: ' "$program" >&2
  say_count >&2
  echo >&2
  exit "$1"
}

# Gives the file that bears the name $2 its old name $1 again, only when
# it bears $2 exactly, is the file the journal names by its evidence $3
# (inode number and size; an entry of an earlier RNAME.SH has none), no
# other file bears $2 in another letter case and no file bears $1 in any;
# a file that bears $1 exactly has it back already.  Counts the rename as done, done before, or left, and says why
# it is left.
undo_rename() {
  lookup "$2"
  if [ "$matches" -gt 1 ]; then
    left=$((left + 1))
    printf '%s: %s files bear this name in different letter cases,' "$2" "$matches" >&2
    printf ' left as they are\n' >&2
  elif [ "$matches" -eq 0 ] || [ "$found" != "$2" ]; then
    if exists "$1"; then
      before=$((before + 1))
      printf '%s: has its old name already\n' "$1" >&2
    else
      left=$((left + 1))
      printf '%s: not found, left undone\n' "$2" >&2
    fi
  else
    evidence=$3
    if [ -n "$3" ]; then evidence_of "$2"; fi
    lookup "$1"
    if [ "$evidence" != "$3" ]; then
      left=$((left + 1))
      printf '%s: left as it is, not the file RNAME.SH renamed (its inode number or size differ)\n' \
        "$2" >&2
    elif [ "$matches" -gt 0 ]; then
      left=$((left + 1))
      printf '%s: left as it is, %s is taken\n' "$2" "$found" >&2
    elif $dry_run; then
      pretend_rename "$2" "$1"
      renamed=$((renamed + 1))
      printf '%s -> %s\n' "$2" "$1"
    elif ! exists "$1" && mv -- "$2" "$1"; then
      renamed=$((renamed + 1))
      printf '%s -> %s\n' "$2" "$1"
    else
      left=$((left + 1))
      printf '%s: not renamed back to %s\n' "$2" "$1" >&2
    fi
  fi
}

# Takes back the renames of the journal, last first, each as undo_rename
# does; when every one is back, adds the line that marks them taken back.
# Prints the count and ends the run: 0 when every one is back, 1 when one
# is left, 4 when the journal is not RNAME.SH's or cannot be marked.
undo_journal() {
  undo=true
  read_journal || refuse_journal
  if [ "$journal_entries" -eq 0 ]; then
    if $journal_done; then
      echo "nothing to undo: every rename in $journal is taken back already"
    elif $journal_here; then
      echo "nothing to undo: $journal records no rename"
    else
      echo "nothing to undo: no $journal here, so RNAME.SH renamed nothing here"
    fi
    exit 0
  fi
  entry=$journal_entries
  while [ "$entry" -gt 0 ]; do
    eval "undo_rename \"\$journal_from_$entry\" \"\$journal_to_$entry\" \"\$journal_evidence_$entry\""
    entry=$((entry - 1))
  done
  say_count
  sync_journal
  if [ "$left" -gt 0 ]; then echo; exit 1; fi
  if ! $dry_run; then
    if ! end_journal_line || ! printf '%s\n' "$journal_undone" >> "$journal"; then
      echo
      echo "$journal cannot be written: the undo is not marked done" >&2
      exit 4
    fi
    printf '; every rename is taken back'
    sync_journal
  fi
  echo
  exit 0
}

