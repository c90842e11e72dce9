// What CATFORM's dialogue leaves on the screen, shared by the tests that
// read it from the screen model and from a real terminal.
#pragma once

#include <string>
#include <vector>

namespace bbs::testing {

/// Rows 1 to 20 as the dialogue leaves them, without trailing blanks: the
/// banner, the work listing's name over the name prompt on row 7, the menu,
/// and the type prompt on row 20 with the reply given.
std::vector<std::string> catformDialogueRows(const std::string& typeReply);

}  // namespace bbs::testing
