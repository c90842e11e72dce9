#include "namefit/program.h"

#include <algorithm>
#include <string>

#include "namefit/batch_lines.h"
#include "namefit/change_list.h"
#include "namefit/channels.h"
#include "namefit/name_folding.h"
#include "namefit/rename_batch.h"
#include "namefit/rename_script.h"

namespace bbs::namefit {

namespace {

static_assert(kCreditLine.size() == 40);
static_assert(kVersionLine.size() == 40);

constexpr std::size_t kLongestListingName = 12;
constexpr long kLastDotPosition = 8;

constexpr const char* kNamePrompt = "Name of input List   <Eg: FNAME.EXT> ";

/// Rows 1 to 7: a rule, five 40-character texts in columns 21 to 60, a rule.
void showBanner(Console& console) {
  const Text rule(79, '-');
  const Text bannerTexts[] = {
      Text(kCreditLine),
      Text(kVersionLine),
      Text(40, ' '),
      "  TBBS DIR FILE CONVERTER - TO ISO-9660 ",
      "  Dir  files must contain SIZE and DATE ",
  };
  console.printLine(rule);
  for (const Text& text : bannerTexts) {
    console.tabTo(21);
    console.printText("");
    console.printLine(text);
  }
  console.printLine(rule);
}

/// Asks on row 9 until the reply is acceptable; a refused reply is asked
/// again on a cleared row, without a message.
Text askForListingName(Console& console) {
  const Text blankRow(79, ' ');
  for (;;) {
    console.locate(9, 1);
    console.printText(blankRow);
    console.locate(9, 1);
    Text reply = console.inputText(kNamePrompt);
    if (isAcceptableListingName(reply)) return reply;
  }
}

/// How many names a pass over the listing met: those the fold leaves as
/// they are, and those it changes.
struct NameCounts {
  std::size_t leftAsTheyAre = 0;
  std::size_t toFold = 0;
};

/// Reads the listing on channel 1 to its end, claiming later every name
/// that the fold leaves as it is, and counts the names.
NameCounts claimNamesOfListing(ConversionState& state, ChannelTable& channels) {
  NameCounts counts;
  Text spare;  // for a line the channel's block does not hold whole
  while (!channels.atEnd(kListingChannel)) {
    const std::string_view line = channels.readLineInPlace(kListingChannel, spare);
    const std::string_view lineHead = lineHeadOf(line);
    if (isMarkerLine(lineHead)) continue;
    // The fold leaves a name as it is when it holds none of the folded
    // characters: no need to fold the whole line head to see that.
    const std::optional<std::string_view> name = nameFieldOf(lineHead);
    if (!name) continue;
    if (std::none_of(name->begin(), name->end(), isFoldedCharacter)) {
      state.producedNames.claimLater(*name);
      ++counts.leftAsTheyAre;
    } else {
      ++counts.toFold;
    }
  }
  return counts;
}

/// Gives every listed name that the fold leaves as it is its own name
/// before any other name is produced, so that no file that already bears a
/// fitting name is renamed, and no rename has to wait for such a file to
/// move out of its way (a batch then needs one run, whatever the order of
/// the listing).  Reads the listing once on channel 1 and takes the channel
/// back to its start, so that the conversion pass reads the very bytes
/// this pass saw, and makes room in the name table for every name the pass
/// counted, so that neither the claims nor the conversion pass grow it
/// name by name.  A listing with two names that differ only in the case of
/// their letters is read once more, its names then claimed in the order
/// they are listed.
void claimNamesAlreadyFolded(const FileName& listingName, ConversionState& state,
                             ChannelTable& channels) {
  channels.openForTwoPasses(kListingChannel, listingName);
  const NameCounts counts = claimNamesOfListing(state, channels);
  const std::size_t names = counts.leftAsTheyAre + counts.toFold;
  // Making room claims the waiting names too, each small table's as its
  // room is made.
  state.producedNames.reserve(names);
  if (state.producedNames.claimedOutOfOrder()) {
    state.producedNames.restartInListingOrder();
    state.producedNames.reserve(names);
    channels.readAgain(kListingChannel);
    claimNamesOfListing(state, channels);
    state.producedNames.reserve(names);
  }
  // A name listed again in other letters gets a unique name in this pass,
  // counted here; its lines then claim it again to learn it.
  state.counters.namesMadeUnique += static_cast<long>(state.producedNames.laterMadeUnique());
  state.unchangedNamesClaimed =
      state.producedNames.laterMadeUnique() == 0 && state.producedNames.laterWithoutName() == 0;
  channels.readAgain(kListingChannel);
}

}  // namespace

void showCounters(RunCounters& counters, Console& console) {
  console.locate(13, 38);
  console.printNumber(static_cast<float>(counters.linesProcessed));
  if (counters.charsConverted == counters.charsConvertedShown) {
    console.locate(15, 1);
    return;
  }
  console.locate(14, 38);
  console.printNumber(static_cast<float>(counters.charsConverted));
  counters.charsConvertedShown = counters.charsConverted;
}

bool isAcceptableListingName(const Text& reply) {
  if (reply.empty() || reply.size() > kLongestListingName) return false;
  const long dotPosition = textFind(reply, ".");
  return dotPosition != 0 && dotPosition <= kLastDotPosition;
}

Text convertedListingName(const Text& reply) {
  return textConcat(textLeft(reply, textFind(reply, ".") - 1), ".NEW");
}

std::vector<FileName> filesWritten(const FileName& convertedListing) {
  return {convertedListing, kChangeListName, kRenameBatchName, kLeftOutReportName,
          kRenameScriptName};
}

bool isMarkerLine(std::string_view lineHead) {
  return lineHead.find("!>") != std::string_view::npos ||
         lineHead.find(';') != std::string_view::npos;
}

void foldListing(ConversionState& state, Console& console, ChannelTable& channels) {
  // Each line is read where it lies in the channel's block, and a marker
  // line copied from there; a line the block does not hold whole is
  // gathered into one buffer.
  Text spare;
  while (!channels.atEnd(kListingChannel)) {
    const std::string_view line = channels.readLineInPlace(kListingChannel, spare);
    const std::string_view lineHead = lineHeadOf(line);
    bool copyWhole = isMarkerLine(lineHead);
    if (!copyWhole) {
      // A line without a name field is copied whole too, so that the
      // converted listing loses no line of the listing.
      copyWhole = foldLine(lineHead, state, console, channels) == FoldResult::NoNameField;
    }
    if (copyWhole) channels.writeLinePieces(kConvertedListingChannel, {line});
    ++state.counters.linesProcessed;
    showCounters(state.counters, console);
  }
}

void runDialogue(Console& console, ChannelTable& channels) {
  ConversionState state;
  console.hideKeyLine();
  console.clearScreen();
  showBanner(console);

  const Text reply = askForListingName(console);
  const Text outputName = convertedListingName(reply);
  console.printText("This program will create a file named: ");
  console.printLine(outputName);
  console.printLine("");
  // The display catches up with the screen at its own pace, and the first
  // pass over the listing prints nothing: show the converted listing's name
  // now.
  console.flush();
  convertNamedListing(reply, outputName, state, console, channels);
}

void convertNamedListing(const FileName& listing, const FileName& convertedListing,
                         ConversionState& state, Console& console, ChannelTable& channels) {
  // Before any file is created: a listing that is one of the files the run
  // writes would be lost to it, and a second run writing in one of its
  // folders would write the same files.
  RunOutputs& outputs = channels.outputs();
  outputs.refuseIfWritten(listing, filesWritten(convertedListing));
  outputs.lockFoldersWritten(filesWritten(convertedListing));
  outputs.refuseUnreplaceable(filesWritten(convertedListing));
  // The converted listing and the batch, script and report made for it
  // take their names together at the end, so that no kill leaves a batch
  // beside a listing it was not made for.
  outputs.holdOutputsForOneCommit();
  // One open listing for both passes: lines added to it meanwhile are not
  // read, and a pipe is read once.
  claimNamesAlreadyFolded(listing, state, channels);
  channels.openForOutput(kConvertedListingChannel, convertedListing);
  channels.openWorkFileForOutput(kChangeListChannel, kChangeListName);
  console.locate(13, 21);
  console.printLine("Lines Processed = ");
  console.locate(14, 16);
  console.printLine("Characters Converted = ");

  foldListing(state, console, channels);
  channels.closeAllChannels();
  writeRenameBatch(state, console, channels);
}

Text convertedListingPath(const Text& listingPath, bool withDrives) {
  const std::size_t nameStart = systemPathNameStart(listingPath, withDrives);
  const Text name = listingPath.substr(nameStart);
  return listingPath.substr(0, nameStart) + upperCaseLetters(name.substr(0, name.find('.'))) +
         ".NEW";
}

Text convertedListingFor(const Text& listingName, bool besideListing) {
  const Text beside = convertedListingPath(listingName);
  if (besideListing) return beside;
  return beside.substr(systemPathNameStart(beside));
}

void convertListingFile(const FileName& listing, const Text& listingName,
                        const Text& convertedListing, ConversionState& state, Console& console,
                        ChannelTable& channels) {
  if (convertedListing.size() - systemPathNameStart(convertedListing) == 4) {  // ".NEW" alone
    // Named as the user typed it: the name ".NEW" is no file of theirs.
    raiseFileFailure(FailureCode::BadFileName, listingName.empty() ? Text("''") : listingName);
  }
  convertNamedListing(listing, FileName::systemPath(convertedListing), state, console, channels);
}

Text summaryLine(const ConversionState& state, const Text& convertedListing) {
  const RunCounters& counters = state.counters;
  auto count = [](long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  Text line = convertedListing + ": " + count(counters.linesProcessed, "line", "lines") + ", " +
              count(counters.namesChanged, "name changed", "names changed") + ", " +
              std::to_string(counters.namesMadeUnique) + " made unique, " +
              std::to_string(counters.entriesLeftOut) + " left out";
  if (counters.entriesLeftOut > 0) {
    line += " (see " + upperCaseLetters(kLeftOutReportName) + ")";
  }
  return line;
}

}  // namespace bbs::namefit
