# CATFORM's type 1 conversion written in awk, for comparison in the
# whole-program benchmark: FILES.BBS lines on standard input, the DIR lines
# (before the final pass drops indented entries) on standard output.
BEGIN { marker = sprintf("%31s| ", ""); RS = "\r\n"; ORS = "\r\n" }
{
  if (index($0, marker)) { print "!>" substr($0, 34); next }
  if ($0 == "") next
  blank = index(substr($0, 1, 13), " ")
  word = blank ? substr($0, 1, blank) : substr($0, 1, 13)
  print word word "'System' " substr($0, 34)
}
