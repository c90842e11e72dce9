// The test support's waits on files: a folder watch that hears files come
// in and, once asked to, the writes to files already there and their going.
#include "tests/support/file_events.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/program_run.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

/// Appends one byte to the file.
void appendByte(const fs::path& file) {
  std::ofstream(file, std::ios::binary | std::ios::app) << 'x';
}

TEST(FolderWatch, WaitUntilIsWokenByEachWriteToAFileAlreadyThere) {
  ScratchDirectory folder;
  folder.write("GROWING", "");
  const fs::path file = folder.path() / "GROWING";
  FolderWatch watch(folder.path());
  // The writer adds a byte only after each look has seen the last one, so
  // that only a wait woken by the writes themselves sees three bytes
  // before its deadline.
  std::mutex lock;
  std::condition_variable looked;
  std::uintmax_t seen = 0;
  bool done = false;
  std::thread writer([&] {
    std::unique_lock<std::mutex> held(lock);
    for (std::uintmax_t size = 1; size <= 3; ++size) {
      looked.wait(held, [&] { return done || seen == size - 1; });
      if (done) return;
      appendByte(file);
    }
  });
  const auto grown = [&] {
    std::lock_guard<std::mutex> held(lock);
    seen = fs::file_size(file);
    looked.notify_all();
    return seen >= 3;
  };
  const bool caught =
      watch.waitUntil(grown, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  {
    std::lock_guard<std::mutex> held(lock);
    done = true;
    looked.notify_all();
  }
  writer.join();
  EXPECT_TRUE(caught);
  EXPECT_EQ(fs::file_size(file), 3u);
}

TEST(FolderWatch, WaitUntilIsWokenByEachFileGoing) {
  ScratchDirectory folder;
  for (const char* name : {"ONE", "TWO", "THREE"}) folder.write(name, "");
  FolderWatch watch(folder.path());
  // A file goes only after each look has seen the one before it go, so
  // that only a wait woken by the removals sees the folder empty before
  // its deadline.
  std::mutex lock;
  std::condition_variable looked;
  std::size_t seen = SIZE_MAX;  // the files the last look saw; none looked yet
  bool done = false;
  std::thread remover([&] {
    std::unique_lock<std::mutex> held(lock);
    std::size_t left = 3;
    for (const char* name : {"ONE", "TWO", "THREE"}) {
      looked.wait(held, [&] { return done || seen == left; });
      if (done) return;
      fs::remove(folder.path() / name);
      --left;
    }
  });
  const auto emptied = [&] {
    std::lock_guard<std::mutex> held(lock);
    seen = static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
    looked.notify_all();
    return seen == 0;
  };
  const bool caught =
      watch.waitUntil(emptied, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  {
    std::lock_guard<std::mutex> held(lock);
    done = true;
    looked.notify_all();
  }
  remover.join();
  EXPECT_TRUE(caught);
}

TEST(FolderWatch, AWriteIsNoFileComingIn) {
  ScratchDirectory folder;
  folder.write("OLD", "");
  FolderWatch watch(folder.path());
  // Once writes are heard, a write waits among the notices; a wait for any
  // new file must pass it by.
  ASSERT_TRUE(watch.waitUntil([] { return true; }, std::chrono::steady_clock::now()));
  appendByte(folder.path() / "OLD");
  EXPECT_FALSE(watch.waitFor("", std::chrono::steady_clock::now()));
  folder.write("NEW", "");
  EXPECT_TRUE(watch.waitFor("", std::chrono::steady_clock::now() + std::chrono::seconds(10)));
}

}  // namespace
}  // namespace bbs::testing
