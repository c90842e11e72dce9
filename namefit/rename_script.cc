#include "namefit/rename_script.h"

#include "console/base/cp437.h"

namespace bbs::namefit {

namespace {

/// The fixed part: options, the guarded rename, the entry and the end.
constexpr const char* kHead = R"script(#!/bin/sh
# Written by NAMEFIT: gives the files of the converted listing their new
# names, as RNAME.BAT does under DOS.  Run it in the folder that holds them:
#   sh RNAME.SH [-n] [-u] [-h]        (sh RNAME.SH -h tells more)
# rename_guarded does one guarded rename; each line "r OLD NEW" at the end
# is one listed file.  Names with bytes of 128 and above (code page 437 in
# the listing) stand in "r8" lines as octal escapes, with their UTF-8
# spelling after them, so that the script is plain ASCII in any locale.

# Bytes are characters, and letter ranges and cases are those of ASCII.
LC_ALL=C
export LC_ALL

usage() {
  cat <<'END_OF_USAGE'
usage: sh RNAME.SH [-n] [-u] [-h]
Gives the listed files in this folder their new names.
  -n  dry run: show what would be renamed, change nothing
  -u  undo: give each new name back its old one, last entry first
  -h  show this help
A file is renamed only when it is there and no file bears its new name;
what is left as it is gets one line on standard error.  Names match files
without regard to letter case (the exact spelling first), and a name of
code page 437 also matches its UTF-8 spelling; a file keeps the letter
case and the spelling it was found under.
Exit status: 0 when every rename is done or was done before, 1 otherwise,
2 for a wrong option, 3 when the script was not written whole.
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

renamed=0 before=0 left=0 entries=0 finished=false
# A script cut short (written out only in part) lacks its last line, the
# call of finish: say so instead of ending as if every entry were done.
trap 'if ! $finished; then echo "RNAME.SH ends early: it was not written whole" >&2; exit 3; fi' EXIT
lowers=abcdefghijklmnopqrstuvwxyz uppers=ABCDEFGHIJKLMNOPQRSTUVWXYZ
pairs=aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ

# True when a file, a folder or a link (even a broken one) bears the name.
exists() {
  [ -e "$1" ] || [ -L "$1" ]
}

# Sets other to the letter $1 in the other case; empty for a non-letter.
other_case() {
  other=''
  case $pairs in
    *"$1"*)
      case $lowers in
        *"$1"*) other=${pairs#*"$1"} other=${other%"${other#?}"} ;;
        *) other=${pairs%%"$1"*} other=${other#"${other%?}"} ;;
      esac ;;
  esac
}

# Sets matches to the number of files here whose name is $1 without regard
# to letter case, and found to one of them (empty when there is none).
# The name becomes a pattern of [aA] for each letter and quoted text for
# everything else, which the shell expands to the names in this folder.
lookup() {
  pattern='' rest=$1 length=${#1}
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
  eval "set -- $pattern"
  matches=0 found=''
  for name do
    # A pattern that matches nothing stands for itself, longer than $1.
    if [ "${#name}" -eq "$length" ] && exists "$name"; then
      matches=$((matches + 1)) found=$name
    fi
  done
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

# Sets taken to a file here that bears the name $1, or in UTF-8 $2, in
# any letter case; empty when there is none.
find_taken() {
  lookup "$1"
  taken=$found
  if [ -z "$taken" ] && [ -n "$2" ]; then lookup "$2"; taken=$found; fi
}

# Renames the file named $1 to $2, or the file named $3 to $4 (the same
# names in UTF-8, empty when not needed), only when exactly one file bears
# the old name and no file bears the new one, in any letter case (DOS and
# ISO 9660 tell none apart).  The old name is looked for as spelled first;
# failing that, a file bearing the new name means the rename was done
# before.  The new name takes the letter case of the file found.  Counts
# the rename as done, done before, or left, and says why it is left.
rename_guarded() {
  from='' to='' candidates=1
  find_taken "$2" "$4"
  if exists "$1"; then
    from=$1 to=$2
  elif [ -n "$3" ] && exists "$3"; then
    from=$3 to=$4
  elif [ -n "$taken" ]; then
    before=$((before + 1))
    printf '%s: already renamed to %s\n' "$1" "$taken" >&2
    return
  else
    lookup "$1"
    candidates=$matches from=$found to=$2
    if [ -n "$3" ]; then
      lookup "$3"
      candidates=$((candidates + matches))
      if [ "$matches" -gt 0 ]; then from=$found to=$4; fi
    fi
  fi

  if [ "$candidates" -eq 0 ]; then
    left=$((left + 1))
    printf '%s: not found, left undone\n' "$1" >&2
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
  elif $dry_run; then
    renamed=$((renamed + 1))
    printf '%s -> %s\n' "$from" "$to"
  elif ! exists "$to" && mv -- "$from" "$to"; then
    renamed=$((renamed + 1))
    printf '%s -> %s\n' "$from" "$to"
  else
    left=$((left + 1))
    printf '%s: not renamed to %s\n' "$from" "$to" >&2
  fi
}

# One listed file: its old and new name, then both in UTF-8 where they
# hold bytes of 128 and above.  The undo keeps them until finish.
r() {
  if [ $# -ne 2 ] && [ $# -ne 4 ]; then
    left=$((left + 1))
    echo 'a damaged entry, left undone' >&2
  elif $undo; then
    entries=$((entries + 1))
    eval "old_$entries=\$1 new_$entries=\$2 old8_$entries=\${3-} new8_$entries=\${4-}"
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

# After the last entry: the undo, last entry first; the count; the status.
finish() {
  while [ "$entries" -gt 0 ]; do
    eval "rename_guarded \"\$new_$entries\" \"\$old_$entries\"" \
      "\"\$new8_$entries\" \"\$old8_$entries\""
    entries=$((entries - 1))
  done
  if $dry_run; then
    printf '%s to rename, %s to leave as it is' "$renamed" "$((before + left))"
  else
    printf '%s renamed, %s left as it was' "$renamed" "$((before + left))"
  fi
  if [ "$before" -gt 0 ]; then printf ' (%s renamed before)' "$before"; fi
  echo
  finished=true
  if [ "$left" -eq 0 ]; then exit 0; fi
  exit 1
}

)script";

/// True when the name holds a byte of 128 or above.
bool holdsHighBytes(const Text& name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 128) return true;
  }
  return false;
}

/// The name with each byte of 128 and above as its code page 437 glyph in
/// UTF-8.
Text utf8Spelling(const Text& name) {
  Text spelling;
  spelling.reserve(name.size() * 3);
  for (const char c : name) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (code < 128) {
      spelling += c;
    } else {
      spelling += cp437Utf8(code);
    }
  }
  return spelling;
}

/// The name as printf's %b reads it back: each byte of 128 and above as
/// \0 and three octal digits, each backslash doubled.
Text octalEscaped(const Text& name) {
  Text escaped;
  escaped.reserve(name.size() * 5);
  for (const char c : name) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (code >= 128) {
      escaped += "\\0";
      escaped += static_cast<char>('0' + (code >> 6));
      escaped += static_cast<char>('0' + ((code >> 3) & 7));
      escaped += static_cast<char>('0' + (code & 7));
    } else if (c == '\\') {
      escaped += "\\\\";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

/// Why the name cannot be one file's name in the script; empty when it can.
Text nameFault(const Text& name) {
  for (const char c : name) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (c == '/') return "holds \"/\", which no file name may hold";
    if (code < 32 || code == 127) {
      return "holds the control character " + std::to_string(code);
    }
  }
  return Text();
}

}  // namespace

Text renameScriptHead() { return kHead; }

Text renameScriptTail() { return "finish\n"; }

Text shellQuoted(const Text& text) {
  Text quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

Text renameScriptLine(const Text& oldName, const Text& newName) {
  Text line;
  if (holdsHighBytes(oldName) || holdsHighBytes(newName)) {
    line = "r8 " + shellQuoted(octalEscaped(oldName)) + " " +
           shellQuoted(octalEscaped(newName)) + " " +
           shellQuoted(octalEscaped(utf8Spelling(oldName))) + " " +
           shellQuoted(octalEscaped(utf8Spelling(newName)));
  } else {
    line = "r " + shellQuoted(oldName) + " " + shellQuoted(newName);
  }
  line += '\n';
  return line;
}

Text scriptEntryFault(const Text& oldName, const Text& newName) {
  if (const Text fault = nameFault(oldName); !fault.empty()) {
    return "the old name " + fault;
  }
  if (const Text fault = nameFault(newName); !fault.empty()) {
    return "the new name " + fault;
  }
  return Text();
}

void beginRenameScript(ChannelTable& channels) {
  channels.openForGatheredOutput(kRenameScriptChannel, kRenameScriptName, CutOutput::Dropped);
  channels.writeText(kRenameScriptChannel, renameScriptHead());
}

void writeRenameScriptLine(ChannelTable& channels, const Text& oldName,
                           const Text& newName) {
  channels.writeText(kRenameScriptChannel, renameScriptLine(oldName, newName));
}

void endRenameScript(ChannelTable& channels) {
  channels.writeText(kRenameScriptChannel, renameScriptTail());
}

}  // namespace bbs::namefit
