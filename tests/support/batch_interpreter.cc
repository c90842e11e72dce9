/*
 * Carries out a DOS batch text against a directory held in memory, as either COMMAND.COM or cmd
 * would, and collects what happened in a BatchRun. A line is first screened for characters, then
 * has its percent signs expanded, is cut into tokens at blanks and is handed to execute, which if
 * and for enter again for the command they carry. The Flow that comes back decides which line runs
 * next. Text outside the model is recorded as refused, while a command that is understood but
 * cannot succeed in the present directory is recorded as a failure. In both cases the run normally
 * goes on, so one run can report several problems.
 */
#include "tests/support/batch_interpreter.h"

#include <cstring>
#include <set>

namespace bbs::testing {
namespace {

// Only a to z change, whatever the locale. Bytes from 128 up stay as they are, so two names that
// differ in the case of an accented letter count as different files.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// A DOS short name, checked here on its own terms so that the model does
// not share a fault with the program's own check.
bool isShortName(const std::string& name) {
  // The first dot splits the name. "A.B.C" therefore gets the extension "B.C", which is short
  // enough but fails below because a dot is not among the permitted characters. "ABC." fails for
  // its empty extension.
  const auto dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string::npos && (extension.empty() || extension.size() > 3)) {
    return false;
  }
  for (const std::string& part : {base, extension}) {
    for (unsigned char c : part) {
      // Bytes from 128 up pass in any position. Below that, only letters, digits and the listed
      // signs do, so blanks, quotes and wildcards are turned down.
      const bool letterOrDigit =
          (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      if (!letterOrDigit && c < 128 && std::strchr("!#$%'()-@_`{}~", c) == nullptr) {
        return false;
      }
    }
  }
  // Only the base is compared, so a device name stays reserved under any extension: "con.txt" is
  // refused just as "CON" is.
  const std::string device = upper(base);
  for (const char* reserved : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"}) {
    if (device == reserved) return false;
  }
  if (device.size() == 4 && (device.rfind("COM", 0) == 0 || device.rfind("LPT", 0) == 0)) {
    // Without the cast, a platform with signed char would hold byte 253 as -3 and the comparison
    // with 253 would never be true.
    const unsigned char last = static_cast<unsigned char>(device[3]);
    if ((last >= '1' && last <= '9') || last == 253) return false;
  }
  return true;
}

// The second quote must be the last character, so `"A"B"` fails while the empty pair `""` passes.
// The size test comes first because front and back need a non-empty string, and it also rules out
// a lone quote.
bool quotedWhole(const std::string& text) {
  return text.size() >= 2 && text.front() == '"' && text.back() == '"' &&
         text.find('"', 1) == text.size() - 1;
}

// A test of two quoted strings, the only place quotes and "=" may stand.
bool isComparison(const std::string& token) {
  // The split is at the first "==", and neither side may hold another "=". As tokens end at
  // blanks, a comparison with a blank anywhere in it never arrives here in one piece.
  const auto equals = token.find("==");
  if (equals == std::string::npos) return false;
  const std::string left = token.substr(0, equals);
  const std::string right = token.substr(equals + 2);
  const auto quotedOnly = [](const std::string& side) {
    return quotedWhole(side) && side.find('=') == std::string::npos;
  };
  return quotedOnly(left) && quotedOnly(right);
}

// "*" for any characters, "?" for any one, without regard to case.
bool wildcardMatch(const std::string& pattern, const std::string& name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    // A star may stand for nothing or for the whole rest, hence the <=. For "*.ZIP" and "A.ZIP",
    // skip 0 fails on the "A" and skip 1 leaves ".ZIP", which matches.
    for (std::size_t skip = 0; skip <= name.size(); ++skip) {
      if (wildcardMatch(pattern.substr(1), name.substr(skip))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  const bool same = pattern[0] == '?' || upper(pattern.substr(0, 1)) == upper(name.substr(0, 1));
  return same && wildcardMatch(pattern.substr(1), name.substr(1));
}

// Empty lines are kept so that an index plus one is the line number used in messages. One CR
// before a LF goes with it; any other CR stays in the line and is later refused as a control code.
std::vector<std::string> splitLines(const std::string& batch) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (batch[i] == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += batch[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

struct Token {
  std::string text;
  int blanksBefore = 0;
};

// Quotes do not hold a token together; a blank always ends it. In "REN A  B" the tokens carry 0, 1
// and 2 blanks before them, which is how rename notices the double blank.
std::vector<Token> tokenize(const std::string& line) {
  std::vector<Token> tokens;
  Token token;
  int blanks = 0;
  // The added blank flushes the last token, which would otherwise be lost when the line ends
  // without one.
  for (char c : line + ' ') {
    if (c == ' ') {
      if (!token.text.empty()) {
        token.blanksBefore = blanks;
        tokens.push_back(token);
        token.text.clear();
        blanks = 0;
      }
      ++blanks;
    } else {
      token.text += c;
    }
  }
  return tokens;
}

// What a line asks of the run that carries it out.
struct Flow {
  // Next is the default, so the `Flow{}` returned after a refusal lets the batch continue with the
  // following line.
  enum Kind { Next, Jump, Stop } kind = Next;
  std::size_t target = 0;  // the label's line, for Jump
};

// Serves one run only, since the step count and the stop mark are never reset. It holds references
// to the lines, the directory and the result, which must outlive it.
class Runner {
 public:
  Runner(const std::vector<std::string>& lines, BatchDirectory& directory, BatchDialect dialect,
         BatchRun& run)
      : lines_(lines), directory_(directory), dialect_(dialect), run_(run) {
    if (cmd()) environment_["OS"] = "Windows_NT";
    // The name is known in both dialects but has a value in cmd only. `"%OS%"=="Windows_NT"` thus
    // becomes `""=="Windows_NT"` under DOS and is false there, which lets a batch tell the two
    // apart.
    variables_.insert("OS");
    // The variables the batch sets are its own; any other would be the
    // operator's, whose value no line may depend on.
    for (const auto& line : lines_) {
      const std::string text = upper(line);
      // Looks anywhere in the line, so a SET behind an IF is found too. For "SET DONE=1" the "="
      // is at 8 and the name is the 4 characters from 4. Since this happens before the run, a
      // variable may be read before its SET has been carried out, or when it never is.
      for (auto at = text.find("SET "); at != std::string::npos; at = text.find("SET ", at + 1)) {
        const auto equals = text.find('=', at);
        if (equals != std::string::npos) variables_.insert(text.substr(at + 4, equals - at - 4));
      }
    }
  }

  void runAll() { runFrom(0); }

 private:
  bool cmd() const { return dialect_ == BatchDialect::WindowsCmd; }

  // Records only; stopping is up to the caller. It returns nothing, which is why callers join it
  // by a comma to the value they return.
  void refuse(const std::string& why) {
    run_.refused.push_back("line " + std::to_string(number_) + ": " + why);
  }

  void fail(const std::string& why) {
    run_.failures.push_back("line " + std::to_string(number_) + ": " + why);
  }

  // Carries out the lines from the one given until the end of the batch.
  void runFrom(std::size_t start) {
    std::size_t at = start;
    while (at < lines_.size() && !stopped_) {
      // A goto can loop, so the number of lines carried out is bounded: a batch of 5 lines may
      // take 1500 steps, and the next one ends the run. A for counts as one step however many
      // files it visits.
      if (++steps_ > 100 * (lines_.size() + 10)) {
        refuse("the batch runs without end");
        stopped_ = true;
        return;
      }
      const Flow flow = runLine(at);
      switch (flow.kind) {
        case Flow::Next: ++at; break;
        // Goes on after the label. When the label is the last line, this reaches the end of the
        // batch and the run finishes normally.
        case Flow::Jump: at = flow.target + 1; break;
        case Flow::Stop: stopped_ = true; return;
      }
    }
  }

  Flow runLine(std::size_t index) {
    number_ = static_cast<int>(index) + 1;
    const std::string& line = lines_[index];
    // COMMAND.COM reads at most 127 characters of a line; the rest would be
    // cut off, or run together with the next line.
    if (line.size() > 127) return refuse("longer than 127 characters"), Flow{};
    // What either interpreter acts on before it looks at the commands, in
    // a test that fails as much as in one that holds.
    for (unsigned char c : line) {
      // Must stay ahead of the strchr tests: strchr also finds the terminating zero, so a zero
      // byte would be taken for an operator there. Tabs are refused here as well, which leaves the
      // blank as the only token separator.
      if (c < 32 || c == 127) return refuse("control code " + std::to_string(c)), Flow{};
      if (std::strchr("|<>&^", c) != nullptr) {
        return refuse(std::string("operator ") + static_cast<char>(c)), Flow{};
      }
      if (std::strchr(",;", c) != nullptr) return refuse("separator"), Flow{};
    }
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == ':') return Flow{};  // label
    // "@" in front only keeps the line itself from being shown.
    const std::string command = line[first] == '@' ? line.substr(first + 1) : line;
    std::string expanded;
    // Expansion comes before REM is recognised, so a stray percent sign is refused even in a
    // remark.
    if (!expand(command, &expanded)) return Flow{};
    std::vector<Token> tokens = tokenize(expanded);
    if (tokens.empty() || upper(tokens[0].text) == "REM") return Flow{};
    if (cmd() && !groupsSound(tokens)) return Flow{};
    return execute(tokens, 0);
  }

  // Percent signs as a batch line reads them.
  bool expand(const std::string& raw, std::string* value) {
    // Two percent signs give one, so a for variable written "%%F" reaches runFor as "%F". A known
    // name without a value expands to nothing, and an unknown name is refused.
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '%') {
        *value += raw[i];
        continue;
      }
      if (i + 1 < raw.size() && raw[i + 1] == '%') {
        *value += '%';
        ++i;
        continue;
      }
      const auto close = raw.find('%', i + 1);
      const std::string name =
          close == std::string::npos ? "" : upper(raw.substr(i + 1, close - i - 1));
      if (!name.empty() && variables_.count(name) != 0) {
        const auto set = environment_.find(name);
        if (set != environment_.end()) *value += set->second;
        i = close;
        continue;
      }
      return refuse("a single % starts a variable in " + raw), false;
    }
    return true;
  }

  // cmd reads "(" and ")" in an if or a for as a command group, unless they
  // stand in quotes or make the for's set.
  bool groupsSound(const std::vector<Token>& tokens) {
    const std::string command = upper(tokens[0].text);
    if (command != "IF" && command != "FOR") return true;
    // Looks at the whole line before anything runs, so a bad parenthesis counts even behind a test
    // that fails. A set such as "(*.ZIP)" passes only as a single token directly after IN.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::string& text = tokens[i].text;
      if (text.find_first_of("()") == std::string::npos || quotedWhole(text)) continue;
      if (isComparison(text)) continue;
      const bool set = i > 0 && upper(tokens[i - 1].text) == "IN" && text.front() == '(' &&
                       text.back() == ')' && text.find_first_of("()", 1) == text.size() - 1;
      if (!set) return refuse("a parenthesis cmd reads as a command group"), false;
    }
    return true;
  }

  // Quotes are taken off for cmd only. Under DOS they stay in the name, and isShortName then
  // refuses it.
  bool nameArgument(const std::string& token, std::string* name) {
    *name = cmd() && quotedWhole(token) ? token.substr(1, token.size() - 2) : token;
    if (isShortName(*name)) return true;
    return refuse(token + " is not a DOS short name"), false;
  }

  // `at` is the index of the command word, which is not 0 when an if carries the command; text(1)
  // is its first argument.
  Flow execute(const std::vector<Token>& tokens, std::size_t at) {
    const std::string command = upper(tokens[at].text);
    const std::size_t count = tokens.size() - at - 1;
    const auto text = [&](std::size_t i) { return tokens[at + i].text; };
    if (command == "IF") return runIf(tokens, at);
    if (command == "FOR") return runFor(tokens, at);
    if (command == "DEL" || command == "ERASE") {
      std::string name;
      if (count != 1) return refuse("del takes one name"), Flow{};
      if (!nameArgument(text(1), &name)) return Flow{};
      if (directory_.remove(name)) {
        ++run_.deletes;
      } else {
        fail("File not found");
      }
      return Flow{};
    }
    if (command == "RENAME" || command == "REN") {
      std::string from, to;
      if (count != 2) return refuse("rename takes two names"), Flow{};
      if (tokens[at + 2].blanksBefore != 1) {
        return refuse("more than one blank between the names of a rename"), Flow{};
      }
      if (!nameArgument(text(1), &from) || !nameArgument(text(2), &to)) return Flow{};
      if (directory_.rename(from, to)) {
        ++run_.renames;
      } else {
        fail("Duplicate file name or file not found");
      }
      return Flow{};
    }
    if (command == "SET") {
      // A value with a blank makes more than one token and is refused. "SET X=" is accepted and
      // stores an empty value.
      const std::string assignment = count == 1 ? text(1) : "";
      const auto equals = assignment.find('=');
      if (equals == std::string::npos || equals == 0 ||
          assignment.find_first_of("=\"%", equals + 1) != std::string::npos) {
        return refuse("set takes one NAME=VALUE"), Flow{};
      }
      environment_[upper(assignment.substr(0, equals))] = assignment.substr(equals + 1);
      return Flow{};
    }
    if (command == "GOTO") {
      if (count != 1) return refuse("goto takes one label"), Flow{};
      const std::string label = upper(text(1));
      // The search starts at the top, so the first of two equal labels wins. The whole line must
      // match apart from case; an indented label or one with a trailing blank is not found.
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (upper(lines_[i]) == ":" + label) return Flow{Flow::Jump, i};
      }
      fail("Label not found");
      // A missing label ends the batch, unlike a failed del or rename, after which the next line
      // runs.
      return Flow{Flow::Stop};
    }
    if (command == "ECHO") {
      if (count != 1 || upper(text(1)) != "OFF") return refuse("echo other than echo off"), Flow{};
      return Flow{};
    }
    if (command == "SETLOCAL") {
      for (std::size_t i = 1; i <= count; ++i) {
        const std::string option = upper(text(i));
        if (option != "ENABLEEXTENSIONS" && option != "DISABLEDELAYEDEXPANSION") {
          return refuse("setlocal " + text(i)), Flow{};
        }
      }
      if (!cmd()) fail("Bad command or file name");
      return Flow{};
    }
    return refuse("unknown command " + tokens[at].text), Flow{};
  }

