/*
 * Turns rename entries into lines of a POSIX shell script and writes the script's parts to its
 * channel. The order of calls is beginRenameScript, one writeRenameScriptLine for each entry that
 * scriptEntryFault finds no fault with, then endRenameScript. renameScriptLine checks nothing
 * itself. Names are escaped first, where needed, and quoted last.
 */
#include "namefit/rename_script.h"

#include "console/base/cp437.h"
#include "namefit/rename_script_text.h"

namespace bbs::namefit {

namespace {

/// True when the name holds a byte of 128 or above.
bool holdsHighBytes(const Text& name) {
  for (const char c : name) {
    // Plain char may be signed, and a high byte would then compare as negative.
    if (static_cast<unsigned char>(c) >= 128) return true;
  }
  return false;
}

/// The name as printf's %b reads it back: each byte of 128 and above as
/// \0 and three octal digits, each backslash doubled.
Text octalEscaped(const Text& name) {
  Text escaped;
  // Five characters is the longest escape, so the text never outgrows this.
  escaped.reserve(name.size() * 5);
  for (const char c : name) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (code >= 128) {
      escaped += "\\0";
      // Two bits, then three and three: 221 gives 3, 3 and 5, written \0335.
      escaped += static_cast<char>('0' + (code >> 6));
      escaped += static_cast<char>('0' + ((code >> 3) & 7));
      escaped += static_cast<char>('0' + (code & 7));
    } else if (c == '\\') {
      escaped += "\\\\";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

/// Why the name cannot be one file's name in the script; empty when it can.
Text nameFault(const Text& name) {
  for (const char c : name) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (c == '/') return "holds \"/\", which no file name may hold";
    if (code < 32 || code == 127) {
      return "holds the control character " + std::to_string(code);
    }
  }
  return Text();
}

}  // namespace

Text renameScriptHead() { return kRenameScriptText; }

Text renameScriptTail() { return "finish\n"; }

Text shellQuoted(const Text& text) {
  Text quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

Text renameScriptLine(const Text& oldName, const Text& newName) {
  Text line;
  // One high byte in either name puts both into the escaped form; in a plain "r" line backslashes
  // stay single.
  if (holdsHighBytes(oldName) || holdsHighBytes(newName)) {
    line = "r8 " + shellQuoted(octalEscaped(oldName)) + " " + shellQuoted(octalEscaped(newName)) +
           " " + shellQuoted(octalEscaped(utf8Spelling(oldName))) + " " +
           shellQuoted(octalEscaped(utf8Spelling(newName)));
  } else {
    line = "r " + shellQuoted(oldName) + " " + shellQuoted(newName);
  }
  line += '\n';
  return line;
}

// The old name is checked first, so when both are at fault only the old one is reported.
Text scriptEntryFault(const Text& oldName, const Text& newName) {
  if (const Text fault = nameFault(oldName); !fault.empty()) {
    return "the old name " + fault;
  }
  if (const Text fault = nameFault(newName); !fault.empty()) {
    return "the new name " + fault;
  }
  return Text();
}

void beginRenameScript(ChannelTable& channels) {
  channels.openForGatheredOutput(kRenameScriptChannel, kRenameScriptName, CutOutput::Dropped);
  channels.writeText(kRenameScriptChannel, renameScriptHead());
}

// The line brings its own line feed, so it goes out through writeText, not writeLine.
void writeRenameScriptLine(ChannelTable& channels, const Text& oldName, const Text& newName) {
  channels.writeText(kRenameScriptChannel, renameScriptLine(oldName, newName));
}

void endRenameScript(ChannelTable& channels) {
  channels.writeText(kRenameScriptChannel, renameScriptTail());
}

}  // namespace bbs::namefit
