#include "console/terminal/key_decoder.h"

#include <curses.h>
#include <term.h>

#include <array>

#include "console/base/cp437.h"

namespace bbs {

namespace {

constexpr unsigned char kEsc = 27;
constexpr unsigned char kRawIntroducer = 155;  // Esc [ in one byte
constexpr unsigned char kRawShiftThree = 143;  // Esc O in one byte

/// The bracketed paste's markers, Esc [ 200 ~ and Esc [ 201 ~.
constexpr long kPasteStart = 200;
constexpr long kPasteEnd = 201;
/// A parameter's largest value: no key's number comes near.
constexpr long kLargestParameter = 99999;
/// The most digits and ";" between Esc O and its final.
constexpr std::size_t kLongestShiftThreeParameters = 8;
/// How many decoded bytes may stay at the front of the held ones before
/// a feed drops them.
constexpr std::size_t kDecodedBytesKept = 4096;

constexpr Key named(KeyName name, std::uint8_t code = 0) { return Key::named(name, code); }

/// The modifiers of xterm's scheme: the parameter less one, a bit sum.
struct Modifiers {
  bool shift = false;
  bool alt = false;  // Alt or Meta
  bool ctrl = false;

  static Modifiers of(long parameter) {
    Modifiers modifiers;
    const long bits = parameter > 1 ? parameter - 1 : 0;
    modifiers.shift = (bits & 1) != 0;
    modifiers.alt = (bits & 2) != 0 || (bits & 8) != 0;
    modifiers.ctrl = (bits & 4) != 0;
    return modifiers;
  }
  bool any() const { return shift || alt || ctrl; }
};

/// An editing key with its modifiers, as the editor knows it.
constexpr Key modified(KeyName name, Modifiers modifiers) {
  if (modifiers.alt) return named(KeyName::Unassigned);
  switch (name) {
    case KeyName::Left:
      return named(modifiers.ctrl    ? KeyName::CtrlLeft
                   : modifiers.shift ? KeyName::Unassigned
                                     : KeyName::Left);
    case KeyName::Right:
      return named(modifiers.ctrl    ? KeyName::CtrlRight
                   : modifiers.shift ? KeyName::Unassigned
                                     : KeyName::Right);
    case KeyName::Home: return named(modifiers.ctrl ? KeyName::CtrlHome : KeyName::Home);
    case KeyName::End: return named(modifiers.ctrl ? KeyName::CtrlEnd : KeyName::End);
    case KeyName::PageUp: return named(modifiers.ctrl ? KeyName::CtrlPageUp : KeyName::PageUp);
    case KeyName::PageDown:
      return named(modifiers.ctrl ? KeyName::CtrlPageDown : KeyName::PageDown);
    default: return named(name);
  }
}

/// F1 to F12 alone; with a modifier, a key that beeps.
Key functionKey(int number, Modifiers modifiers) {
  if (modifiers.any()) return named(KeyName::Unassigned);
  return named(KeyName::Function, static_cast<std::uint8_t>(number));
}

/// What a spelling's modifiers do to its key.
enum class Modified {
  Never,    // the key as it stands, whatever the modifiers
  NotAlt,   // the key, but Unassigned with Alt
  Editing,  // an editing key: its Ctrl and Shift forms, Unassigned with Alt
  Function  // F1 to F12 (the key's code): Unassigned with any modifier
};

/// One spelling: the byte that ends a sequence (or its number), and its
/// key; for an editing key also its forms with Ctrl and with Shift, worked
/// out by modified() when the table is made.
struct Spelling {
  unsigned char final = 0;
  Modified modified = Modified::Never;
  Key key{};
  Key withCtrl{};
  Key withShift{};
};

/// The spelling of an editing key, whose modifiers give its Ctrl form.
constexpr Spelling editingSpelling(unsigned char final, KeyName name) {
  Modifiers ctrl;
  ctrl.ctrl = true;
  Modifiers shift;
  shift.shift = true;
  return {final, Modified::Editing, modified(name, Modifiers{}), modified(name, ctrl),
          modified(name, shift)};
}
/// The spelling of F1 to F12, which beep with a modifier.
constexpr Spelling functionSpelling(unsigned char final, int number) {
  return {final, Modified::Function,
          Key::named(KeyName::Function, static_cast<std::uint8_t>(number))};
}
/// The spelling of a key that no modifier changes.
constexpr Spelling plainSpelling(unsigned char final, Key key) {
  return {final, Modified::Never, key};
}

/// The final letters of Esc [ and Esc O (with xterm's modifier before it).
constexpr Spelling kLetterSpellings[] = {
    editingSpelling('A', KeyName::Up),
    editingSpelling('B', KeyName::Down),
    editingSpelling('C', KeyName::Right),
    editingSpelling('D', KeyName::Left),
    editingSpelling('H', KeyName::Home),
    editingSpelling('F', KeyName::End),
    plainSpelling('E', Key::named(KeyName::Unassigned)),  // the keypad's 5
    functionSpelling('P', 1),
    functionSpelling('Q', 2),
    functionSpelling('R', 3),
    functionSpelling('S', 4),
    {'Z', Modified::NotAlt, Key::named(KeyName::ShiftTab)},
};

/// The numbers of the Esc [ n ~ form (also rxvt's ^, @ and $).
constexpr Spelling kNumberSpellings[] = {
    editingSpelling(1, KeyName::Home),
    editingSpelling(7, KeyName::Home),
    editingSpelling(4, KeyName::End),
    editingSpelling(8, KeyName::End),
    editingSpelling(2, KeyName::Insert),
    editingSpelling(3, KeyName::Delete),
    editingSpelling(5, KeyName::PageUp),
    editingSpelling(6, KeyName::PageDown),
    functionSpelling(11, 1),
    functionSpelling(12, 2),
    functionSpelling(13, 3),
    functionSpelling(14, 4),
    functionSpelling(15, 5),
    functionSpelling(17, 6),
    functionSpelling(18, 7),
    functionSpelling(19, 8),
    functionSpelling(20, 9),
    functionSpelling(21, 10),
    functionSpelling(23, 11),
    functionSpelling(24, 12),
};

/// The finals of Esc O alone: rxvt's Ctrl forms, and the keypad in
/// application mode (Enter, =, and Esc O j to Esc O y).
constexpr Spelling kShiftThreeSpellings[] = {
    plainSpelling('a', Key::named(KeyName::Up)),
    plainSpelling('b', Key::named(KeyName::Down)),
    plainSpelling('c', Key::named(KeyName::CtrlRight)),
    plainSpelling('d', Key::named(KeyName::CtrlLeft)),
    plainSpelling('M', Key::character(kEnterCode)),
    plainSpelling('X', Key::character('=')),
    plainSpelling('j', Key::character('*')),
    plainSpelling('k', Key::character('+')),
    plainSpelling('l', Key::character(',')),
    plainSpelling('m', Key::character('-')),
    plainSpelling('n', Key::character('.')),
    plainSpelling('o', Key::character('/')),
    plainSpelling('p', Key::character('0')),
    plainSpelling('q', Key::character('1')),
    plainSpelling('r', Key::character('2')),
    plainSpelling('s', Key::character('3')),
    plainSpelling('t', Key::character('4')),
    plainSpelling('u', Key::character('5')),
    plainSpelling('v', Key::character('6')),
    plainSpelling('w', Key::character('7')),
    plainSpelling('x', Key::character('8')),
    plainSpelling('y', Key::character('9')),
};

/// How many finals (or numbers) a spelling table can hold: 0 to 127.
constexpr std::size_t kSpelledFinals = 128;

/// A spelling table laid out by its final, for a lookup without a search;
/// a final no spelling has holds final 0.
template <std::size_t N>
constexpr std::array<Spelling, kSpelledFinals> byFinal(const Spelling (&spellings)[N]) {
  std::array<Spelling, kSpelledFinals> table{};
  for (const Spelling& spelling : spellings) table[spelling.final] = spelling;
  return table;
}

constexpr auto kLetters = byFinal(kLetterSpellings);
constexpr auto kNumbers = byFinal(kNumberSpellings);
constexpr auto kShiftThreeFinals = byFinal(kShiftThreeSpellings);

/// The key the table spells for the final (or number) with the modifiers;
/// false when it spells none.
bool spelledKey(const std::array<Spelling, kSpelledFinals>& table, long final, Modifiers modifiers,
                Key& key) {
  if (final <= 0 || final >= static_cast<long>(kSpelledFinals)) return false;
  const Spelling& spelling = table[static_cast<std::size_t>(final)];
  if (spelling.final == 0) return false;
  switch (spelling.modified) {
    case Modified::Never: key = spelling.key; break;
    case Modified::NotAlt: key = modifiers.alt ? named(KeyName::Unassigned) : spelling.key; break;
    case Modified::Editing:
      key = modifiers.alt     ? named(KeyName::Unassigned)
            : modifiers.ctrl  ? spelling.withCtrl
            : modifiers.shift ? spelling.withShift
                              : spelling.key;
      break;
    case Modified::Function: key = functionKey(spelling.key.code, modifiers); break;
  }
  return true;
}

/// A character with modifiers (the u form, xterm's 27 ; m ; code ~).
Key modifiedCharacter(long code, Modifiers modifiers) {
  if (modifiers.alt) return named(KeyName::Unassigned);
  if (modifiers.ctrl) {
    if (code >= 'a' && code <= 'z')
      return Key::character(static_cast<unsigned char>(code - 'a' + 1));
    if (code >= '@' && code <= '_') return Key::character(static_cast<unsigned char>(code - '@'));
    if (code == ' ') return Key::character(0);
    return named(KeyName::Unassigned);
  }
  switch (code) {
    case 13: return Key::character(kEnterCode);
    case 9: return modifiers.shift ? named(KeyName::ShiftTab) : Key::character(kTabCode);
    case 127:
    case 8: return Key::character(kBackspaceCode);
    case 27: return Key::character(kEscapeCode);
    default: break;
  }
  const int cp437 =
      code >= 0 && code <= 0x10FFFF ? unicodeToCp437(static_cast<char32_t>(code)) : -1;
  return cp437 >= 0 ? Key::character(static_cast<unsigned char>(cp437))
                    : named(KeyName::Unassigned);
}

/// The parameters of a control sequence: up to four numbers, -1 where a
/// field is empty; sub-parameters after ":" are not looked at.
struct Parameters {
  std::array<long, 4> values{-1, -1, -1, -1};
  std::size_t count = 0;
  bool privateMarker = false;  // starts with one of < = > ?

