// CATFORM: converts a FILES.BBS listing in the current directory into the
// TBBS DIR listing NEW.DIR.  Takes no arguments; the operator answers its
// prompts.  Exit code 0 after every end; 1 only when there is no console to
// run on (a terminal smaller than 80x25), before any file is touched.
#include "catform/listing_converter.h"
#include "console/posix_file_system.h"
#include "console/program_end.h"
#include "console/system_console.h"
#include "console/text_channel.h"

int main() {
  auto console = bbs::openSystemConsole();
  if (!console) return 1;
  bbs::PosixFileSystem files;
  bbs::ChannelTable channels(files);
  return bbs::runProgram("CATFORM ", *console, channels, [&] {
    bbs::catform::runListingConverter(*console, channels);
  });
}
