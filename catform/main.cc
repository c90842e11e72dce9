// CATFORM: converts a FILES.BBS listing in the current directory into the
// TBBS DIR listing NEW.DIR.  Takes no arguments; the operator answers its
// prompts.  Exit code 0 after every end; 1 only when there is no console to
// run on (a terminal smaller than 80x25), before any file is touched.
#include "catform/program.h"
#include "console/program_main.h"

int main() {
  return bbs::runMain("CATFORM ", [](bbs::Console& console, bbs::ChannelTable& channels) {
    bbs::catform::runListingConverter(console, channels);
  });
}
