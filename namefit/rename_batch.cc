#include "namefit/rename_batch.h"

#include "console/command.h"
#include "console/program_end.h"
#include "namefit/change_list.h"
#include "namefit/progress_bar.h"

namespace bbs::namefit {

namespace {

/// The change list is read back on channel 1 under its lower-case name;
/// names are matched without regard to case, so it is the same file.
constexpr int kChangeListInput = 1;

}  // namespace

void writeRenameCommands(ChannelTable& channels, const Text& oldName,
                         const Text& newName) {
  channels.writeText(kRenameBatchChannel, "del ");
  channels.writeLine(kRenameBatchChannel, newName);
  channels.writeText(kRenameBatchChannel, "Rename ");
  channels.writeZoned(kRenameBatchChannel, oldName);
  channels.writeLine(kRenameBatchChannel, newName);
}

void writeRenameBatch(ConversionState& state, Console& console,
                      ChannelTable& channels) {
  channels.openForInput(kChangeListInput, "change.tmp");
  channels.openForOutput(kRenameBatchChannel, "Rname.bat");
  while (!channels.atEnd(kChangeListInput)) {
    state.progressColumn = kProgressStartColumn;
    const ChangeEntry entry =
        parseChangeEntry(channels.readLine(kChangeListInput));
    if (entry.oldName == entry.newName) continue;
    showBatchProgress(console, state);
    writeRenameCommands(channels, entry.oldName, entry.newName);
  }
  channels.closeAllChannels();
  runCommand("Del change.tmp", channels.files(), console);
  console.locate(20, 39);
  console.printLine("Directory Processed .........");
  endProgram();
}

}  // namespace bbs::namefit
