// Which names may stand in the rename batch, and how they are written there.
//
// The batch runs under the DOS command interpreter or the Windows one (cmd);
// DOS knows no quoted names, and cmd reads every line, the DOS ones too.  A
// name is therefore put into a batch line only when it is a DOS short name
// that both interpreters read as that name and nothing more:
//   - 1 to 8 characters, then optionally "." and 1 to 3 more;
//   - each a letter, a digit, a byte of 128 or above, or one of
//     ! # $ % & ' ( ) - @ ^ _ ` { } ~ (blanks, wildcards, separators,
//     redirections, drive and path signs are never part of a DOS name);
//   - not a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CLOCK$,
//     CONIN$, CONOUT$), with or without an extension;
//   - without "&" or "^": valid in DOS names, but the Windows interpreter
//     reads them as operators, and its "^" escape would reach DOS literally;
//   - without "%~" or "%j": the Windows interpreter's rename loop (see
//     batch_lines.h) reads them in a name as its loop variable.
// "%" is written "%%", which both interpreters read as one "%".
#pragma once

#include <string_view>

#include "console/base/text.h"

namespace bbs::namefit {

/// Why a name cannot stand in the rename batch.
enum class NameFault {
  None,              // the name may stand in the batch
  Empty,             // nothing before the dot
  NameTooLong,       // more than 8 characters before the dot
  ExtensionTooLong,  // more than 3 characters after the dot
  EmptyExtension,    // a dot with nothing after it
  SecondDot,         // more than one dot
  BadCharacter,      // a character no DOS name may hold
  CommandOperator,   // "&" or "^"
  LoopVariable,      // "%~" or "%j", read as the Windows rename loop's variable
  DeviceName,        // a device name, with or without an extension
};

/// The variable of the loop in which the Windows interpreter looks for a
/// file under its own name; a name holding "%" followed by it, or by "~",
/// would be read as that variable there.
inline constexpr char kBatchLoopVariable = 'j';

/// The first reason why the name cannot stand in the rename batch, or
/// NameFault::None when it can.
NameFault batchNameFault(const Text& name);

/// True when the name is a DOS short name (of the DOS characters, not a
/// device), whether or not the Windows interpreter could read it.
bool isDosShortName(const Text& name);

/// True when DOS or Windows would open the name (what stands before its
/// first ".", in any letter case) as a device.
bool namesDevice(std::string_view name);

/// A short sentence for the operator saying why the name was refused,
/// naming the offending character where there is one; empty for None.
Text nameFaultReason(NameFault fault, const Text& name);

/// The name as a batch line must hold it: every "%" doubled.
Text batchForm(const Text& name);

/// A wildcard pattern that matches the name (and others, which the loop then
/// passes over): "(", ")" and "%" become "?", which a loop's set cannot hold
/// as they are, and "*" is added so that the set always looks at the disk.
Text batchSearchPattern(const Text& name);

}  // namespace bbs::namefit
