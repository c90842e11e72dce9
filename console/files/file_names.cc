#include "console/files/file_names.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace bbs {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// True when the name starts with a reserved device word and its colon.
bool startsWithDeviceWord(const Text& name) {
  static constexpr std::array<std::string_view, 9> kDeviceWords = {
      "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  const Text word = upperCaseLetters(name.substr(0, 4));
  for (auto device : kDeviceWords) {
    if (word == device) return true;
  }
  return false;
}

/// True for a byte that no name may hold (the drive colon is taken off
/// before this is asked).
bool isRejectedCharacter(char c) {
  if (static_cast<unsigned char>(c) < 32) return true;
  return std::strchr("*?:\"+,;<=>[]|", c) != nullptr;
}

Text withoutTrailingBlanks(Text text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

/// One component cut to 8.3 and upper-cased; nothing when rule 4 refuses it.
std::optional<Text> shortComponent(const Text& component) {
  if (component.front() == '.') return std::nullopt;
  const auto dot = component.find('.');
  Text base = component.substr(0, dot);
  Text extension = dot == Text::npos ? Text() : component.substr(dot + 1);
  if (base.size() > 8) {
    // The dot assumed after the eighth character makes a real one the second.
    if (dot != Text::npos) return std::nullopt;
    extension = base.substr(8);
    base.resize(8);
  }
  if (extension.find('.') != Text::npos) return std::nullopt;
  if (extension.size() > 3) extension.resize(3);
  base = withoutTrailingBlanks(base);
  extension = withoutTrailingBlanks(extension);
  if (base.empty()) return std::nullopt;
  Text result = upperCaseLetters(base);
  if (!extension.empty()) result += "." + upperCaseLetters(extension);
  return result;
}

}  // namespace

bool isDrive(const Text& component) {
  return component.size() == 2 && isLetter(component[0]) && component[1] == ':';
}

ResolvedName resolveFileName(const Text& name, const Text& currentDirectory) {
  ResolvedName resolved;
  if (name.empty()) {
    resolved.failure = FailureCode::BadFileNameOrNumber;
    return resolved;
  }
  if (startsWithDeviceWord(name)) {
    resolved.kind = ResolvedName::Kind::Device;
    resolved.failure = FailureCode::DeviceUnavailable;
    return resolved;
  }
  std::string_view rest = name;
  Text drive;
  if (rest.size() >= 2 && isLetter(rest[0]) && rest[1] == ':') {
    drive = upperCaseLetters(Text(rest.substr(0, 2)));
    rest.remove_prefix(2);
  }
  for (char c : rest) {
    if (isRejectedCharacter(c)) return resolved;
  }
  // A name that ends at a separator (or at the drive colon) has no file part.
  if (rest.empty() || isSeparator(rest.back())) return resolved;

  const std::vector<Text> current = pathComponents(currentDirectory, true);
  // A current directory that starts with a drive ("/C:/BBS", on Windows)
  // makes the drive part of every path: a name's drive picks its drive
  // (another drive's names go from its root), a name from the root stays
  // on the current drive, and ".." never goes above a drive's root.
  const bool hasDrives = !current.empty() && isDrive(current[0]);
  std::vector<Text> components;
  if (!isSeparator(rest.front())) components = current;
  if (hasDrives) {
    const Text& currentDrive = current[0];
    if (!drive.empty() && upperCaseLetters(currentDrive) != drive) {
      components = {drive};
    } else if (components.empty()) {
      components = {currentDrive};
    }
  }
  const std::size_t rootDepth = hasDrives ? 1 : 0;
  for (const Text& piece : pathComponents(rest, true)) {
    if (piece == ".") continue;
    if (piece == "..") {
      if (components.size() > rootDepth) components.pop_back();
      continue;
    }
    auto component = shortComponent(piece);
    if (!component) return resolved;
    components.push_back(*component);
  }

  Text path;
  for (const Text& component : components) path += "/" + component;
  if (path.empty()) path = "/";
  resolved.kind = ResolvedName::Kind::File;
  resolved.path = path;
  resolved.key = upperCaseLetters(path);
  return resolved;
}

Text FileName::shown() const {
  if (!shownAs.empty()) return shownAs;
  return isSystemPath ? text : upperCaseLetters(text);
}

ResolvedName resolveSystemPath(const Text& path, const Text& currentDirectory) {
  ResolvedName resolved;
  if (path.empty()) {
    resolved.failure = FailureCode::BadFileNameOrNumber;
    return resolved;
  }
  if (path.find('\0') != Text::npos) return resolved;
  resolved.kind = ResolvedName::Kind::File;
  resolved.path = path.front() == '/' ? path : currentDirectory + "/" + path;
  const std::vector<Text> current = pathComponents(currentDirectory, true);
  if (!current.empty() && isDrive(current[0])) {
    // A system with drives ("/C:/BBS"): "\" separates too, and the path's
    // drive, or the current one, comes first.
    Text given = path;
    std::replace(given.begin(), given.end(), '\\', '/');
    // "\\?\" hands Windows a path as it is: the place is the one of the
    // path without it ("\\?\C:\x"), or of a share ("\\?\UNC\server\share").
    if (given.starts_with("//?/")) {
      given.erase(0, 4);
      if (upperCaseLetters(given.substr(0, 4)) == "UNC/") given.replace(0, 4, "//");
    }
    Text drive = current[0];
    if (given.size() >= 2 && isDrive(given.substr(0, 2))) {
      drive = upperCaseLetters(given.substr(0, 2));
      given.erase(0, 2);
    }
    if (given.starts_with("//")) {
      // A share of another machine, "\\server\share\...".
      resolved.path = "/" + Text(kShareRoot) + given.substr(1);
    } else if (!given.empty() && given.front() == '/') {
      resolved.path = "/" + drive + given;
    } else if (drive == upperCaseLetters(current[0])) {
      resolved.path = currentDirectory + "/" + given;
    } else {
      resolved.path = "/" + drive + "/" + given;
    }
  }
  // The key follows ".." lexically, as the rules do for their names.
  std::vector<Text> components;
  for (Text& piece : pathComponents(resolved.path)) {
    if (piece == ".") continue;
    if (piece == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.push_back(std::move(piece));
  }
  Text normal;
  for (const Text& component : components) {
    normal += '/';
    normal += component;
  }
  resolved.key = upperCaseLetters(normal.empty() ? Text("/") : normal);
  return resolved;
}

std::vector<Text> pathComponents(std::string_view path, bool backslashSeparates) {
  std::vector<Text> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || (backslashSeparates && path[i] == '\\')) {
      if (i > start) components.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return components;
}

SplitPath splitAtLastSeparator(std::string_view path, bool backslashSeparates) {
  const std::size_t separator =
      backslashSeparates ? path.find_last_of("/\\") : path.find_last_of('/');
  if (separator == std::string_view::npos) return {{}, path, false};
  return {path.substr(0, separator), path.substr(separator + 1), true};
}

Text folderOfPath(const Text& path) {
  const SplitPath split = splitAtLastSeparator(path);
  return !split.separated || split.folder.empty() ? Text("/") : Text(split.folder);
}

Text lastComponentOf(std::string_view path, bool backslashSeparates) {
  return Text(splitAtLastSeparator(path, backslashSeparates).name);
}

std::size_t systemPathNameStart(const Text& path, bool withDrives) {
  const std::size_t start = withDrives && path.size() >= 2 && isDrive(path.substr(0, 2)) ? 2 : 0;
  const SplitPath split = splitAtLastSeparator(std::string_view(path).substr(start), withDrives);
  return split.separated ? start + split.folder.size() + 1 : start;
}

Text tidiedPath(const Text& path, bool withDrives) {
  const auto isSeparator = [&](char c) { return c == '/' || (withDrives && c == '\\'); };
  if (path.empty()) return path;
  char separator = '/';
  for (const char c : path) {
    if (isSeparator(c)) {
      separator = c;
      break;
    }
  }
  const bool absolute = isSeparator(path.front());
  std::vector<Text> kept;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const Text piece = path.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == ".." && !kept.empty() && kept.back() != ".." && !isDrive(kept.back())) {
      kept.pop_back();
      continue;
    }
    // Above the root there is nothing: "/.." is "/".
    if (piece == ".." && absolute && kept.empty()) continue;
    kept.push_back(piece);
  }
  Text tidied = absolute ? Text(1, separator) : Text();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) tidied += separator;
    tidied += kept[i];
  }
  if (tidied.empty()) return ".";
  // A drive alone keeps its separator: "C:\".
  if (kept.size() == 1 && isDrive(kept[0]) && path.size() > 2) tidied += separator;
  return tidied;
}

Text shownOnOneLine(const Text& text) {
  Text shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                            static_cast<char>('0' + ((byte >> 3) & 7)),
                            static_cast<char>('0' + (byte & 7)), '\0'};
      shown += octal;
    }
  }
  return shown;
}

ResolvedName resolveName(const FileName& name, const Text& currentDirectory) {
  return name.isSystemPath ? resolveSystemPath(name.text, currentDirectory)
                           : resolveFileName(name.text, currentDirectory);
}

}  // namespace bbs
