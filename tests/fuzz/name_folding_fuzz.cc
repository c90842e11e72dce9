// Folds the lines of an arbitrary listing as NAMEFIT's conversion pass does
// (the lines read through the channel table, marker lines passed over, the
// names the fold keeps claimed first), then reads back what was written.
// Every converted line has its line head's length and its blanks where
// they were, and changes only folded characters (to "_") and, in the name
// field, what a unique name puts there, or the old name as it was when no
// unique name was free; every change-list entry reads back through the
// change list's own reader as written: the old name whole, and the new name
// that the converted line carries (or nothing, when the line keeps its old
// name).  The progress bar leaves the cursor at row 17, column 1.
//
// Input: the listing's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/text_channel.h"
#include "namefit/change_list.h"
#include "namefit/conversion_state.h"
#include "namefit/name_folding.h"
#include "namefit/program.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/test_console.h"

namespace {

using bbs::fuzz::check;
using namespace bbs::namefit;

/// What one folded line head was and what its change-list entry must hold.
struct FoldedLine {
  std::string lineHead;
  std::string oldName;
};

/// Checks one converted line against its line head.
void checkConvertedLine(std::string_view head, std::string_view converted, std::size_t nameLength) {
  check(converted.size() == head.size(), "the fold changed the line head's length");
  for (std::size_t i = 0; i < head.size(); ++i) {
    const char was = head[i];
    const char now = converted[i];
    check((was == ' ') == (now == ' '), "the fold moved a blank");
    if (i < nameLength) {
      // A name kept as it was is checked against its change-list entry.
      if (converted.substr(0, nameLength) == head.substr(0, nameLength)) continue;
      check(!isFoldedCharacter(now), "a folded character is left in the name");
    } else {
      check(now == was || (now == '_' && isFoldedCharacter(was)),
            "the fold changed more than folded characters");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string listing(reinterpret_cast<const char*>(data), size);
  bbs::MemoryFileSystem disk;
  disk.addFile("LIST.DIR", listing);
  bbs::TestConsole console;
  bbs::ChannelTable channels(disk);
  auto state = std::make_unique<ConversionState>();

  // The names the fold keeps are theirs before any other is produced.
  channels.openForInput(kListingChannel, "LIST.DIR");
  while (!channels.atEnd(kListingChannel)) {
    const bbs::Text line = channels.readLine(kListingChannel);
    const std::string_view head = lineHeadOf(line);
    if (isMarkerLine(head)) continue;
    const auto name = nameFieldOf(head);
    if (name && std::none_of(name->begin(), name->end(), isFoldedCharacter)) {
      state->producedNames.claimLater(*name);
    }
  }
  state->producedNames.claimPending();
  state->unchangedNamesClaimed = true;
  channels.closeChannel(kListingChannel);

  channels.openForInput(kListingChannel, "LIST.DIR");
  channels.openForOutput(kConvertedListingChannel, "LIST.NEW");
  channels.openForOutput(kChangeListChannel, kChangeListName);
  std::vector<FoldedLine> folded;
  while (!channels.atEnd(kListingChannel)) {
    const bbs::Text line = channels.readLine(kListingChannel);
    const std::string_view head = lineHeadOf(line);
    if (isMarkerLine(head)) continue;
    const long replacedBefore = state->counters.charsConverted;
    const FoldResult result = foldLine(head, *state, console, channels);
    const std::optional<std::string_view> name = nameFieldOf(head);
    check((result == FoldResult::Folded) == name.has_value(),
          "folded a line without a name field, or the other way round");
    if (result == FoldResult::NoNameField) {
      check(state->counters.charsConverted == replacedBefore, "a line left alone was counted");
      continue;
    }
    check(state->counters.charsConverted >= replacedBefore &&
              state->counters.charsConverted - replacedBefore <= static_cast<long>(head.size()),
          "more characters counted than the line head holds");
    check(console.screen().cursorRow() == 17 && console.screen().cursorColumn() == 1,
          "the progress bar left the cursor elsewhere");
    const int progressColumn = state->progress.progressColumn;
    check(progressColumn >= kProgressStartColumn && progressColumn < 79,
          "the progress column left the bar");
    folded.push_back({std::string(head), std::string(*name)});
  }
  channels.closeAllChannels();

  // The converted listing, byte by byte: each folded line and its line end.
  const bbs::Text converted = disk.contents("LIST.NEW");
  std::size_t at = 0;
  std::vector<std::string> newNames;
  for (const FoldedLine& line : folded) {
    const std::string_view written = std::string_view(converted).substr(at, line.lineHead.size());
    checkConvertedLine(line.lineHead, written, line.oldName.size());
    at += line.lineHead.size();
    check(converted.compare(at, 2, "\r\n") == 0, "a converted line lacks its line end");
    at += 2;
    newNames.emplace_back(written.substr(0, line.oldName.size()));
  }
  check(at == converted.size(), "the converted listing holds more than the folded lines");

  // The change list, through its own reader.
  channels.openForInput(kListingChannel, kChangeListName);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    check(!channels.atEnd(kListingChannel), "the change list ends before its last entry");
    const ChangeEntry entry = parseChangeEntry(channels.readLine(kListingChannel));
    check(entry.oldName == folded[i].oldName, "an old name does not read back whole");
    if (entry.newName.empty()) {
      check(newNames[i] == folded[i].oldName,
            "a name without a unique name does not keep its old name");
    } else {
      check(entry.newName == newNames[i],
            "a new name does not read back as the converted line has it");
      check(std::none_of(newNames[i].begin(), newNames[i].end(), isFoldedCharacter),
            "a folded character is left in the name");
    }
  }
  check(channels.atEnd(kListingChannel), "the change list holds more entries than lines folded");
  channels.closeAllChannels();
  return 0;
}
