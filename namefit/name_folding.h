// The fold of one listing line toward ISO-9660 file names.
//
// A line head is the first 200 characters of a listing line.  Its name field
// is the text before its first blank, which must stand in columns 1 to 15
// (so a name has 0 to 14 characters).  Blanks are counted one by one along
// the line head; the characters met while the count is 0 (the name field)
// or exactly 3 (from the third blank up to the fourth) are tested against 23
// punctuation characters, and each one found is replaced by "_".  Nothing
// else changes: lengths and blank positions stay, letters keep their case.
//
// foldLineHead is the pure fold; foldLine adds what the run does with it:
// the converted line to channel 2, the change-list entry to channel 3, the
// character counter and the progress bar on row 16.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/base/text.h"
#include "console/program/console.h"
#include "console/files/text_channel.h"
#include "namefit/unique_names.h"

namespace bbs::namefit {

struct ConversionState;

/// How many characters of a listing line take part in the fold.
inline constexpr std::size_t kLineHeadLength = 200;

/// The columns in which the blank that ends the name field must stand.
inline constexpr std::size_t kNameFieldColumns = 15;

/// The first 200 characters of a listing line (the whole line if shorter).
std::string_view lineHeadOf(std::string_view line);

/// The name field of the line head: the text before its first blank, when
/// that blank stands in the first 15 columns; nothing otherwise (an empty
/// line head included), as such a line has no name field.
std::optional<std::string_view> nameFieldOf(std::string_view lineHead);

/// True for the 23 characters that the fold replaces by "_":
/// ~ ` ! @ # $ % ^ & * ( ) + = - \ / ' { } [ ] ?
bool isFoldedCharacter(char character);

/// For each character of a name field, what the fold puts in its place.
CharacterFold nameFieldFold();

/// One line head, folded.
struct FoldedHead {
  Text oldName;     // the name field: the line head before its first blank
  Text newName;     // the same stretch of the folded line
  Text foldedLine;  // the line head with the replacements, of the same length
  long charsReplaced = 0;
};

/// The fold of the line head; nothing when no blank stands in its first 15
/// columns (an empty line head included), as such a line has no name field.
std::optional<FoldedHead> foldLineHead(std::string_view lineHead);

/// What foldLineHeadInto found: the length of the name field and the
/// replacements made.
struct HeadFold {
  std::size_t nameLength = 0;
  long charsReplaced = 0;
};

/// foldLineHead with the folded line put into `foldedLine`, replacing what
/// it held and reusing its storage, so that a loop over a listing
/// allocates nothing per line; the names are its first nameLength bytes
/// and the line head's.  Nothing for a line head without a name field
/// (`foldedLine` is then unspecified).
std::optional<HeadFold> foldLineHeadInto(std::string_view lineHead, Text& foldedLine);

/// What foldLine did with a line head.
enum class FoldResult { Folded, NoNameField };

/// Folds the line head: gives the file its name for the run (the fold, or a
/// unique name when another file of the run has that one, counted in
/// namesMadeUnique), writes the folded line with that name to channel 2 and
/// the old and new names to the change list on channel 3; when no unique
/// name is free the line keeps its old name and the entry's new name is
/// left empty.  Adds the replacements to
/// charsConverted and advances the progress bar on row 16 by the name's
/// length plus one.  For a line head without a name field it writes, counts
/// and shows nothing and returns NoNameField.  Channel failures end the
/// program through raiseFailure.
FoldResult foldLine(std::string_view lineHead, ConversionState& state, Console& console,
                    ChannelTable& channels);

}  // namespace bbs::namefit
