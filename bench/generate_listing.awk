# Writes a FILES.BBS listing of the type 1 layout (name, size, date,
# description) with extended-description lines, `lines` lines in all, CR LF
# line ends.
#   awk -v lines=1000000 -f generate_listing.awk > LIST.BBS
#   awk -v lines=1000000 -v kind=dense -f generate_listing.awk > LIST.BBS
# The mixed listing (the default) gives each file 0 to 2 extended lines and
# names that carry some of the punctuation that NAMEFIT folds.  The dense
# listing is nearly all names, as a CD-ROM's listing is: 6 lines in 7 are
# entries named in order (F0000000.ZIP, F0000001.ZIP, ...), which the fold
# leaves as they are, and every seventh line is an extended line.
BEGIN {
  if (lines == "") lines = 1000000
  split("~ ! @ # $ - _ ( ) {", punctuation, " ")
  marker = sprintf("%31s| ", "")
  written = 0
  for (file = 1; written < lines; file++) {
    if (kind == "dense") {
      name = sprintf("F%07d.ZIP", file - 1)
    } else {
      name = "F" punctuation[file % 10 + 1] base36(file) ".ZIP"
    }
    printf "%-13s%7d  %02d-%02d-%02d  Archive %d of the test file base\r\n", \
      name, (file * 7919) % 9999999, file % 12 + 1, file % 28 + 1, 90 + file % 10, file
    written++
    extendedLines = (kind == "dense") ? (file % 6 == 0) : file % 3
    for (extended = 0; extended < extendedLines && written < lines; extended++) {
      printf "%sMore on archive %d, line %d\r\n", marker, file, extended + 1
      written++
    }
  }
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
