/*
 * Turns one listing line into the pieces of a DIR line and joins them in the caller's buffer.
 * dirLinePartsOf looks for the extended marker first and seeks a name only when there is none.
 * convertLine then copies the pieces, which are views into the listing line, so that line must
 * stay alive until they are copied. No state is kept between lines.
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
  // A bar before index 31 cannot have 31 blanks ahead of it; starting there also keeps bar -
  // kBlanksBefore from wrapping below zero.
  for (auto bar = line.find('|', kBlanksBefore); bar != std::string_view::npos;
       bar = line.find('|', bar + 1)) {
    if (line.substr(bar - kBlanksBefore, kExtendedMarker.size()) == kExtendedMarker) {
      return true;
    }
  }
  return false;
}

DirLineParts dirLinePartsOf(std::string_view line, int listingType) {
  DirLineParts parts;
  if (isExtendedLine(line)) {
    parts.kind = DirLineKind::Extended;
    if (line.size() >= static_cast<std::size_t>(kExtendedTextColumn)) {
      parts.text = line.substr(kExtendedTextColumn - 1);
    }
    return parts;
  }
  parts.name = nameWord(line);
  if (parts.name.empty()) return parts;
  parts.kind = DirLineKind::Entry;
  const auto column = descriptionColumn(listingType);
  // The test keeps substr from throwing on a short line: under type 1, "FOO.ZIP x" has 9
  // characters, fewer than 34, so the text stays empty.
  if (line.size() >= static_cast<std::size_t>(column)) parts.text = line.substr(column - 1);
  return parts;
}

DirLineKind convertLine(std::string_view line, int listingType, Text& dirLine) {
  const DirLineParts parts = dirLinePartsOf(line, listingType);
  dirLine.clear();
  switch (parts.kind) {
    case DirLineKind::None: break;
    case DirLineKind::Extended:
      dirLine += kExtendedPrefix;
      dirLine += parts.text;
      break;
    case DirLineKind::Entry:
      dirLine += parts.name;
      dirLine += parts.name;
      dirLine += kSystemTag;
      dirLine += parts.text;
      break;
  }
  return parts.kind;
}

}  // namespace bbs::catform
