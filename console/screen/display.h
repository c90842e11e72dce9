// What shows the screen model to the operator: a terminal or a stream of
// the printed characters.  The console tells the display after every
// operation (it may show the screen then, at a bounded rate) and whenever the
// screen must be shown as it is (before a key is awaited, and at the end).
#pragma once

#include "console/screen/screen.h"

namespace bbs {

/// The cursor as the operator sees it.
enum class CursorShape {
  Hidden,     // while the program prints
  Underline,  // while a reply is typed
  HalfBlock,  // while a reply is typed in insert mode
};

class Display {
 public:
  virtual ~Display() = default;

  /// Called after every screen operation; may show the screen, but at most
  /// one frame per short interval so that a burst of operations stays cheap.
  virtual void update(const Screen& screen) = 0;

  /// Shows the screen exactly as it is now, the cursor in the shape.
  virtual void show(const Screen& screen, CursorShape cursor) = 0;

  /// Shows the final screen when the console goes, and gives the display
  /// back as the program found it.
  virtual void finish(const Screen& screen) { show(screen, CursorShape::Hidden); }

  /// The transcript this display wants the screen to keep, or null.
  virtual Transcript* transcript() { return nullptr; }
};

}  // namespace bbs
