// Converts arbitrary listing lines under the three listing types.  Every
// line gives nothing (only the empty line), an extended line that begins
// "!>", or an entry line that holds "'System' "; a line is of the same kind
// under every type, its extended line is the same under every type, and its
// entry lines begin with the same name part (the name twice and the tag)
// and end with a tail of the line.
//
// Input: the lines, separated by line feeds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catform/line_conversion.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using bbs::fuzz::check;
using namespace bbs::catform;

void checkLine(std::string_view line) {
  const std::string_view name = nameWord(line);
  check(line.substr(0, name.size()) == name, "the name word is not the line's start");
  check(name.size() <= static_cast<std::size_t>(kNameColumns), "the name word is over 13");
  check(name.find(' ') == std::string_view::npos || name.find(' ') == name.size() - 1,
        "the name word holds a blank before its end");

  bbs::Text dirLines[3];
  DirLineKind kinds[3];
  for (int type = 1; type <= 3; ++type) {
    bbs::Text& dirLine = dirLines[type - 1];
    dirLine = "what an earlier line left";
    const DirLineKind kind = convertLine(line, type, dirLine);
    kinds[type - 1] = kind;
    const std::string_view converted = dirLine;
    switch (kind) {
      case DirLineKind::None:
        check(line.empty(), "a line that is not empty gives nothing");
        check(dirLine.empty(), "nothing left text behind");
        break;
      case DirLineKind::Extended: {
        check(converted.substr(0, kExtendedPrefix.size()) == kExtendedPrefix,
              "an extended line does not begin \"!>\"");
        check(isExtendedLine(line), "an extended line from a line without the marker");
        const std::string_view text = converted.substr(kExtendedPrefix.size());
        check(text == (line.size() >= 34 ? line.substr(33) : std::string_view()),
              "an extended line's text is not the line from column 34");
        break;
      }
      case DirLineKind::Entry: {
        check(!line.empty(), "an entry from the empty line");
        check(!isExtendedLine(line), "an entry from an extended line");
        check(converted.find(kSystemTag) != std::string_view::npos,
              "an entry line without \"'System' \"");
        const std::size_t head = 2 * name.size() + kSystemTag.size();
        check(converted.size() >= head && converted.substr(0, name.size()) == name &&
                  converted.substr(name.size(), name.size()) == name &&
                  converted.substr(2 * name.size(), kSystemTag.size()) == kSystemTag,
              "an entry line does not begin with the name twice and the tag");
        const std::string_view description = converted.substr(head);
        const std::size_t column = static_cast<std::size_t>(descriptionColumn(type));
        check(description == (line.size() >= column ? line.substr(column - 1) : std::string_view()),
              "an entry's description is not the line from the type's column");
        break;
      }
    }
  }
  check(kinds[0] == kinds[1] && kinds[1] == kinds[2], "the kind depends on the type");
  if (kinds[0] == DirLineKind::Extended) {
    check(dirLines[0] == dirLines[1] && dirLines[1] == dirLines[2],
          "the extended line depends on the type");
  }
  if (kinds[0] == DirLineKind::Entry) {
    const std::size_t head = 2 * name.size() + kSystemTag.size();
    check(dirLines[0].compare(0, head, dirLines[1], 0, head) == 0 &&
              dirLines[1].compare(0, head, dirLines[2], 0, head) == 0,
          "the name part depends on the type");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = input.find('\n', start);
    checkLine(input.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return 0;
    start = end + 1;
  }
}