  Flow runIf(const std::vector<Token>& tokens, std::size_t at) {
    std::size_t next = at + 1;
    // Moves on only when the word is there, so the optional parts can be tried in turn: /I, then
    // NOT, then the test.
    const auto word = [&](const char* expected) {
      if (next < tokens.size() && upper(tokens[next].text) == expected) {
        ++next;
        return true;
      }
      return false;
    };
    bool ignoreCase = false;
    if (word("/I")) {
      if (!cmd()) return refuse("DOS's if knows no /i"), Flow{};
      ignoreCase = true;
    }
    const bool negate = word("NOT");
    bool holds = false;
    if (word("EXIST")) {
      std::string name;
      if (next >= tokens.size()) return refuse("if exist without a name"), Flow{};
      if (!nameArgument(tokens[next].text, &name)) return Flow{};
      holds = directory_.has(name);
    } else if (next < tokens.size() && isComparison(tokens[next].text)) {
      const std::string& test = tokens[next].text;
      const auto equals = test.find("==");
      std::string left = test.substr(0, equals);
      std::string right = test.substr(equals + 2);
      if (ignoreCase) {
        left = upper(left);
        right = upper(right);
      }
      holds = left == right;
    } else {
      return refuse("if without a test the model knows"), Flow{};
    }
    // Steps over the file name or the comparison. A missing command is refused whether or not the
    // test holds, but a command behind a failed test is not examined.
    if (++next >= tokens.size()) return refuse("if without a command"), Flow{};
    // For "IF NOT EXIST A.ZIP" with no such file, holds is false and negate is true, so the
    // command runs.
    if (holds != negate) return execute(tokens, next);
    return Flow{};
  }

