#include "namefit/rename_batch.h"

#include "console/base/ends.h"
#include "console/program/command.h"
#include "namefit/batch_lines.h"
#include "namefit/batch_summary.h"
#include "namefit/change_list.h"
#include "namefit/channels.h"
#include "namefit/progress_bar.h"
#include "namefit/rename_script.h"

namespace bbs::namefit {

void writeRenameCommands(ChannelTable& channels, ConversionState& state, const Text& oldName,
                         const Text& newName) {
  Text reason;
  Text shownName = newName;
  if (newName.empty()) {
    reason = noNameFreeReason();
    static const CharacterFold fold = nameFieldFold();  // made once, not per entry
    shownName = applyFold(fold, oldName);
  } else if (reason = scriptEntryFault(oldName, newName); reason.empty()) {
    // The script takes every name a file can bear; the batch only DOS names.
    writeRenameScriptLine(channels, oldName, newName);
    reason = batchEntryFault(oldName, newName);
    if (!reason.empty()) reason += "; RNAME.SH renames it";
  }
  if (!reason.empty()) {
    ++state.counters.entriesLeftOut;
    channels.writeLine(kLeftOutReportChannel, leftOutLine(oldName, shownName, reason));
    return;
  }
  // The preamble of the batch, before its first rename only, so that a
  // batch with nothing to rename stays empty.
  if (!state.batchPreambleWritten) {
    for (const Text& line : batchPreambleLines()) channels.writeLine(kRenameBatchChannel, line);
    state.batchPreambleWritten = true;
  }
  for (const Text& line : batchRenameLines(oldName, newName)) {
    channels.writeLine(kRenameBatchChannel, line);
  }
}

void writeRenameBatch(ConversionState& state, Console& console, ChannelTable& channels) {
  channels.openWorkFileForInput(kChangeListReadChannel, kChangeListReadName);
  // A batch cut short would run a cut command: it takes its name only
  // whole.
  channels.openForGatheredOutput(kRenameBatchChannel, kRenameBatchName, CutOutput::Dropped);
  channels.openForGatheredOutput(kLeftOutReportChannel, kLeftOutReportName);
  beginRenameScript(channels);
  Text entryLine;  // one buffer for every entry of the change list
  while (!channels.atEnd(kChangeListReadChannel)) {
    state.progress.progressColumn = kProgressStartColumn;
    channels.readLine(kChangeListReadChannel, entryLine);
    const ChangeEntry entry = parseChangeEntry(entryLine);
    if (entry.oldName == entry.newName) continue;
    // An entry without a new name kept its old one in the converted
    // listing: it is left out, not changed.
    if (!entry.newName.empty()) ++state.counters.namesChanged;
    showBatchProgress(console, state.progress);
    writeRenameCommands(channels, state, entry.oldName, entry.newName);
  }
  endRenameScript(channels);
  channels.closeAllChannels();
  runCommand(textConcat("Del ", kChangeListReadName), channels.files(), channels.folder(), console);
  console.locate(20, 39);
  console.printLine("Directory Processed .........");
  showBatchSummary(console, state.counters.namesMadeUnique, state.counters.entriesLeftOut);
  endProgram();
}

}  // namespace bbs::namefit