  static Parameters parse(std::string_view text) {
    Parameters parameters;
    if (text.empty()) return parameters;
    const auto first = static_cast<unsigned char>(text[0]);
    parameters.privateMarker = first >= '<' && first <= '?';
    parameters.count = 1;
    bool inSubParameter = false;
    for (const char c : text) {
      const std::size_t field = parameters.count - 1;
      if (c == ';') {
        ++parameters.count;
        inSubParameter = false;
      } else if (c == ':') {
        inSubParameter = true;
      } else if (c >= '0' && c <= '9' && !inSubParameter && field < parameters.values.size()) {
        long& value = parameters.values[field];
        // Kept within bounds: no key number comes near.
        value = value < 0 ? c - '0' : std::min(value * 10 + (c - '0'), kLargestParameter);
      }
    }
    return parameters;
  }
  long operator[](std::size_t field) const { return field < values.size() ? values[field] : -1; }
};

/// The key of a whole Esc [ sequence without intermediates or a private
/// marker, by its final byte and parameters; false when it is no key.
bool sequenceKey(unsigned char final, const Parameters& parameters, Key& key) {
  if (final == '~' || final == '^' || final == '@' || final == '$') {
    const long number = parameters[0];
    if (number < 0 || number == kPasteStart || number == kPasteEnd) return false;
    Modifiers modifiers = Modifiers::of(parameters[1]);
    if (final == '^' || final == '@') modifiers.ctrl = true;
    if (final == '@' || final == '$') modifiers.shift = true;
    if (number == 27 && final == '~') {
      if (parameters[2] < 0) return false;
      key = modifiedCharacter(parameters[2], modifiers);
      return true;
    }
    if (!spelledKey(kNumbers, number, modifiers, key)) key = named(KeyName::Unassigned);
    return true;
  }
  if (final == 'u') {
    if (parameters[0] < 0) return false;
    key = modifiedCharacter(parameters[0], Modifiers::of(parameters[1]));
    return true;
  }
  if (final >= 'a' && final <= 'd') {  // rxvt's Shift with an arrow
    key = named(KeyName::Unassigned);
    return true;
  }
  // Esc [ 1 ; m X, or the modifier alone as in Esc [ 5 X.
  long modifier = parameters[1];
  if (parameters.count == 1 && parameters[0] > 1) modifier = parameters[0];
  if (parameters.count > 1 && parameters[0] > 1) return false;
  return spelledKey(kLetters, final, Modifiers::of(modifier), key);
}

/// The terminfo key names and their keys.
struct TerminfoKey {
  const char* name;
  Key key;
};
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", Key::named(KeyName::Up)},          {"kcud1", Key::named(KeyName::Down)},
    {"kcub1", Key::named(KeyName::Left)},        {"kcuf1", Key::named(KeyName::Right)},
    {"khome", Key::named(KeyName::Home)},        {"kend", Key::named(KeyName::End)},
    {"kich1", Key::named(KeyName::Insert)},      {"kdch1", Key::named(KeyName::Delete)},
    {"kpp", Key::named(KeyName::PageUp)},        {"knp", Key::named(KeyName::PageDown)},
    {"kcbt", Key::named(KeyName::ShiftTab)},     {"kf1", Key::named(KeyName::Function, 1)},
    {"kf2", Key::named(KeyName::Function, 2)},   {"kf3", Key::named(KeyName::Function, 3)},
    {"kf4", Key::named(KeyName::Function, 4)},   {"kf5", Key::named(KeyName::Function, 5)},
    {"kf6", Key::named(KeyName::Function, 6)},   {"kf7", Key::named(KeyName::Function, 7)},
    {"kf8", Key::named(KeyName::Function, 8)},   {"kf9", Key::named(KeyName::Function, 9)},
    {"kf10", Key::named(KeyName::Function, 10)}, {"kf11", Key::named(KeyName::Function, 11)},
    {"kf12", Key::named(KeyName::Function, 12)},
};

/// True for the keypad's own spelling in application mode (Esc O, or 143,
/// with a final that the keypad table reads as a character): some entries
/// (vt100's) name those keys F5 to F10, but they are the keypad's digits
/// and signs on every terminal.
bool isKeypadSpelling(std::string_view bytes) {
  std::string_view final;
  if (bytes.size() == 3 && static_cast<unsigned char>(bytes[0]) == kEsc && bytes[1] == 'O') {
    final = bytes.substr(2);
  } else if (bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) == kRawShiftThree) {
    final = bytes.substr(1);
  } else {
    return false;
  }
  const auto code = static_cast<unsigned char>(final[0]);
  if (code >= kSpelledFinals) return false;
  const Spelling& spelling = kShiftThreeFinals[code];
  return spelling.final != 0 && spelling.key.name == KeyName::Character;
}

}  // namespace

