#include "console/system_console.h"

#include <unistd.h>

#include "console/keyboard.h"
#include "console/screen_console.h"
#include "console/stream_display.h"

namespace bbs {

std::unique_ptr<Console> openSystemConsole() {
  ScreenConsole::Options options;
  options.interactive = false;
  return std::make_unique<ScreenConsole>(std::make_unique<StreamDisplay>(STDOUT_FILENO),
                                         std::make_unique<PipedKeyboard>(STDIN_FILENO),
                                         options);
}

}  // namespace bbs
