#include "namefit/batch_lines.h"

#include "namefit/dos_names.h"

namespace bbs::namefit {

Text batchPreamble() {
  return "if \"%OS%\"==\"Windows_NT\" setlocal disabledelayedexpansion";
}

namespace {

// The text followed by blanks up to the next 14-column zone, at least one,
// as the change list and the batch lay their names out.
Text zoned(const Text& text) {
  Text result = text;
  result.append(14 - result.size() % 14, ' ');
  return result;
}

}  // namespace

Text leftOutLine(const Text& oldName, const Text& newName, const Text& reason) {
  return zoned(zoned(oldName) + newName) + reason;
}

Text noNameFreeReason() {
  return "every unique name of the new name's form is taken";
}

Text batchRenameLine(const Text& oldName, const Text& newName) {
  const Text oldForm = batchForm(oldName);
  const Text newForm = batchForm(newName);
  // Built in one text: a line for every renamed file of a long listing.
  Text line;
  line.reserve(64 + 3 * (oldForm.size() + newForm.size()));
  if (!holdsParenthesis(oldName) && !holdsParenthesis(newName)) {
    line.append("if exist ").append(oldForm).append(" if not exist ");
    line.append(newForm).append(" ");
  }
  const std::size_t renameStart = line.size();
  line.append("Rename ").append(oldForm);
  line.append(14 - (line.size() - renameStart) % 14, ' ');
  line.append(newForm);
  return line;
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
