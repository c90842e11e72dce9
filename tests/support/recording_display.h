// A display for tests that keeps, for every frame it is asked to show, one
// row of the screen and how many operations the in-memory disk had logged
// by then: enough to tell what the operator saw before a file was touched.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/screen/display.h"
#include "tests/support/memory_file_system.h"

namespace bbs {

class RecordingDisplay : public Display {
 public:
  struct Frame {
    std::string row;     // the 80 codes of the watched row
    std::size_t logged;  // the disk's log entries when the frame was shown
  };

  /// Watches the row (1-25) of every frame shown while the disk works.
  RecordingDisplay(const MemoryFileSystem& disk, int row) : disk_(disk), row_(row) {}

  /// The pace of frames between operations is not what is recorded.
  void update(const Screen&) override {}
  /// Notes the watched row and the disk's progress.
  void show(const Screen& screen, CursorShape) override {
    frames.push_back({screen.rowText(row_), disk_.log().size()});
  }

  /// True when a frame shown before the disk's log reached `logged` entries
  /// held the text, padded with blanks, in the watched row.
  bool shownBefore(std::size_t logged, const std::string& text) const {
    const std::string row = text + std::string(80 - text.size(), ' ');
    for (const Frame& frame : frames) {
      if (frame.logged <= logged && frame.row == row) return true;
    }
    return false;
  }

  std::vector<Frame> frames;

 private:
  const MemoryFileSystem& disk_;
  int row_;
};

/// The index of the disk's first log entry that begins with the prefix and
/// holds the name; the log's length when there is none.
inline std::size_t firstLogged(const MemoryFileSystem& disk, const std::string& prefix,
                               const std::string& name) {
  const auto& log = disk.log();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind(prefix, 0) == 0 && log[i].find(name) != std::string::npos) return i;
  }
  return log.size();
}

}  // namespace bbs
