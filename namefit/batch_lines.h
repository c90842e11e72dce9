// The lines of the rename batch, in a form that never deletes or replaces a
// file and that the DOS and the Windows command interpreters read alike.
//
// Each entry gives one line: its rename guarded by two tests,
//   if exist OLD if not exist NEW Rename OLD<blanks>NEW
// where "Rename OLD<blanks>NEW" is laid out as before (the new name in the
// next 14-column zone after the old one).  A rename never replaces a file
// under either interpreter; the tests make the line silent when the old
// file is gone (the batch run again) or the new name is taken, which then
// leaves that file as it is.  An entry whose names hold "(" or ")" gets the
// bare "Rename" line, because Wine's cmd reads parentheses inside an IF as a
// command group.  Before the first entry stands one line that switches off
// the Windows interpreter's delayed expansion, which would otherwise read
// "!" in a name as the start of a variable; DOS does not know the OS
// variable and passes over it:
//   if "%OS%"=="Windows_NT" setlocal disabledelayedexpansion
#pragma once

#include "console/base/text.h"

namespace bbs::namefit {

/// The line that stands before the first rename line.
Text batchPreamble();

/// The rename line of an entry whose names both pass the batch-name check;
/// "%" is written "%%".
Text batchRenameLine(const Text& oldName, const Text& newName);

/// The report of the entries left out of the batch, written beside it.
inline constexpr const char* kLeftOutReportName = "Rname.txt";

/// One line of that report: the old name, the new name (each followed by
/// blanks up to the next 14-column zone) and the reason.
Text leftOutLine(const Text& oldName, const Text& newName, const Text& reason);

/// The reason given for an entry whose fold, and every unique name of its
/// form, was taken.
Text noNameFreeReason();

/// Why the entry cannot stand in the batch, naming the name at fault; empty
/// when both names may stand there.
Text batchEntryFault(const Text& oldName, const Text& newName);

}  // namespace bbs::namefit
