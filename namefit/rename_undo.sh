#!/bin/sh
# RNAME.UNDO: the journal of the renames RNAME.SH made in this folder.
# Written by RNAME.SH: after the head, each rename has two lines, with the
# names as the file bore them and its inode number and size:
# renaming 'OLD' 'NEW' INODE SIZE just before the mv, and renamed 'OLD'
# 'NEW' INODE SIZE once it is done.  A "renaming" line alone counts only
# when the file bearing NEW is still that file.  The line "every rename above is taken back"
# follows an undo that took back every rename before it.
#   sh RNAME.UNDO [-n] [-h]     (or sh RNAME.SH -u)
# takes back the renames after that line, last first.

# Bytes are characters, and letter ranges and cases are those of ASCII.
LC_ALL=C
export LC_ALL

usage() {
  cat <<'END_OF_USAGE'
usage: sh RNAME.UNDO [-n] [-h]
Takes back the renames that RNAME.SH made in this folder and that this
journal records, last first (sh RNAME.SH -u does the same).
  -n  dry run: show what would be renamed back, change nothing
  -h  show this help
A file gets its old name back only when it bears the new name exactly, no
other file bears that name in another letter case, and no file bears the
old name in any.
Exit status: 0 when every rename is taken back, now or before, 1 when one
is left, 2 for a wrong option, 4 when the journal cannot be marked done,
129, 130 or 143 when interrupted by SIGHUP, SIGINT or SIGTERM.
END_OF_USAGE
}

dry_run=false undo=true
while getopts nh option; do
  case $option in
    n) dry_run=true ;;
    h) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -gt 0 ]; then usage >&2; exit 2; fi

. ./rename_engine.sh  # the shared part: the build writes rename_engine.sh in this line's place
program=RNAME.UNDO journal=$0
case $0 in */*) journal=${0##*/}; cd -- "${0%/*}/" || exit 2 ;; esac
trap 'interrupted 129' HUP
trap 'interrupted 130' INT
trap 'interrupted 143' TERM
undo_journal
exit
# The renames, one a line, the first made first:
