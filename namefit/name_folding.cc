#include "namefit/name_folding.h"

#include <array>

#include "namefit/change_list.h"
#include "namefit/channels.h"
#include "namefit/conversion_state.h"
#include "namefit/progress_bar.h"
#include "namefit/unique_names.h"

namespace bbs::namefit {

namespace {

/// The replacement set as a table indexed by the character's code, so that
/// each character is tested with one look-up.
constexpr std::array<bool, 256> kFoldedCharacters = [] {
  std::array<bool, 256> table{};
  for (const char character : std::string_view("~`!@#$%^&*()+=-\\/'{}[]?")) {
    table[static_cast<unsigned char>(character)] = true;
  }
  return table;
}();

}  // namespace

std::string_view lineHeadOf(std::string_view line) { return line.substr(0, kLineHeadLength); }

CharacterFold nameFieldFold() {
  CharacterFold fold{};
  for (int code = 0; code < 256; ++code) {
    fold[code] = kFoldedCharacters[code] ? '_' : static_cast<unsigned char>(code);
  }
  return fold;
}

bool isFoldedCharacter(char character) {
  return kFoldedCharacters[static_cast<unsigned char>(character)];
}

std::optional<std::string_view> nameFieldOf(std::string_view lineHead) {
  const std::size_t nameLength = lineHead.substr(0, kNameFieldColumns).find(' ');
  if (nameLength == std::string_view::npos) return std::nullopt;
  return lineHead.substr(0, nameLength);
}

std::optional<HeadFold> foldLineHeadInto(std::string_view lineHead, Text& foldedLine) {
  const std::optional<std::string_view> nameField = nameFieldOf(lineHead);
  if (!nameField) return std::nullopt;
  HeadFold fold;
  fold.nameLength = nameField->size();

  foldedLine.assign(lineHead);
  char* const line = foldedLine.data();
  const std::size_t length = foldedLine.size();
  // Replaces the folded characters of [from, to).
  auto foldStretch = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (isFoldedCharacter(line[i])) {
        line[i] = '_';
        ++fold.charsReplaced;
      }
    }
  };
  // The position of the next blank at or after `from`, or the length.
  auto nextBlank = [&](std::size_t from) {
    while (from < length && line[from] != ' ') ++from;
    return from;
  };
  // Blank count 0: the name field.  Blank count 3: from the third blank up
  // to the fourth, or to the end of the line head.  The blanks themselves
  // are never folded.
  foldStretch(0, fold.nameLength);
  const std::size_t second = nextBlank(fold.nameLength + 1);
  if (second < length) {
    const std::size_t third = nextBlank(second + 1);
    if (third < length) foldStretch(third + 1, nextBlank(third + 1));
  }
  return fold;
}

std::optional<FoldedHead> foldLineHead(std::string_view lineHead) {
  FoldedHead folded;
  const std::optional<HeadFold> fold = foldLineHeadInto(lineHead, folded.foldedLine);
  if (!fold) return std::nullopt;
  folded.oldName.assign(lineHead.substr(0, fold->nameLength));
  folded.newName.assign(folded.foldedLine, 0, fold->nameLength);
  folded.charsReplaced = fold->charsReplaced;
  return folded;
}

FoldResult foldLine(std::string_view lineHead, ConversionState& state, Console& console,
                    ChannelTable& channels) {
  // The folded line goes into the run's one buffer for it, the names into
  // texts short enough to need no memory of their own.
  Text& foldedLine = state.foldedLine;
  const std::optional<HeadFold> fold = foldLineHeadInto(lineHead, foldedLine);
  if (!fold) return FoldResult::NoNameField;
  const Text oldName(lineHead.substr(0, fold->nameLength));
  Text newName(foldedLine, 0, fold->nameLength);
  // The name the file bears in this run: its fold, or a unique name when
  // another file already has that one.  It stands in the converted line and
  // the change list alike.  When no unique name is free the line keeps the
  // old name, the name the file has on disk, and the entry's new name is
  // left empty, so that the batch writer leaves the file out and reports
  // it.  A name the fold leaves as it is holds itself once such names have all
  // been claimed: no need to claim it again.
  const bool unchanged = newName == oldName;
  const UniqueNames::Claim claim =
      unchanged && state.unchangedNamesClaimed
          ? UniqueNames::Claim{NameOutcome::Repeated, UniqueNames::kNoNumber}
          : state.producedNames.claimNumber(oldName);
  Text changeListName;
  if (claim.outcome == NameOutcome::NoNameFree) {
    foldedLine.replace(0, oldName.size(), oldName);
  } else {
    if (claim.outcome == NameOutcome::MadeUnique) ++state.counters.namesMadeUnique;
    if (claim.number != UniqueNames::kNoNumber) {
      newName = numberedName(newName, claim.number);
      foldedLine.replace(0, newName.size(), newName);
    }
    changeListName = newName;
  }
  // The new name is settled at this point: the converted line, the progress
  // bar and the change-list entry below all follow newName and foldedLine.
  state.counters.charsConverted += fold->charsReplaced;
  channels.writeLine(kConvertedListingChannel, foldedLine);
  advanceFoldProgress(console, state.progress, static_cast<int>(newName.size()) + 1);
  writeChangeEntry(channels, oldName, changeListName);
  return FoldResult::Folded;
}

}  // namespace bbs::namefit
