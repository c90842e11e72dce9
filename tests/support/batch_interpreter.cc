#include "tests/support/batch_interpreter.h"

#include <cstring>

namespace bbs::testing {
namespace {

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// A DOS short name, checked here on its own terms so that the model does
// not share a fault with the program's own check.
bool isShortName(const std::string& name) {
  const auto dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string::npos && (extension.empty() || extension.size() > 3)) {
    return false;
  }
  for (const std::string& part : {base, extension}) {
    for (unsigned char c : part) {
      const bool letterOrDigit = (c >= 'A' && c <= 'Z') ||
                                 (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      if (!letterOrDigit && c < 128 && std::strchr("!#$%'()-@_`{}~", c) == nullptr) {
        return false;
      }
    }
  }
  const std::string device = upper(base);
  for (const char* reserved : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"}) {
    if (device == reserved) return false;
  }
  if (device.size() == 4 && (device.rfind("COM", 0) == 0 || device.rfind("LPT", 0) == 0)) {
    const unsigned char last = static_cast<unsigned char>(device[3]);
    if ((last >= '1' && last <= '9') || last == 253) return false;
  }
  return true;
}

// A test of two quoted strings, the only place quotes and "=" may stand.
bool isComparison(const std::string& token) {
  const auto equals = token.find("==");
  if (equals == std::string::npos) return false;
  const std::string left = token.substr(0, equals);
  const std::string right = token.substr(equals + 2);
  const auto quotedOnly = [](const std::string& side) {
    return side.size() >= 2 && side.front() == '"' && side.back() == '"' &&
           side.find('"', 1) == side.size() - 1 && side.find('=') == std::string::npos;
  };
  return quotedOnly(left) && quotedOnly(right);
}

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

class Runner {
 public:
  Runner(BatchDirectory& directory, BatchDialect dialect, BatchRun& run)
      : directory_(directory), dialect_(dialect), run_(run) {}

  void runLine(int number, const std::string& line) {
    number_ = number;
    // COMMAND.COM reads at most 127 characters of a line; the rest would be
    // cut off, or run together with the next line.
    if (line.size() > 127) return refuse("longer than 127 characters");
    std::vector<std::string> tokens;
    std::string token;
    for (char c : line + ' ') {
      if (c == ' ') {
        if (!token.empty()) tokens.push_back(token);
        token.clear();
      } else {
        token += c;
      }
    }
    if (tokens.empty()) return;
    if (!lexicallySound(tokens)) return;
    std::vector<std::string> expanded;
    for (const auto& raw : tokens) {
      std::string value;
      if (!expand(raw, &value)) return;
      expanded.push_back(value);
    }
    execute(expanded, 0);
  }

 private:
  void refuse(const std::string& why) {
    run_.refused.push_back("line " + std::to_string(number_) + ": " + why);
  }

  void fail(const std::string& why) {
    run_.failures.push_back("line " + std::to_string(number_) + ": " + why);
  }

  bool lexicallySound(const std::vector<std::string>& tokens) {
    const bool isIf = upper(tokens[0]) == "IF";
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::string& token = tokens[i];
      const bool comparisonPlace =
          (i > 0 && upper(tokens[i - 1]) == "IF") ||
          (i > 1 && upper(tokens[i - 1]) == "NOT" && upper(tokens[i - 2]) == "IF");
      for (unsigned char c : token) {
        if (c < 32 || c == 127) return refuse("control code " + std::to_string(c)), false;
        if (std::strchr("|<>&^", c) != nullptr) {
          return refuse(std::string("operator ") + static_cast<char>(c)), false;
        }
        if (std::strchr("*?", c) != nullptr) return refuse("wildcard"), false;
        if (std::strchr(":\\/", c) != nullptr) return refuse("drive or path sign"), false;
        if (std::strchr(",;", c) != nullptr) return refuse("separator"), false;
        if ((c == '"' || c == '=') && !(comparisonPlace && isComparison(token))) {
          return refuse(std::string("stray ") + static_cast<char>(c)), false;
        }
        if ((c == '(' || c == ')') && isIf) {
          return refuse("parenthesis inside an if"), false;
        }
      }
    }
    return true;
  }

