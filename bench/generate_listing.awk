# Writes a FILES.BBS listing of the type 1 layout (name, size, date,
# description) with extended-description lines, `lines` lines in all, CR LF
# line ends.
#   awk -v lines=1000000 -f generate_listing.awk > LIST.BBS
#   awk -v lines=1000000 -v kind=dense -f generate_listing.awk > LIST.BBS
#   awk -v lines=1000000 -v kind=nofold -f generate_listing.awk > LIST.BBS
# Five kinds:
# - mixed (the default): each file has 0 to 2 extended lines, about one
#   name every two lines, and every third name holds one of ~!@#-{} in its
#   fifth place.  Those seven names of a group of 21 files all fold to the
#   name of the group's first file (F000_001.ZIP for F000~001.ZIP ...
#   F000}001.ZIP), so that NAMEFIT must number them, and their numbers
#   crowd the forms of their neighbours: most get one, a few find none
#   free.  Of the other names, half hold "_" in that place and half are
#   a letter shorter (F000002.ZIP).
# - dense: the same names, nearly all lines: 6 lines in 7 are entries and
#   every seventh line is an extended line.
# - nofold: 6 lines in 7 entries named in order (F0000000.ZIP,
#   F0000001.ZIP, ...), as a CD-ROM's listing is, which the fold leaves as
#   they are.
# - twice: the mixed listing of half the lines, given twice, as when two
#   listings of one folder are joined: every name is claimed again.
# - mixedcase: names with lower-case letters (f00a_1b.zip, F00a_1c.zip),
#   each file with one extended line in 7 of 18 (28% of the lines).  Every
#   third name holds one of all 23 characters the fold replaces in its
#   fifth place; those 23 names of a group of 69 files fold onto the name
#   of the group's first file, which holds "_" there.  No two names differ
#   in the case of their letters alone.
BEGIN {
  if (lines == "") lines = 1000000
  if (kind == "") kind = "mixed"
  if (kind != "mixed" && kind != "dense" && kind != "nofold" && kind != "twice" &&
      kind != "mixedcase") {
    print "unknown listing kind " kind > "/dev/stderr"
    exit 1
  }
  folded = "~!@#-{}"
  everyFolded = "~`!@#$%^&*()+=-\\/'{}[]?"
  marker = sprintf("%31s| ", "")
  if (kind == "twice") {
    kind = "mixed"
    half = int(lines / 2)
    writeListing(half)
    writeListing(lines - half)
  } else {
    writeListing(lines)
  }
}

# Writes that many lines of the listing, from its first file.
function writeListing(lines,    written, file, name, extendedLines, extended) {
  written = 0
  for (file = 1; written < lines; file++) {
    if (kind == "nofold") name = sprintf("F%07d.ZIP", file - 1)
    else if (kind == "mixedcase") name = mixedCaseName(file)
    else name = listedName(file)
    printf "%-13s%7d  %02d-%02d-%02d  Archive %d of the test file base\r\n", \
      name, (file * 7919) % 9999999, file % 12 + 1, file % 28 + 1, 90 + file % 10, file
    written++
    if (kind == "mixed") extendedLines = file % 3
    else if (kind == "mixedcase") extendedLines = (file % 18 < 7)
    else extendedLines = (file % 6 == 0)
    for (extended = 0; extended < extendedLines && written < lines; extended++) {
      printf "%sMore on archive %d, line %d\r\n", marker, file, extended + 1
      written++
    }
  }
}

# The name of a file of the mixed and dense listings.
function listedName(file,    digits, group) {
  if (file % 3 == 2) return "F" base36(file) ".ZIP"
  if (file % 3 == 1) {
    digits = base36(file)
    return "F" substr(digits, 1, 3) "_" substr(digits, 4, 3) ".ZIP"
  }
  # The group's first file is one more than a multiple of 21, so it holds
  # "_"; the seven multiples of 3 of the group each hold their own character.
  group = int(file / 21) * 21 + 1
  digits = base36(group)
  return "F" substr(digits, 1, 3) substr(folded, int(file / 3) % 7 + 1, 1) \
    substr(digits, 4, 3) ".ZIP"
}

# The name of a file of the mixedcase listing: as listedName, in groups of
# 69 files, with the digits and the extension in lower case and the first
# letter upper case for odd files.
function mixedCaseName(file,    digits, group, first) {
  first = (file % 2) ? "F" : "f"
  if (file % 3 == 2) return first tolower(base36(file)) ".zip"
  if (file % 3 == 1) {
    digits = tolower(base36(file))
    return first substr(digits, 1, 3) "_" substr(digits, 4, 3) ".zip"
  }
  group = int(file / 69) * 69 + 1
  digits = tolower(base36(group))
  return first substr(digits, 1, 3) substr(everyFolded, int(file / 3) % 23 + 1, 1) \
    substr(digits, 4, 3) ".zip"
}

# The number in six base-36 digits, so that every file has its own name.
function base36(number,    digits, text, i) {
  digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
  text = ""
  for (i = 0; i < 6; i++) {
    text = substr(digits, number % 36 + 1, 1) text
    number = int(number / 36)
  }
  return text
}