  // for %X in (PATTERN) do COMMAND: the command once for each file that
  // matches, "%X" in it replaced by the file's name wherever it stands, in
  // names the line holds too, as cmd does.
  Flow runFor(const std::vector<Token>& tokens, std::size_t at) {
    if (!cmd()) return refuse("the model knows for as cmd carries it out only"), Flow{};
    // The smallest form has six tokens: FOR, the variable, IN, the set, DO and a command of one
    // word.
    if (tokens.size() < at + 6 || tokens[at + 1].text.size() != 2 ||
        tokens[at + 1].text[0] != '%' || upper(tokens[at + 2].text) != "IN" ||
        upper(tokens[at + 4].text) != "DO") {
      return refuse("for %X in (SET) do COMMAND"), Flow{};
    }
    const std::string variable = tokens[at + 1].text;
    const std::string set = tokens[at + 3].text;
    const std::string pattern = set.substr(1, set.size() - 2);
    if (pattern.empty() || pattern.find_first_of("\"%") != std::string::npos) {
      return refuse("a for set the model does not know: " + set), Flow{};
    }
    std::vector<std::string> items = {pattern};
    // The names are gathered before the first command runs, so a body that deletes or renames
    // files does not change the list. A pattern without wildcards is used once as it stands,
    // whether or not such a file exists.
    if (pattern.find_first_of("*?") != std::string::npos) items = directory_.matching(pattern);
    const std::vector<Token> body(tokens.begin() + static_cast<long>(at) + 5, tokens.end());
    for (const std::string& item : items) {
      std::vector<Token> command = body;
      for (Token& token : command) {
        if (token.text.find("%~") != std::string::npos) {
          return refuse("a for modifier the model does not know in " + token.text), Flow{};
        }
        // The search resumes behind the inserted name. A short name may itself hold a percent
        // sign, and a name containing "%F" would otherwise be replaced again without end.
        for (auto found = token.text.find(variable); found != std::string::npos;
             found = token.text.find(variable, found + item.size())) {
          token.text.replace(found, variable.size(), item);
        }
      }
      const Flow flow = execute(command, 0);
      // A goto in the body leaves the for at once, and the remaining files are not visited.
      if (flow.kind != Flow::Next) return flow;
    }
    return Flow{};
  }

