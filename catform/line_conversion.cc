/*
 * Turns a listing line into a DIR line by cutting views out of it and appending them to the
 * caller's buffer. The marker test comes first, since an extended line would otherwise be taken
 * for an indented entry. Column n is offset n - 1.
 */
#include "catform/line_conversion.h"

namespace bbs::catform {

long descriptionColumn(int listingType) {
  switch (listingType) {
    case 1: return 34;
    case 2: return 20;
    default: return 15;
  }
}

std::string_view nameWord(std::string_view line) {
  const auto examined = line.substr(0, kNameColumns);
  const auto blank = examined.find(' ');
  return blank == std::string_view::npos ? examined : line.substr(0, blank + 1);
}

bool isExtendedLine(std::string_view line) {
  // The bar is rare and the blanks are common, so look for the bar and then
  // check the blanks around it.
  constexpr std::size_t kBlanksBefore = kExtendedMarker.size() - 2;
  // Starting at offset 31 keeps the subtraction below from wrapping; a bar further left lacks the
  // blanks anyway.
  for (auto bar = line.find('|', kBlanksBefore); bar != std::string_view::npos;
       bar = line.find('|', bar + 1)) {
    if (line.substr(bar - kBlanksBefore, kExtendedMarker.size()) == kExtendedMarker) {
      return true;
    }
  }
  return false;
}

DirLineKind convertLine(std::string_view line, int listingType, Text& dirLine) {
  // The line must not view dirLine's own storage, which is cleared before the line is read.
  dirLine.clear();
  if (isExtendedLine(line)) {
    dirLine += kExtendedPrefix;
    if (line.size() >= static_cast<std::size_t>(kExtendedTextColumn)) {
      dirLine += line.substr(kExtendedTextColumn - 1);
    }
    return DirLineKind::Extended;
  }
  const auto name = nameWord(line);
  if (name.empty()) return DirLineKind::None;
  dirLine += name;
  dirLine += name;
  dirLine += kSystemTag;
  const auto column = descriptionColumn(listingType);
  // Without this test substr would throw for a 9-character line of type 1, asked for offset 33.
  if (line.size() >= static_cast<std::size_t>(column)) {
    dirLine += line.substr(column - 1);
  }
  return DirLineKind::Entry;
}

}  // namespace bbs::catform
