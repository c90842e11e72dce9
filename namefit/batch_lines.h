// The lines of the rename batch, in a form that never deletes or replaces a
// file and that DOS (COMMAND.COM, and DOSBox's shell) and the Windows
// command interpreter (cmd) each carry out in its own way.
//
// The batch opens with three lines for cmd: its echo off (quietly: "@"),
// so that cmd shows only what the renames say, delayed expansion off (it
// would read "!" in a name as the start of a variable), and DOSONLY set to
// "REM":
//   @if "%OS%"=="Windows_NT" echo off
//   if "%OS%"=="Windows_NT" setlocal enableextensions disabledelayedexpansion
//   if "%OS%"=="Windows_NT" set DOSONLY=REM
// DOS has no OS variable, so it passes over the lines that test it, and
// shows the lines of its own as they are carried out.  Each
// entry then gives two lines:
//   %DOSONLY% if exist OLD if not exist NEW Rename OLD NEW
//   if "%OS%"=="Windows_NT" for %%j in (PATTERN) do if /i "%%j"=="OLD" ren "%%j" "NEW"
// DOS carries out the first (DOSONLY is empty there) and skips the second;
// cmd reads the first as a remark, where "(" or ")" in a name does no harm
// (inside an IF, even a false one, Wine's cmd reads them as a command
// group), and carries out the second, whose names stand in quotes.  One
// blank stands between the two names of a Rename: DOSBox takes everything
// after the first blank, blanks included, as the new name.
//
// A rename never replaces a file under any of them.  Under DOS the tests
// make the line silent when the old file is gone (the batch run again) or
// the new name is taken; under cmd "ren" refuses a taken name with its own
// message (the line, at most 127 characters as DOS reads it, has no room
// for the test).  Under cmd a file found through the short alias that a
// Windows file system gives a long name (MY_L~KVA.ZIP for "My Long
// Document.zip") passes "if exist" and would lose its long name to the
// rename, so the loop lists the files that match PATTERN under their own
// names and renames only the one whose own name is OLD.
#pragma once

#include <array>
#include <vector>

#include "console/base/text.h"

namespace bbs::namefit {

/// The lines that stand before the first entry's lines.
const std::vector<Text>& batchPreambleLines();

/// The two lines of an entry whose names both pass the batch-name check:
/// the rename that DOS carries out, then the one that cmd carries out.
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