  bool expand(const std::string& raw, std::string* value) {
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
      if (close != std::string::npos && upper(raw.substr(i + 1, close - i - 1)) == "OS") {
        if (dialect_ == BatchDialect::WindowsCmd) *value += "Windows_NT";
        i = close;
        continue;
      }
      return refuse("a single % starts a variable in " + raw), false;
    }
    return true;
  }

  bool nameArgument(const std::string& name) {
    if (isShortName(name)) return true;
    return refuse(name + " is not a DOS short name"), false;
  }

  void execute(const std::vector<std::string>& tokens, std::size_t at) {
    const std::string command = upper(tokens[at]);
    const std::size_t arguments = tokens.size() - at - 1;
    if (command == "IF") {
      std::size_t next = at + 1;
      bool negate = false;
      if (next < tokens.size() && upper(tokens[next]) == "NOT") {
        negate = true;
        ++next;
      }
      bool holds = false;
      if (next < tokens.size() && upper(tokens[next]) == "EXIST") {
        if (++next >= tokens.size() || !nameArgument(tokens[next])) {
          if (next >= tokens.size()) refuse("if exist without a name");
          return;
        }
        holds = directory_.has(tokens[next]);
      } else if (next < tokens.size() && tokens[next].find("==") != std::string::npos) {
        const auto equals = tokens[next].find("==");
        holds = tokens[next].substr(0, equals) == tokens[next].substr(equals + 2);
      } else {
        return refuse("if without a test the model knows");
      }
      if (++next >= tokens.size()) return refuse("if without a command");
      if (holds != negate) execute(tokens, next);
      return;
    }
    if (command == "DEL" || command == "ERASE") {
      if (arguments != 1) return refuse("del takes one name");
      if (!nameArgument(tokens[at + 1])) return;
      if (directory_.remove(tokens[at + 1])) {
        ++run_.deletes;
      } else {
        fail("File not found");
      }
      return;
    }
    if (command == "RENAME" || command == "REN") {
      if (arguments != 2) return refuse("rename takes two names");
      if (!nameArgument(tokens[at + 1]) || !nameArgument(tokens[at + 2])) return;
      if (directory_.rename(tokens[at + 1], tokens[at + 2])) {
        ++run_.renames;
      } else {
        fail("Duplicate file name or file not found");
      }
      return;
    }
    if (command == "SETLOCAL" && arguments == 1 &&
        upper(tokens[at + 1]) == "DISABLEDELAYEDEXPANSION") {
      if (dialect_ == BatchDialect::Dos) fail("Bad command or file name");
      return;
    }
    refuse("unknown command " + tokens[at]);
  }

  BatchDirectory& directory_;
  BatchDialect dialect_;
  BatchRun& run_;
  int number_ = 0;
};

}  // namespace

BatchDirectory::BatchDirectory(const std::map<std::string, std::string>& files) {
  for (const auto& [name, content] : files) entries_[upper(name)] = {name, content};
}

bool BatchDirectory::has(const std::string& name) const {
  return entries_.count(upper(name)) != 0;
}

std::map<std::string, std::string> BatchDirectory::files() const {
  std::map<std::string, std::string> result;
  for (const auto& [key, entry] : entries_) result[entry.name] = entry.content;
  return result;
}

bool BatchDirectory::remove(const std::string& name) {
  return entries_.erase(upper(name)) != 0;
}

bool BatchDirectory::rename(const std::string& from, const std::string& to) {
  const auto source = entries_.find(upper(from));
  if (source == entries_.end()) return false;
  // A case-only rename of a file to itself is allowed, as DOS allows it.
  if (upper(from) != upper(to) && entries_.count(upper(to)) != 0) return false;
  Entry entry{to, source->second.content};
  entries_.erase(source);
  entries_[upper(to)] = entry;
  return true;
}

BatchRun runBatch(const std::string& batch, BatchDirectory& directory,
                  BatchDialect dialect) {
  BatchRun run;
  Runner runner(directory, dialect, run);
  const auto lines = splitLines(batch);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    runner.runLine(static_cast<int>(i) + 1, lines[i]);
  }
  return run;
}

}  // namespace bbs::testing