  const std::vector<std::string>& lines_;
  BatchDirectory& directory_;
  BatchDialect dialect_;
  BatchRun& run_;
  // Decides which names expand may read, while environment_ holds the values set so far.
  std::set<std::string> variables_;                 // upper-cased names
  std::map<std::string, std::string> environment_;  // by upper-cased name
  int number_ = 0;
  std::size_t steps_ = 0;
  bool stopped_ = false;
};

}  // namespace

// Entries are found by upper-cased name but keep the spelling given. Of two names that differ only
// in case, the later one in the map's order replaces the earlier.
BatchDirectory::BatchDirectory(const std::map<std::string, std::string>& files) {
  for (const auto& [name, content] : files) entries_[upper(name)] = {name, content};
}

bool BatchDirectory::has(const std::string& name) const { return entries_.count(upper(name)) != 0; }

std::map<std::string, std::string> BatchDirectory::files() const {
  std::map<std::string, std::string> result;
  for (const auto& [key, entry] : entries_) result[entry.name] = entry.content;
  return result;
}

std::vector<std::string> BatchDirectory::matching(const std::string& pattern) const {
  std::vector<std::string> names;
  for (const auto& [key, entry] : entries_) {
    if (wildcardMatch(pattern, entry.name)) names.push_back(entry.name);
  }
  return names;
}

bool BatchDirectory::remove(const std::string& name) { return entries_.erase(upper(name)) != 0; }

bool BatchDirectory::rename(const std::string& from, const std::string& to) {
  const auto source = entries_.find(upper(from));
  if (source == entries_.end()) return false;
  // A case-only rename of a file to itself is allowed, as DOS allows it.
  if (upper(from) != upper(to) && entries_.count(upper(to)) != 0) return false;
  // The content is copied first because the erase invalidates `source`. The erase must also
  // precede the insertion: in a rename from "a.zip" to "A.ZIP" both share one key, and erasing
  // last would lose the file.
  Entry entry{to, source->second.content};
  entries_.erase(source);
  entries_[upper(to)] = entry;
  return true;
}

// The directory is changed in place and keeps the effects of the commands that succeeded, even
// when others were refused or failed.
BatchRun runBatch(const std::string& batch, BatchDirectory& directory, BatchDialect dialect) {
  BatchRun run;
  const auto lines = splitLines(batch);
  Runner runner(lines, directory, dialect, run);
  runner.runAll();
  return run;
}

}  // namespace bbs::testing
