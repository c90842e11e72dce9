// The conversion of one FILES.BBS listing line into at most one TBBS DIR
// line.  Pure: no screen, no files.
//
// A listing line is a text without its line end; columns are counted from 1
// and a blank is the character 32 only (a tab is not a blank).  The DIR lines
// CATFORM writes are of exactly two kinds:
//   entry line     nameWord, nameWord again, kSystemTag, the description
//                  (the line from the type's descriptionColumn on);
//   extended line  kExtendedPrefix, then the line from column 34 on.
// An empty line gives no DIR line.  The three listing types differ only in
// their descriptionColumn and in whether the line number is shown.
#pragma once

#include <string_view>

#include "console/base/text.h"

namespace bbs::catform {

/// 31 blanks, the bar and a blank: a line holding it anywhere is an
/// extended-description line.
inline constexpr std::string_view kExtendedMarker = "                               | ";

/// Where the text of an extended-description line is taken from.
inline constexpr long kExtendedTextColumn = 34;

/// What every extended line begins with.
inline constexpr std::string_view kExtendedPrefix = "!>";

/// What stands between the two copies of the name and the description.
inline constexpr std::string_view kSystemTag = "'System' ";

/// The leading columns in which the blank that ends a file name is sought.
inline constexpr long kNameColumns = 13;

/// The column where a listing type's description starts: 34, 20 or 15 for
/// types 1, 2 and 3.  The type must be 1, 2 or 3.
long descriptionColumn(int listingType);

/// The file name at the start of the line: the characters up to and
/// including the first blank when one stands in columns 1 to 13, otherwise
/// the first 13 characters (or the whole, shorter line); empty for an empty
/// line.  The view points into the line.
std::string_view nameWord(std::string_view line);

/// True when the line holds kExtendedMarker anywhere.
bool isExtendedLine(std::string_view line);

/// What a listing line became.
enum class DirLineKind { None, Entry, Extended };

/// The DIR line of a listing line, as the parts it is made of, each a view
/// into the listing line: an entry line is name, name, kSystemTag, text;
/// an extended line is kExtendedPrefix, text; for an empty line the kind is
/// none.
struct DirLineParts {
  DirLineKind kind = DirLineKind::None;
  std::string_view name;
  std::string_view text;
};

/// The parts of the DIR line that the listing line gives under the listing
/// type (1, 2 or 3).
DirLineParts dirLinePartsOf(std::string_view line, int listingType);

/// Puts into dirLine (replacing what it held, reusing its storage) the DIR
/// line that the listing line gives under the listing type (1, 2 or 3) and
/// says which kind it is; for an empty line dirLine is left empty and the
/// kind is none.  Nothing in a line is refused.
DirLineKind convertLine(std::string_view line, int listingType, Text& dirLine);

}  // namespace bbs::catform
