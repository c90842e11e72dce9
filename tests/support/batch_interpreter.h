// Test support: a small model of the DOS and Windows batch interpreters,
// enough to carry out a rename batch over a directory held in memory and to
// catch any line that could do something other than what it seems to.
//
// It knows "del" (and "erase"), "rename" (and "ren"), "rem", "echo off", a
// line's leading "@", "set NAME=VALUE",
// "goto LABEL" and labels, "if [not] exist NAME cmd", "if [not] "A"=="B" cmd"
// and nested ifs, "%%" and the variables of the batch (OS, set to
// Windows_NT by the Windows interpreter only, and those the batch sets).
// The Windows interpreter (cmd) alone knows "setlocal", "if /i", quoted
// names and "for %X in (PATTERN) do cmd", whose pattern lists the files of
// the directory that match it and whose variable is put in wherever "%X"
// stands in the command, inside the line's names too, as cmd does.  Names
// match without regard to case; a rename fails, changing nothing, when its
// source is missing or its target exists.
//
// Any line it does not understand exactly is refused, not carried out: a
// single "%" that would start a variable, any of | < > & ^ (operators of one
// interpreter or both), "(" or ")" outside quotes in an if or a for's
// command under cmd (which reads them as a command group there, even where
// the if is false), separators , ; and tabs, control codes, wildcards, drive
// and path signs, device names, names that are not DOS short names, more
// than one blank between the names of a rename (DOSBox reads the blanks as
// part of the new name), lines longer than DOS reads (127 characters), and
// unknown commands.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bbs::testing {

enum class BatchDialect { Dos, WindowsCmd };

/// A directory of files, name to content, names matched without case.
class BatchDirectory {
 public:
  BatchDirectory() = default;
  explicit BatchDirectory(const std::map<std::string, std::string>& files);

  /// True when a file of this name, in any case, is there.
  bool has(const std::string& name) const;
  /// Every file, name as last given to it, to its content.
  std::map<std::string, std::string> files() const;
  /// The names of the files that match the pattern, where "*" stands for
  /// any characters and "?" for any one, without regard to case.
  std::vector<std::string> matching(const std::string& pattern) const;

  /// Deletes the file; false when there is none.
  bool remove(const std::string& name);
  /// Renames the file, keeping its content; false when the source is
  /// missing or the target exists.
  bool rename(const std::string& from, const std::string& to);

 private:
  struct Entry {
    std::string name;
    std::string content;
  };
  std::map<std::string, Entry> entries_;  // by upper-cased name
};

/// What running a batch did.
struct BatchRun {
  std::vector<std::string> refused;   // "line N: why", lines not carried out
  std::vector<std::string> failures;  // commands that ran and failed
  int renames = 0;                    // renames carried out
  int deletes = 0;                    // deletions carried out
};

/// Carries out the batch's lines, in order, over the directory.
BatchRun runBatch(const std::string& batch, BatchDirectory& directory, BatchDialect dialect);

}  // namespace bbs::testing
