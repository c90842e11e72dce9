#include "namefit/batch_lines.h"

#include "namefit/dos_names.h"

namespace bbs::namefit {

Text batchPreamble() {
  return "if \"%OS%\"==\"Windows_NT\" setlocal disabledelayedexpansion";
}

Text batchRenameLine(const Text& oldName, const Text& newName) {
  const Text oldForm = batchForm(oldName);
  const Text newForm = batchForm(newName);
  Text rename = "Rename " + oldForm;
  rename.append(14 - rename.size() % 14, ' ');
  rename += newForm;
  if (holdsParenthesis(oldName) || holdsParenthesis(newName)) return rename;
  return "if exist " + oldForm + " if not exist " + newForm + " " + rename;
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
