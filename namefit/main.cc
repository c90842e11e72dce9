// NAMEFIT: folds the file names of a TBBS DIR listing toward ISO-9660 form
// and writes the converted listing and the rename batch "Rname.bat".
#include <memory>

#include "console/posix_file_system.h"
#include "console/program_end.h"
#include "console/system_console.h"
#include "console/text_channel.h"
#include "namefit/name_converter.h"

int main() {
  std::unique_ptr<bbs::Console> console = bbs::openSystemConsole();
  if (!console) return 1;  // the terminal is too small; nothing was touched
  bbs::PosixFileSystem files;
  bbs::ChannelTable channels(files);
  return bbs::runProgram("NAMEFIT ", *console, channels, [&] {
    bbs::namefit::runNameConverter(*console, channels);
  });
}
