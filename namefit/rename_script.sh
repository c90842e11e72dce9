#!/bin/sh
if [ -f "$0" ] && [ -r "$0" ]; then case $(tail -n 1 -- "$0") in finish) ;; *) echo 'RNAME.SH ends early: it was not written whole; nothing renamed' >&2; exit 3 ;; esac; else echo 'RNAME.SH cannot read itself: run it as sh RNAME.SH' >&2; exit 2; fi
# Written by NAMEFIT: gives the files of the converted listing their new
# names, as RNAME.BAT does under DOS, and records each rename in the
# journal RNAME.UNDO beside them.  Run it in the folder that holds them:
#   sh RNAME.SH [-n] [-u] [-h]        (sh RNAME.SH -h tells more)
# The line above reads the script's last line, which must be "finish":
# a script cut short renames nothing.  rename_guarded does one guarded
# rename; each line "r OLD NEW" at the end is one listed file.  Names with
# bytes of 128 and above (code page 437 in the listing) stand in "r8" lines
# as octal escapes, with their UTF-8 spelling after them, so that the
# script is plain ASCII in any locale.

# Bytes are characters, and letter ranges and cases are those of ASCII.
LC_ALL=C
export LC_ALL

usage() {
  cat <<'END_OF_USAGE'
usage: sh RNAME.SH [-n] [-u] [-h]
Gives the listed files in this folder their new names, and records each
rename in the journal RNAME.UNDO here.
  -n  dry run: show what would be renamed, change nothing
  -u  undo: take back the renames RNAME.UNDO records, last first
      (sh RNAME.UNDO does the same)
  -h  show this help
A file is renamed only when exactly one file bears its old name and none
bears its new name, without regard to letter case; a name of code page 437
also matches its UTF-8 spelling.  The new name takes the letter case of
the file found, and the undo gives back the old name byte for byte.  What
is left as it is gets one line on standard error.
Exit status: 0 when every rename is done or was done before, 1 when one
is left undone, 2 for a wrong option, 3 when the script was not written
whole, 4 when RNAME.UNDO cannot be written or is not RNAME.SH's journal,
129, 130 or 143 when interrupted by SIGHUP, SIGINT or SIGTERM.
END_OF_USAGE
}

dry_run=false undo=false
while getopts nuh option; do
  case $option in
    n) dry_run=true ;;
    u) undo=true ;;
    h) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -gt 0 ]; then usage >&2; exit 2; fi

. ./rename_engine.sh  # the shared part: the build writes rename_engine.sh in this line's place

# Sets taken to a file here that bears the name $1, or in UTF-8 $2, in
# any letter case; empty when there is none.
find_taken() {
  lookup "$1"
  taken=$found
  if [ -z "$taken" ] && [ -n "$2" ]; then lookup "$2"; taken=$found; fi
}

# True when the journal records a rename of the file that bears $1 from
# the name $2, or in UTF-8 $3, in any letter case, since its last undo.
# One pattern over all the journal's lines NEW/OLD: the shells take
# quadratic time to cut a long text at a pattern, not to match one.
renamed_before() {
  make_pattern "$2"
  eval "case \$journal_pairs in *\"\$nl\$1/\"$pattern\"\$nl\"*) return 0 ;; esac"
  [ -n "$3" ] || return 1
  make_pattern "$3"
  eval "case \$journal_pairs in *\"\$nl\$1/\"$pattern\"\$nl\"*) return 0 ;; esac"
  return 1
}

# Sets cased to the name $2 in the letter case of the name $1, letter by
# letter; a letter that $1 lacks takes the case of all the letters of $1
# when they share one.  $2 as it is when the two differ in length.
recase() {
  cased='' model=$1 rest=$2 tone=''
  case $1 in
    *[$lowers]*) case $1 in *[$uppers]*) ;; *) tone=lower ;; esac ;;
    *) tone=upper ;;
  esac
  if [ "${#1}" -ne "${#2}" ]; then cased=$2; return; fi
  while [ -n "$rest" ]; do
    char=${rest%"${rest#?}"} rest=${rest#?}
    here=${model%"${model#?}"} model=${model#?}
    other_case "$char"
    if [ -n "$other" ] && [ "$here" = "$other" ]; then
      char=$other
    elif [ -n "$other" ] && [ "$here" != "$char" ]; then
      case $tone:$char in upper:[$lowers] | lower:[$uppers]) char=$other ;; esac
    fi
    cased=$cased$char
  done
}

# Adds the line $1 (renaming or renamed) of the rename of $2 to $3, with
# the evidence of the file, to the journal, first writing its head when
# there is no journal yet and a line end when it ends inside a line; false
# when it cannot be written.
record_rename() {
  if [ ! -e "$journal" ] && [ ! -L "$journal" ]; then
    (set -C; journal_head > "$journal") || return 1
    journal_ended=true
  fi
  end_journal_line || return 1
  quote "$2"
  recorded=$quoted
  quote "$3"
  if [ -n "$evidence" ]; then
    printf "%s '%s' '%s' %s\n" "$1" "$recorded" "$quoted" "$evidence" >> "$journal"
  else
    printf "%s '%s' '%s'\n" "$1" "$recorded" "$quoted" >> "$journal"
  fi
}

