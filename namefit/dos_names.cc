#include "namefit/dos_names.h"

#include <array>
#include <cstring>

namespace bbs::namefit {
namespace {

constexpr const char* kDosPunctuation = "!#$%&'()-@^_`{}~";

/// What each character is to a batch name, by code, so that each is
/// tested with one look-up.
enum CharacterKind : unsigned char { kBad, kPlain, kOperator, kDot };
constexpr std::array<CharacterKind, 256> kCharacterKinds = [] {
  std::array<CharacterKind, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool plain =
        c >= 128 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    table[c] = plain ? kPlain : kBad;
  }
  for (const char* p = kDosPunctuation; *p != '\0'; ++p) {
    table[static_cast<unsigned char>(*p)] = kPlain;
  }
  // Valid in DOS names, but operators of the Windows interpreter.
  table['&'] = kOperator;
  table['^'] = kOperator;
  table['.'] = kDot;
  return table;
}();

// The names DOS or Windows open as a device wherever they stand; byte 253
// is the superscript two of code page 437, which Windows also reserves.
bool isDeviceName(std::string_view base) {
  // Every device name has 3, 4, 6 or 7 characters.
  if (base.size() < 3 || base.size() > 7 || base.size() == 5) return false;
  static constexpr std::array<const char*, 5> kFixed = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  Text name;
  for (char c : base) name += upperCaseLetter(c);
  for (const char* device : kFixed) {
    if (name == device) return true;
  }
  if (name == "CONIN$" || name == "CONOUT$") return true;
  if (name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0)) {
    const unsigned char last = static_cast<unsigned char>(name[3]);
    return (last >= '1' && last <= '9') || last == 253;
  }
  return false;
}

// The first character that makes the name unfit, with its fault.
NameFault characterFault(const Text& name, std::size_t* where) {
  // One pass: a bad character anywhere outweighs an operator before it.
  std::size_t firstOperator = Text::npos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const CharacterKind kind = kCharacterKinds[static_cast<unsigned char>(name[i])];
    if (kind == kBad) {
      *where = i;
      return NameFault::BadCharacter;
    }
    if (kind == kOperator && firstOperator == Text::npos) firstOperator = i;
  }
  if (firstOperator != Text::npos) {
    *where = firstOperator;
    return NameFault::CommandOperator;
  }
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '%' && (name[i + 1] == '~' || name[i + 1] == kBatchLoopVariable)) {
      *where = i;
      return NameFault::LoopVariable;
    }
  }
  return NameFault::None;
}

Text quoted(unsigned char c) {
  if (c >= 33 && c < 127) return Text("\"") + static_cast<char>(c) + "\"";
  return "character " + std::to_string(c);
}

}  // namespace

NameFault batchNameFault(const Text& name) {
  std::size_t where = 0;
  // Characters first: a name with a redirection or a separator in it is
  // refused for that, whatever its length.
  if (const NameFault fault = characterFault(name, &where); fault == NameFault::BadCharacter) {
    return fault;
  }
  const auto dot = name.find('.');
  const Text base = dot == Text::npos ? name : name.substr(0, dot);
  if (base.empty()) return NameFault::Empty;
  if (base.size() > 8) return NameFault::NameTooLong;
  if (dot != Text::npos) {
    const Text extension = name.substr(dot + 1);
    if (extension.find('.') != Text::npos) return NameFault::SecondDot;
    if (extension.empty()) return NameFault::EmptyExtension;
    if (extension.size() > 3) return NameFault::ExtensionTooLong;
  }
  if (isDeviceName(base)) return NameFault::DeviceName;
  return characterFault(name, &where);
}

bool isDosShortName(const Text& name) {
  const NameFault fault = batchNameFault(name);
  return fault == NameFault::None || fault == NameFault::CommandOperator ||
         fault == NameFault::LoopVariable;
}

Text nameFaultReason(NameFault fault, const Text& name) {
  std::size_t where = 0;
  switch (fault) {
    case NameFault::None: return Text();
    case NameFault::Empty: return "has nothing before its dot";
    case NameFault::NameTooLong: return "has more than 8 characters before its dot";
    case NameFault::ExtensionTooLong: return "has more than 3 characters after its dot";
    case NameFault::EmptyExtension: return "ends in a dot";
    case NameFault::SecondDot: return "has more than one dot";
    case NameFault::BadCharacter:
      characterFault(name, &where);
      return "holds " + quoted(static_cast<unsigned char>(name[where])) +
             ", which no DOS name may hold";
    case NameFault::CommandOperator:
      characterFault(name, &where);
      return "holds " + quoted(static_cast<unsigned char>(name[where])) +
             ", an operator of the Windows command interpreter";
    case NameFault::LoopVariable:
      characterFault(name, &where);
      return "holds \"" + name.substr(where, 2) +
             "\", which the Windows command interpreter reads as a variable there";
    case NameFault::DeviceName: return "is a device name";
  }
  return Text();
}

Text batchForm(const Text& name) {
  if (name.find('%') == Text::npos) return name;
  Text form;
  form.reserve(name.size() + 8);
  for (char c : name) {
    form += c;
    if (c == '%') form += '%';
  }
  return form;
}

Text batchSearchPattern(const Text& name) {
  Text pattern = name;
  for (char& c : pattern) {
    if (c == '(' || c == ')' || c == '%') c = '?';
  }
  pattern += '*';
  return pattern;
}

bool namesDevice(std::string_view name) { return isDeviceName(name.substr(0, name.find('.'))); }

}  // namespace bbs::namefit
