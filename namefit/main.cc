// NAMEFIT: folds the file names of a TBBS DIR listing toward ISO-9660 form
// and writes the converted listing and the rename batch "Rname.bat".  Takes
// no arguments; the operator answers its prompt.  Exit code 0 after every
// end; 1 only when there is no console to run on (a terminal smaller than
// 80x25), before any file is touched.
#include "console/program_main.h"
#include "namefit/program.h"

int main() {
  return bbs::runMain("NAMEFIT ", [](bbs::Console& console, bbs::ChannelTable& channels) {
    bbs::namefit::runNameConverter(console, channels);
  });
}
