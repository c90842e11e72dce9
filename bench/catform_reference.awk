# CATFORM's conversion written in awk, for comparison in the whole-program
# benchmark: FILES.BBS lines of listing type `type` (1, the default, 2 or
# 3) on standard input, the DIR listing NEW.DIR on standard output, the
# final pass included (a DIR line holding two blanks and 'System' is
# dropped).  Lines with CR LF ends, no NUL, Ctrl-Z or lone line end, as
# generate_listing.awk writes them.
#   LC_ALL=C mawk -v type=3 -f catform_reference.awk LIST.BBS > AWK.DIR
BEGIN {
  if (type == "") type = 1
  column = (type == 1) ? 34 : (type == 2) ? 20 : 15
  marker = sprintf("%31s| ", "")
  dropped = "  'System'"
  RS = "\r\n"; ORS = "\r\n"
}
{
  if (index($0, marker)) {
    line = "!>" substr($0, 34)
  } else {
    if ($0 == "") next
    blank = index(substr($0, 1, 13), " ")
    word = blank ? substr($0, 1, blank) : substr($0, 1, 13)
    line = word word "'System' " substr($0, column)
  }
  if (!index(line, dropped)) print line
}
