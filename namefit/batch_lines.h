// The lines of the rename batch, in a form that never deletes or replaces a
// file and that DOS (COMMAND.COM, and DOSBox's shell) and the Windows
// command interpreter (cmd) each carry out in its own way.
//
// The batch opens with a preamble: cmd switches delayed expansion off (it
// would read "!" in a name as the start of a variable), sets DOSONLY to
// "REM", and both jump over a subroutine that only cmd calls:
//   if "%OS%"=="Windows_NT" setlocal enableextensions disabledelayedexpansion
//   if "%OS%"=="Windows_NT" set DOSONLY=REM
//   goto RENAMES
//   :OWNNAME
//   for %%j in (%3) do if /i ".\%%j"=="%~1" if not exist "%~2" ren "%%j" "%~2"
//   goto :eof
//   :RENAMES
// DOS has no OS variable, so it passes over the lines that test it.  Each
// entry then gives two lines:
//   %DOSONLY% if exist OLD if not exist NEW Rename OLD NEW
//   if "%OS%"=="Windows_NT" call :OWNNAME ".\OLD" "NEW" PATTERN
// DOS carries out the first (DOSONLY is empty there) and skips the second;
// cmd reads the first as a remark and calls the subroutine.  One blank
// stands between the two names of a Rename: DOSBox takes everything after
// the first blank, blanks included, as the new name.
//
// A rename never replaces a file under any of them; the tests make the line
// silent when the old file is gone (the batch run again) or the new name is
// taken, which then leaves that file as it is.  Under cmd a file found
// through the short alias that a Windows file system gives a long name
// (MY_L~KVA.ZIP for "My Long Document.zip") passes "if exist" and would
// lose its long name to the rename, so the subroutine renames only a file
// whose own name is the listed one: the loop lists the files that match
// PATTERN under their own names and renames the one equal to OLD (".\"
// before it, because Wine's cmd misreads an argument that starts with "%").
// Inside
// the remark, "(" and ")" in a name do no harm; cmd would read them as a
// command group inside a live IF.
#pragma once

#include <array>
#include <vector>

#include "console/base/text.h"

namespace bbs::namefit {

/// The lines that stand before the first entry's lines.
const std::vector<Text>& batchPreambleLines();

/// The two lines of an entry whose names both pass the batch-name check:
/// the rename that DOS carries out, then the call that cmd carries out.
std::array<Text, 2> batchRenameLines(const Text& oldName, const Text& newName);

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
