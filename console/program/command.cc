#include "console/program/command.h"

#include <vector>

#include "console/files/file_names.h"

namespace bbs {
namespace {

constexpr std::size_t kLongestCommand = 124;

/// The words of the command line, split at blanks and tabs.
std::vector<Text> wordsOf(const Text& command) {
  std::vector<Text> words;
  Text word;
  for (char c : command) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

void runCommand(const Text& command, FileSystem& files, const Text& folder, Console& console,
                const CallSite& site) {
  // The command's own output would appear at the cursor; deleting prints
  // nothing, so the console is left as it is.
  (void)console;
  if (command.size() > kLongestCommand) {
    raiseFailure(FailureCode::IllegalFunctionCall, site);
  }
  const std::vector<Text> words = wordsOf(command);
  if (words.empty() || upperCaseLetters(words.front()) != "DEL") {
    raiseFailure(FailureCode::IllegalFunctionCall, site);
  }
  // A Del without exactly one name, with a name the rules refuse (wildcards
  // among them) or naming a device deletes nothing, and the program goes on
  // as it would after any outcome of the command.
  if (words.size() != 2) return;
  const ResolvedName name = resolveFileName(words[1], folder);
  if (name.kind == ResolvedName::Kind::File) files.remove(name.path);
}

}  // namespace bbs