std::vector<KeyString> terminfoKeyStrings(const char* terminalType) {
  std::vector<KeyString> strings;
  if (terminalType == nullptr || *terminalType == '\0') return strings;
  // setupterm makes the entry the current one: read it, then put the one
  // in use before back.
  TERMINAL* const before = cur_term;
  int error = 0;
  if (setupterm(terminalType, -1, &error) != OK) {
    set_curterm(before);
    return strings;
  }
  TERMINAL* const loaded = cur_term;
  for (const TerminfoKey& entry : kTerminfoKeys) {
    const char* value = tigetstr(entry.name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    const std::string bytes = value;
    const auto first = static_cast<unsigned char>(bytes.empty() ? 0 : bytes[0]);
    if (bytes.size() < 2 && first == kEsc) continue;
    if (first != kEsc && first != kRawIntroducer && first != kRawShiftThree) continue;
    if (isKeypadSpelling(bytes)) continue;
    strings.push_back({bytes, entry.key});
  }
  set_curterm(before);
  del_curterm(loaded);
  return strings;
}

TerminalKeyDecoder::TerminalKeyDecoder(bool utf8, std::vector<KeyString> keyStrings)
    : utf8_(utf8), keyStrings_(std::move(keyStrings)) {}

void TerminalKeyDecoder::feed(std::string_view bytes) {
  if (next_ > 0 && next_ == bytes_.size()) {
    bytes_.clear();
    next_ = 0;
  } else if (next_ > kDecodedBytesKept) {
    bytes_.erase(0, next_);
    next_ = 0;
  }
  bytes_.append(bytes);
}

void TerminalKeyDecoder::clear() {
  bytes_.clear();
  next_ = 0;
}

TerminalKeyDecoder::Result TerminalKeyDecoder::next(Key& key) { return decode(false, key); }

TerminalKeyDecoder::Result TerminalKeyDecoder::flushPending(Key& key) { return decode(true, key); }

TerminalKeyDecoder::Result TerminalKeyDecoder::decode(bool force, Key& key) {
  for (;;) {
    std::size_t used = 0;
    const Step result = step(std::string_view(bytes_).substr(next_), force, key, used);
    switch (result) {
      case Step::Empty: return Result::None;
      case Step::Incomplete: return Result::Pending;
      case Step::Key: next_ += used; return Result::Key;
      case Step::Skip: next_ += used; break;
    }
  }
}

TerminalKeyDecoder::Step TerminalKeyDecoder::step(std::string_view bytes, bool force, Key& key,
                                                  std::size_t& used) const {
  if (bytes.empty()) return Step::Empty;
  const auto first = static_cast<unsigned char>(bytes[0]);
  const bool introducer =
      first == kEsc || (!utf8_ && (first == kRawIntroducer || first == kRawShiftThree));
  if (!introducer) return character(bytes, force, key, used);

  // The terminal's own strings first, the longest that matches; a start of
  // one of them waits for the rest.
  std::size_t longest = 0;
  bool couldGrow = false;
  for (const KeyString& string : keyStrings_) {
    if (bytes.substr(0, string.bytes.size()) == string.bytes) {
      if (string.bytes.size() > longest) {
        longest = string.bytes.size();
        key = string.key;
      }
    } else if (bytes.size() < string.bytes.size() &&
               std::string_view(string.bytes).substr(0, bytes.size()) == bytes) {
      couldGrow = true;
    }
  }
  if (couldGrow && !force) return Step::Incomplete;
  if (longest > 0) {
    used = longest;
    return Step::Key;
  }

  if (first == kRawIntroducer) return controlSequence(bytes, 1, force, key, used);
  if (first == kRawShiftThree) return shiftThreeSequence(bytes, 1, force, key, used);
  if (bytes.size() < 2) {
    if (!force) return Step::Incomplete;
    key = Key::character(kEscapeCode);
    used = 1;
    return Step::Key;
  }
  const auto second = static_cast<unsigned char>(bytes[1]);
  if (second == '[') return controlSequence(bytes, 2, force, key, used);
  if (second == 'O') return shiftThreeSequence(bytes, 2, force, key, used);
  if (second == kEsc) {
    // Esc, then whatever the second one starts.
    key = Key::character(kEscapeCode);
    used = 1;
    return Step::Key;
  }
  // Alt with a character: one whole character after the Esc.
  Key ignored;
  std::size_t characterLength = 0;
  if (character(bytes.substr(1), force, ignored, characterLength) == Step::Incomplete) {
    return Step::Incomplete;
  }
  key = named(KeyName::Unassigned);
  used = 1 + characterLength;
  return Step::Key;
}

TerminalKeyDecoder::Step TerminalKeyDecoder::brokenOff(std::string_view bytes, Key& key,
                                                       std::size_t& used) const {
  // Esc alone is Esc; a one-byte introducer is the character of its code.
  key = Key::character(static_cast<unsigned char>(bytes[0]));
  used = 1;
  return Step::Key;
}

TerminalKeyDecoder::Step TerminalKeyDecoder::controlSequence(std::string_view bytes,
                                                             std::size_t start, bool force,
                                                             Key& key, std::size_t& used) const {
  // The Linux console's F1 to F5: Esc [ [ A-E.
  if (start < bytes.size() && bytes[start] == '[') {
    if (start + 1 >= bytes.size()) {
      return force ? brokenOff(bytes, key, used) : Step::Incomplete;
    }
    const auto letter = static_cast<unsigned char>(bytes[start + 1]);
    used = start + 2;
    if (letter >= 'A' && letter <= 'E') {
      key = functionKey(letter - 'A' + 1, Modifiers{});
      return Step::Key;
    }
    if (letter < 0x20 || letter >= 0x7f) {
      used = start + 1;  // a byte that belongs to no sequence starts afresh
    }
    return Step::Skip;
  }
  std::size_t at = start;
  std::size_t parametersEnd = start;
  bool intermediates = false;
  for (; at < bytes.size(); ++at) {
    const auto code = static_cast<unsigned char>(bytes[at]);
    if (code >= 0x30 && code <= 0x3f) {
      if (intermediates) {  // parameters after intermediates: broken
        used = at;
        return Step::Skip;
      }
      parametersEnd = at + 1;
      continue;
    }
    // rxvt's Shift forms end in "$", an intermediate byte by the grammar.
    if (code == '$' && !intermediates && parametersEnd > start) break;
    if (code >= 0x20 && code <= 0x2f) {
      intermediates = true;
      continue;
    }
    if (code >= 0x40 && code <= 0x7e) break;
    // A byte that belongs to no sequence: what came before is skipped and
    // the byte read afresh.
    used = at;
    return Step::Skip;
  }
  if (at >= bytes.size()) {
    // Too long to wait for: skipped as far as it goes.
    if (at - start > kLongestSequence) {
      used = at;
      return Step::Skip;
    }
    return force ? brokenOff(bytes, key, used) : Step::Incomplete;
  }
  used = at + 1;
  const auto final = static_cast<unsigned char>(bytes[at]);
  const Parameters parameters = Parameters::parse(bytes.substr(start, parametersEnd - start));
  if (intermediates || parameters.privateMarker) return Step::Skip;

  return sequenceKey(final, parameters, key) ? Step::Key : Step::Skip;
}

TerminalKeyDecoder::Step TerminalKeyDecoder::shiftThreeSequence(std::string_view bytes,
                                                                std::size_t start, bool force,
                                                                Key& key, std::size_t& used) const {
  // Esc O, optional digits (a modifier, as older xterms send it), a final.
  std::size_t at = start;
  while (at < bytes.size() && at - start < kLongestShiftThreeParameters &&
         ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) {
    ++at;
  }
  if (at >= bytes.size()) return force ? brokenOff(bytes, key, used) : Step::Incomplete;
  const auto final = static_cast<unsigned char>(bytes[at]);
  if (final < 0x20 || final >= 0x7f) {
    used = at;  // a byte that belongs to no sequence starts afresh
    return Step::Skip;
  }
  used = at + 1;
  const Parameters parameters = Parameters::parse(bytes.substr(start, at - start));
  const long modifier = parameters.count > 1 ? parameters[1] : parameters[0];
  if (spelledKey(kShiftThreeFinals, final, Modifiers{}, key)) return Step::Key;
  if (spelledKey(kLetters, final, Modifiers::of(modifier), key)) return Step::Key;
  return Step::Skip;
}

TerminalKeyDecoder::Step TerminalKeyDecoder::character(std::string_view bytes, bool force, Key& key,
                                                       std::size_t& used) const {
  if (bytes.empty()) return Step::Empty;
  const auto first = static_cast<unsigned char>(bytes[0]);
  used = 1;
  if (first == 13) {
    key = Key::character(kEnterCode);
  } else if (first == 127 || first == 8) {
    key = Key::character(kBackspaceCode);
  } else if (first < 128 || (!utf8_ && !haveEightBitCharacters_)) {
    key = Key::character(first);
  } else if (!utf8_) {
    const char32_t typed = eightBitCharacters_[first];
    const int code = typed == 0 ? -1 : unicodeToCp437(typed);
    key = code >= 0 ? Key::character(static_cast<unsigned char>(code)) : named(KeyName::Unassigned);
  } else {
    // UTF-8: the lead byte tells the length; a broken or overlong form, a
    // surrogate, or a value past U+10FFFF is one unknown character per
    // byte that cannot continue it.
    std::size_t length = 0;
    char32_t value = 0;
    if (first >= 0xc2 && first <= 0xdf) {
      length = 2;
      value = first & 0x1f;
    } else if (first >= 0xe0 && first <= 0xef) {
      length = 3;
      value = first & 0x0f;
    } else if (first >= 0xf0 && first <= 0xf4) {
      length = 4;
      value = first & 0x07;
    }
    key = named(KeyName::Unassigned);
    if (length == 0) return Step::Key;
    std::size_t at = 1;
    for (; at < length && at < bytes.size(); ++at) {
      const auto next = static_cast<unsigned char>(bytes[at]);
      if ((next & 0xc0) != 0x80) {
        used = at;
        return Step::Key;
      }
      value = (value << 6) | (next & 0x3f);
    }
    if (at < length) {
      if (!force) return Step::Incomplete;
      used = at;
      return Step::Key;
    }
    used = length;
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool invalid = overlong || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff);
    const int code = invalid ? -1 : unicodeToCp437(value);
    if (code >= 0) key = Key::character(static_cast<unsigned char>(code));
  }
  return Step::Key;
}

}  // namespace bbs
