/*
 * Builds the expected dialogue screen, top to bottom, from fixed text, the program's own credit
 * line and the caller's reply.
 */
#include "tests/support/catform_screen.h"

#include "catform/program.h"
#include "console/base/text.h"

namespace bbs::testing {

// The reply is appended untrimmed and unchecked, so it must be just what the screen shows after
// the prompt.
std::vector<std::string> catformDialogueRows(const std::string& typeReply) {
  const std::string rule(78, '=');
  // Position is the screen row: index 0 is row 1 and index 19 is row 20, so the empty strings hold
  // blank rows and dropping one would shift all rows below it.
  return {
      rule,
      textTrimRight(Text(catform::kCreditLine)),
      rule,
      "",
      "                    CONVERT FILES.BBS TO TBBS DIR FORMAT",
      "",
      "This program will create a file named: temp.$$$",
      "",
      "SELECTIONS :       1) CONVERT FILES.BBS - TYPE 1",
      "                      STRUCTURE : FILE NAME, SIZE, DATE, DESCRIPTION .",
      "",
      "                   2) CONVERT FILES.BBS - TYPE 2",
      "                      STRUCTURE : FILE NAME, [0], DESCRIPTION .",
      "",
      "                   3) CONVERT FILES.BBS - TYPE 3",
      "                      STRUCTURE = FILE NAME, DESCRIPTION .",
      "",
      "                      ASSUMES ALL EXTENDED DESCRIPTIONS ARE PREFIXED WITH '|'",
      "",
      "                      SELECT NUMBER FOR FILES.BBS TYPE :? " + typeReply,
  };
}

}  // namespace bbs::testing
