#include "namefit/batch_lines.h"

#include "namefit/dos_names.h"

namespace bbs::namefit {

const std::vector<Text>& batchPreambleLines() {
  static const std::vector<Text> lines = {
      "@if \"%OS%\"==\"Windows_NT\" echo off",
      "if \"%OS%\"==\"Windows_NT\" setlocal enableextensions disabledelayedexpansion",
      "if \"%OS%\"==\"Windows_NT\" set DOSONLY=REM",
  };
  return lines;
}

namespace {

// The text followed by blanks up to the next 14-column zone, at least one,
// as the change list and the report lay their names out.
Text zoned(const Text& text) {
  Text result = text;
  result.append(14 - result.size() % 14, ' ');
  return result;
}

}  // namespace

Text leftOutLine(const Text& oldName, const Text& newName, const Text& reason) {
  return zoned(zoned(oldName) + newName) + reason;
}

Text noNameFreeReason() { return "every unique name of the new name's form is taken"; }

std::array<Text, 2> batchRenameLines(const Text& oldName, const Text& newName) {
  const Text oldForm = batchForm(oldName);
  const Text newForm = batchForm(newName);
  std::array<Text, 2> lines;
  // Built in one text each: two lines for every renamed file of a long listing.
  Text& dos = lines[0];
  dos.reserve(64 + 2 * (oldForm.size() + newForm.size()));
  dos.append("%DOSONLY% if exist ").append(oldForm).append(" if not exist ");
  dos.append(newForm).append(" Rename ").append(oldForm).append(" ").append(newForm);
  Text& cmd = lines[1];
  const Text variable = Text("%%") + kBatchLoopVariable;
  cmd.reserve(96 + 2 * (oldForm.size() + newForm.size()));
  cmd.append("if \"%OS%\"==\"Windows_NT\" for ").append(variable).append(" in (");
  cmd.append(batchSearchPattern(oldName)).append(") do if /i \"").append(variable);
  cmd.append("\"==\"").append(oldForm).append("\" ren \"").append(variable);
  cmd.append("\" \"").append(newForm).append("\"");
  return lines;
}

Text batchEntryFault(const Text& oldName, const Text& newName) {
  if (const NameFault fault = batchNameFault(oldName); fault != NameFault::None) {
    return "the old name " + nameFaultReason(fault, oldName);
  }
  if (const NameFault fault = batchNameFault(newName); fault != NameFault::None) {
    return "the new name " + nameFaultReason(fault, newName);
  }
  return Text();
}

}  // namespace bbs::namefit
