// Test support: a small model of the DOS and Windows batch interpreters,
// enough to carry out a rename batch over a directory held in memory and to
// catch any line that could do something other than what it seems to.
//
// It knows "del" (and "erase"), "rename" (and "ren"), "if exist NAME cmd",
// "if not exist NAME cmd", nested ifs, "if "A"=="B" cmd" over the variable
// OS (set to Windows_NT by the Windows interpreter only), "setlocal"
// (Windows only) and "%%".  Names match without regard to case; a rename
// fails, changing nothing, when its source is missing or its target exists.
//
// Any line it does not understand exactly is refused, not carried out: a
// single "%" that would start a variable, any of | < > & ^ (operators of one
// interpreter or both), a quote outside the OS test, "(" or ")" inside an if
// (Wine's cmd reads them as a command group there), separators , ; = and
// tabs, control codes, wildcards, drive and path signs, device names, names
// that are not DOS short names, lines longer than DOS reads (127
// characters), and unknown commands.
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
BatchRun runBatch(const std::string& batch, BatchDirectory& directory,
                  BatchDialect dialect);

}  // namespace bbs::testing