# Renames the file named $1 to $2, or the file named $3 to $4 (the same
# names in UTF-8, empty when not needed), only when exactly one file bears
# the old name in either spelling and no file bears the new one, in any
# letter case (DOS and ISO 9660 tell none apart).  The new name takes the
# letter case of the file found.  Each rename goes to the journal twice,
# with the file's inode number and size: "renaming" just before the mv,
# "renamed" once it is done, so that a mv that fails counts for nothing
# and one cut off before its second line is still known by the file.
# With the old name gone and the new one there, the journal tells whether
# this script renamed it.  Counts the rename as
# done, done before, or left, and says why it is left.
rename_guarded() {
  lookup "$1"
  candidates=$matches from=$found to=$2
  if [ -n "$3" ]; then
    lookup "$3"
    candidates=$((candidates + matches))
    if [ "$matches" -gt 0 ]; then from=$found to=$4; fi
  fi
  find_taken "$2" "$4"
  if [ "$candidates" -eq 0 ]; then
    if [ -n "$taken" ] && renamed_before "$taken" "$1" "$3"; then
      before=$((before + 1))
      printf '%s: already renamed to %s\n' "$1" "$taken" >&2
    elif [ -n "$taken" ]; then
      left=$((left + 1))
      printf '%s: not found, left undone (%s is there, not renamed by RNAME.SH)\n' \
        "$1" "$taken" >&2
    else
      left=$((left + 1))
      printf '%s: not found, left undone\n' "$1" >&2
    fi
    return
  elif [ "$candidates" -gt 1 ]; then
    left=$((left + 1))
    printf '%s: %s files bear this name in different letter cases,' "$1" "$candidates" >&2
    printf ' left as they are\n' >&2
    return
  fi
  recase "$from" "$to"
  to=$cased
  if [ -n "$taken" ]; then
    left=$((left + 1))
    printf '%s: left as it is, %s is taken\n' "$from" "$taken" >&2
    return
  elif $dry_run; then
    pretend_rename "$from" "$to"
  else
    evidence_of "$from"
    if ! record_rename renaming "$from" "$to"; then
      left=$((left + 1))
      printf '%s: left as it is, %s cannot be written; nothing more renamed\n' \
        "$from" "$journal" >&2
      journal_full
    elif exists "$to" || ! mv -- "$from" "$to"; then
      left=$((left + 1))
      printf '%s: not renamed to %s\n' "$from" "$to" >&2
      return
    fi
    renamed=$((renamed + 1))
    printf '%s -> %s\n' "$from" "$to"
    if ! record_rename renamed "$from" "$to"; then
      printf '%s: renamed, but %s cannot be written; nothing more renamed\n' \
        "$to" "$journal" >&2
      journal_full
    fi
    if [ "$renamed" -eq 1 ]; then sync_journal; fi
    journal_pairs=$journal_pairs$to/$from$nl
    return
  fi
  journal_pairs=$journal_pairs$to/$from$nl
  renamed=$((renamed + 1))
  printf '%s -> %s\n' "$from" "$to"
}

# Ends the run with status 4 after the journal could not be written: the
# count, and the journal put on the disk as far as it goes.
journal_full() {
  say_count
  echo
  sync_journal
  exit 4
}

# One listed file: its old and new name, then both in UTF-8 where they
# hold bytes of 128 and above.
r() {
  if [ $# -ne 2 ] && [ $# -ne 4 ]; then
    left=$((left + 1))
    echo 'a damaged entry, left undone' >&2
  else
    rename_guarded "$1" "$2" "${3-}" "${4-}"
  fi
}

# One listed file whose names hold bytes of 128 and above: OLD NEW, then
# both in UTF-8, each with \0ooo for such a byte and \\ for a backslash.
r8() {
  if [ $# -ne 4 ]; then r; return; fi
  # The dot keeps a last byte that command substitution would drop.
  set -- "$(printf '%b.' "$1")" "$(printf '%b.' "$2")" \
    "$(printf '%b.' "$3")" "$(printf '%b.' "$4")"
  r "${1%.}" "${2%.}" "${3%.}" "${4%.}"
}

# After the last entry: the count and the status.
finish() {
  say_count
  echo
  sync_journal
  if [ "$left" -eq 0 ]; then exit 0; fi
  exit 1
}

# Writes the head of a new journal, everything before its first rename.
journal_head() {
  cat <<'END_OF_THE_JOURNAL_HEAD'
. ./rename_undo.sh  # the build writes rename_undo.sh in this line's place
END_OF_THE_JOURNAL_HEAD
}

program=RNAME.SH journal=RNAME.UNDO
trap 'interrupted 129' HUP
trap 'interrupted 130' INT
trap 'interrupted 143' TERM
if $undo; then program='RNAME.SH -u'; undo_journal; fi
read_journal || refuse_journal

