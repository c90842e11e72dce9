/*
 * Runs the file system, and the channel table above it, against real files in a temporary
 * directory, and compares what is then on disk and which FailureCode came back. A typical test
 * lays out files in a case other than the one it asks for, opens a path through the fixture, and
 * reads the folder again by plain library calls, so the code under test does not vouch for itself.
 * Limits, signals and the working directory belong to the whole process; a test that changes one
 * puts it back before it ends. Where the machine cannot provide a condition, that part is skipped
 * or reported as not tried.
 */
#include "console/files/posix_file_system.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/files/text_channel.h"
#include "tests/support/child_process.h"
#include "tests/support/failure_of.h"
#include "tests/support/program_run.h"
#include "tests/support/small_disk.h"
#include "tests/support/special_files.h"

namespace bbs {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDirectory;
using testing::replacementsIn;

/// The real disk with the scratch directory as the current directory.
class ScratchFileSystem : public PosixFileSystem {
 public:
  // The path is taken as text once, so the object stays bound to this one directory, which has to
  // outlive the names looked up through it.
  explicit ScratchFileSystem(const ScratchDirectory& scratch)
      : directory_(scratch.path().string()) {}
  // A bare name given to a ChannelTable over this disk is looked for in the scratch directory
  // through this override, and the process's own working directory is never changed for it.
  Text currentDirectory() override { return directory_; }

 private:
  Text directory_;
};

/// A way of opening a file of the real disk.
using Opening = std::unique_ptr<DiskFile> (PosixFileSystem::*)(const Text&, FailureCode*);

/// The ways the programs make a file to write: an output file replaced
/// whole at its close, a work file created afresh.
const struct {
  // Goes into the trace, so that a failed expectation in a shared loop tells which way of writing
  // it came from.
  const char* name;
  // Tests compare this pointer with a method's address where the two ways have to leave different
  // things behind.
  Opening open;
} kWritingWays[] = {
    {"replaced", &PosixFileSystem::createReplacement},
    {"created afresh", &PosixFileSystem::createAfresh},
};

// GoogleTest makes a new fixture for each test, so each starts with a directory and a file system
// of its own. The plain file system here does not treat the scratch directory as current, which is
// why paths are built with at().
class PosixFileSystemTest : public ::testing::Test {
 protected:
  /// The path inside the scratch directory.
  Text at(const Text& name) const { return scratch.path().string() + "/" + name; }

  /// The failure of opening the path the one way, or 0 when it opens (a
  /// file made for writing is then closed, so put in place).
  FailureCode openFailure(const Text& path, Opening open) {
    // A value that no case expects: an open that returns null without giving its reason then shows
    // as a mismatch instead of passing by luck.
    FailureCode failure = FailureCode::IllegalFunctionCall;
    auto file = (files.*open)(path, &failure);
    if (file) {
      // Closing has an effect when the way is one for writing: the path afterwards holds a new,
      // empty file. A test that still needs the old contents must not get this far with them.
      file->close(&failure);
      return testing::kNoFailure;
    }
    return failure;
  }

  /// The failure of opening the path for reading, or for writing as the
  /// programs write (a replacement, then a work file created afresh, which
  /// must be refused alike); 0 when it opens.
  FailureCode openFailure(const Text& path, bool forOutput) {
    // The method pointer fits the overload taking an Opening better than this one, although it
    // would convert to bool as well, so the call does not come back here.
    if (!forOutput) return openFailure(path, &PosixFileSystem::openExisting);
    // Both ways are tried on the same path, one after the other. When the path can be opened, the
    // second meets the empty file that the first put in place.
    const FailureCode replacing = openFailure(path, &PosixFileSystem::createReplacement);
    EXPECT_EQ(openFailure(path, &PosixFileSystem::createAfresh), replacing)
        << "a work file is refused as a replacement is";
    return replacing;
  }

  /// Everything the file at the path holds, read through the file system.
  Text readThrough(const Text& path) {
    FailureCode failure;
    auto file = files.openExisting(path, &failure);
    EXPECT_NE(file, nullptr) << path;
    // The expectation above only records the failure and goes on, and an ASSERT cannot be used in
    // a function that returns a value, so a null file has to be stopped here.
    if (!file) return {};
    Text bytes;
    char block[512];
    // A count of zero or less ends the loop. A read that failed half way would therefore show as
    // text that is too short, not as an error of its own.
    for (long count; (count = file->read(block, sizeof block, &failure)) > 0;) {
      bytes.append(block, static_cast<std::size_t>(count));
    }
    file->close(&failure);
    return bytes;
  }

  // Declared before the file system and so destroyed after it.
  ScratchDirectory scratch;
  PosixFileSystem files;
};

// Both the last name and a folder on the way to it are matched without regard to case:
// SUB/LIST.BBS has to reach Sub/list.Bbs. The last line asks with the very spelling on disk.
TEST_F(PosixFileSystemTest, FindsNamesWhateverTheirCase) {
  fs::create_directory(scratch.path() / "Sub");
  scratch.write("files.bbs", "lower");
  scratch.write("Sub/list.Bbs", "nested");
  EXPECT_EQ(readThrough(at("FILES.BBS")), "lower");
  EXPECT_EQ(readThrough(at("SUB/LIST.BBS")), "nested");
  EXPECT_EQ(readThrough(at("files.bbs")), "lower");
}

// With no upper-case name present the choice falls by byte order: 'L' is 0x4C and 'l' is 0x6C, so
// List.bbs comes before list.bbs although it was written second. Once LIST.BBS exists it wins over
// both. The three names can stand side by side only on a disk that tells case apart.
TEST_F(PosixFileSystemTest, PrefersTheUpperCaseNameThenTheFirstInOrder) {
  scratch.write("list.bbs", "lower");
  scratch.write("List.bbs", "mixed");
  EXPECT_EQ(readThrough(at("LIST.BBS")), "mixed");
  scratch.write("LIST.BBS", "upper");
  EXPECT_EQ(readThrough(at("LIST.BBS")), "upper");
}

TEST_F(PosixFileSystemTest, Utf8LocalesFindAndCreateTheUtf8Spelling) {
  // A hex escape runs on for as long as hex digits follow. These end because T and the full stop
  // are none; a name with a letter from A to F straight after the escape would need the literal
  // split.
  const Text typed = "\x90T\x90.BBS";  // ÉTÉ.BBS in code page 437
  const std::string utf8 = "\xc3\x89T\xc3\x89.BBS";
  // Built with true, this one tries the UTF-8 spelling of a name, while the fixture's own, built
  // without it, looks for the bytes as typed.
  PosixFileSystem utf8Files(true);
  FailureCode failure;
  EXPECT_EQ(files.openExisting(at(typed), &failure), nullptr);
  scratch.write(utf8, "utf-8 name");
  EXPECT_EQ(files.openExisting(at(typed), &failure), nullptr) << "only under a UTF-8 locale";
  auto found = utf8Files.openExisting(at(typed), &failure);
  ASSERT_NE(found, nullptr);
  found->close(&failure);
  scratch.write(typed, "code page bytes");
  auto both = utf8Files.openExisting(at(typed), &failure);  // the UTF-8 spelling first
  ASSERT_NE(both, nullptr);
  char bytes[16] = {};
  // The two files differ in length as well as in text: "utf-8 name" has 10 bytes and "code page
  // bytes" 15, so a wrong choice already shows in the count. The buffer of 16 could hold either.
  EXPECT_EQ(both->read(bytes, sizeof bytes, &failure), 10);
  EXPECT_EQ(std::string(bytes, 10), "utf-8 name");
  both->close(&failure);
  // With the UTF-8 spelling gone only the file named by the code page bytes is left, and the same
  // request has to fall back to it.
  fs::remove(scratch.path() / utf8);
  EXPECT_NE(utf8Files.openExisting(at(typed), &failure), nullptr) << "then the bytes";

  // A new name is written out in UTF-8, and its é stays a small letter: the byte 0x82 becomes C3
  // A9, not the C3 89 of the capital.
  auto created = utf8Files.createReplacement(at("\x82T\x82.NEW"), &failure);  // éTé.NEW
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->close(&failure));
  EXPECT_TRUE(fs::exists(scratch.path() / "\xc3\xa9T\xc3\xa9.NEW"));
}

// Each way of writing meets each state in which another writer can leave the file between its
// opening and the first truncate(). In every case the result has to be the three bytes written
// here and nothing of the other writer's.
TEST_F(PosixFileSystemTest, TheFirstCutStartsAFileBeingWrittenAfresh) {
  const struct {
    const char* name;
    const char* putThere;  // by another writer before the cut; null: nothing
  } cases[] = {
      {"still empty", nullptr},
      {"written by another since", "old contents"},
      {"written by another and emptied since", ""},
  };
  for (const auto& way : kWritingWays) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ", " + c.name);
      // A folder for each combination lets the last check compare everything in it with a single
      // expected file.
      ScratchDirectory folder;
      FailureCode failure = FailureCode::IllegalFunctionCall;
      auto file = (files.*way.open)(folder.path().string() + "/NEW.DIR", &failure);
      ASSERT_NE(file, nullptr);
      if (c.putThere != nullptr) {
        // The file as another writer finds it: by its name, a replacement
        // by the name it bears until its close.
        const auto beside = replacementsIn(folder.path());
        // A work file is already there under its final name, so nothing is found beside it and
        // NEW.DIR is taken. A replacement is still under its temporary name, and writing to
        // NEW.DIR would not touch the file held open.
        const fs::path there = folder.path() / (beside.empty() ? "NEW.DIR" : beside[0]);
        // Each stream is a temporary that closes at its semicolon, and opening for output empties
        // the file without making a new one. The first line puts 12 bytes in; the second replaces
        // them with the case's own text, which for the third case is none.
        std::ofstream(there, std::ios::binary) << "old contents";
        std::ofstream(there, std::ios::binary) << c.putThere;
      }
      // Without a cut the other writer's tail would remain: "abc" laid over "old contents" gives
      // "abc contents".
      EXPECT_TRUE(file->truncate(&failure));
      EXPECT_TRUE(file->write("abc", 3, &failure));
      EXPECT_TRUE(file->close(&failure));
      EXPECT_EQ(folder.files(), (std::map<std::string, std::string>{{"NEW.DIR", "abc"}}))
          << "the upper-case name, the bytes from its start";
    }
  }
}

// Files and folders are made in lower case and asked for in upper case, so a refusal comes from
// what the name was matched to and not from a name that was not found. The rows keep apart a
// missing last name (FileNotFound), a missing or unusable folder on the way (PathNotFound) and a
// folder in the place of a file (PathFileAccessError). The 300 letters exceed the 255 bytes that
// the usual Linux file systems allow a name.
TEST_F(PosixFileSystemTest, RefusalsMapToFailures) {
  scratch.write("plain.txt", "x");
  fs::create_directory(scratch.path() / "dir");
  struct Case {
    const char* name;
    Text path;
    bool forOutput;
    FailureCode failure;
  } cases[] = {
      {"missing file", at("MISSING.TXT"), false, FailureCode::FileNotFound},
      {"missing directory", at("NODIR/X.TXT"), false, FailureCode::PathNotFound},
      {"missing directory for output", at("NODIR/X.TXT"), true, FailureCode::PathNotFound},
      {"a file as a directory", at("PLAIN.TXT/X"), false, FailureCode::PathNotFound},
      {"a file as a directory for output", at("PLAIN.TXT/X"), true, FailureCode::PathNotFound},
      {"a directory's name", at("DIR"), false, FailureCode::PathFileAccessError},
      {"a directory's name for output", at("DIR"), true, FailureCode::PathFileAccessError},
      {"the root", "/", false, FailureCode::PathFileAccessError},
      {"a name too long", at(Text(300, 'N')), true, FailureCode::BadFileName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows for output are tried both as a replacement and as a work file, since the helper demands
    // the same refusal of the two.
    EXPECT_EQ(openFailure(c.path, c.forOutput), c.failure);
  }
}

TEST_F(PosixFileSystemTest, NoPermissionIsAnAccessError) {
  // sysfs refuses new files even to root (EACCES, or EROFS when it is
  // mounted read-only: the same failure).
  if (fs::is_directory("/sys")) {
    // The folder is given in upper case and has to be matched to /sys before the system can refuse
    // the new file.
    EXPECT_EQ(openFailure("/SYS/NEW.TXT", true), FailureCode::PathFileAccessError);
  }
  // Comes after the sysfs check, so that a run as root still gets that part of the test.
  if (::geteuid() == 0) GTEST_SKIP() << "root is never refused by file modes";
  scratch.write("secret.txt", "x");
  ::chmod(at("secret.txt").c_str(), 0);
  // The file now has no permission bits, which stops even its owner. The line after asks the same
  // for output: a replacement only needs the folder to be writable, yet the protected file must be
  // refused all the same.
  EXPECT_EQ(openFailure(at("SECRET.TXT"), false), FailureCode::PathFileAccessError);
  EXPECT_EQ(openFailure(at("SECRET.TXT"), true), FailureCode::PathFileAccessError);
}

/// Holds the process's file size limit at `bytes`, the signal of a write
/// beyond it ignored (so that the write fails with EFBIG instead), until
/// dropped.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. The hard limit stays as it was, because an ordinary process
  // can raise the soft one back up to it but could not raise a lowered hard one again.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Set before the limit takes hold; with the default action, the first write beyond the limit
    // would end the whole test program.
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved_;
    tight.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &tight);
  }
  // Undone in the reverse order: the limit is lifted while the signal is still ignored.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, signal_);
  }
  // A copy would restore the limit and the signal when it was dropped, while the other object
  // still counted on them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_ {};
  void (*signal_)(int) = SIG_DFL;
};

TEST_F(PosixFileSystemTest, FullDiskWhenWriting) {
  // The bytes that fit go in; the write that finds no more room fails.
  const Text bytes(256 * 1024, 'x');
  // Gives the failure of one large write, or kNoFailure when it was taken whole. A file that does
  // not open gives IllegalFunctionCall, which matches neither expectation below.
  const auto writeFailure = [&](const Text& path, Opening open) {
    FailureCode failure = FailureCode::IllegalFunctionCall;
    auto file = (files.*open)(path, &failure);
    if (!file) return FailureCode::IllegalFunctionCall;
    EXPECT_TRUE(file->truncate(&failure));
    // 256 KiB in one call is far more than the 16 KiB limit and the 64 KiB disk used below, so the
    // write cannot end just at the edge.
    const bool written = file->write(bytes.data(), bytes.size(), &failure);
    // The file is dropped, not closed: a half-written one must not be put in place.
    file->abandon();
    return written ? testing::kNoFailure : failure;
  };
  for (const auto& way : kWritingWays) {
    SCOPED_TRACE(way.name);
    {
      SCOPED_TRACE("a file larger than the process may make");
      // The inner block ends the limit before the small disk is tried; otherwise DiskFull there
      // could come from the limit and prove nothing about the disk.
      FileSizeLimit limit(16 * 1024);
      EXPECT_EQ(writeFailure(at("BIG.DIR"), way.open), FailureCode::DiskFull);
    }
    SCOPED_TRACE("a disk with no room left");
    // Unlike a failed creation, a folder that is already there is no error, so the second way can
    // pass through here again.
    fs::create_directories(scratch.path() / "small");
    testing::SmallDisk disk(scratch.path() / "small", 64 * 1024);
    if (!disk.mounted()) {
      std::printf("%s: not tried\n", disk.why().c_str());
      continue;
    }
    EXPECT_EQ(writeFailure(at("SMALL/FULL.DIR"), way.open), FailureCode::DiskFull);
    // Only a replacement is held to leaving the disk empty; for a work file nothing is checked
    // beyond the failure.
    if (way.open == &PosixFileSystem::createReplacement) {
      EXPECT_TRUE(fs::is_empty(scratch.path() / "small")) << "nothing left of a replacement";
    }
  }
}

// Writes may be gathered into larger ones before they reach the disk, so a caller can be told of
// success for bytes that later find no room. What ends up in the file must still be the same, byte
// for byte, as with a system call for each block.
TEST_F(PosixFileSystemTest, GatheredWritesLeaveWhatWritesOfABlockEachLeaveWhenTheRoomEnds) {
  // 300 blocks of 512 bytes, more than two gathered writes: the file must
  // end where writing each block at once ends it, and the failure come by
  // the flush of a close at the latest.
  Text bytes;
  // The letters step by 7 through the alphabet, so block 0 starts with 'a' and block 1, at i =
  // 512, with 'w' (3584 % 26 is 22). Neighbouring blocks differ, and a block lost or written twice
  // shows in the comparison.
  for (std::size_t i = 0; i < 300 * 512; ++i) bytes += static_cast<char>('a' + i * 7 % 26);
  // What writing each block at once leaves, in a plain file at the path.
  const auto blockByBlock = [&](const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    EXPECT_GE(fd, 0);
    for (std::size_t at = 0; at < bytes.size(); at += 512) {
      if (::write(fd, bytes.data() + at, 512) != 512) break;
    }
    ::close(fd);
    const std::string left = scratch.read(fs::relative(path, scratch.path()).string());
    // The room has to be free again before the disk file is written, or the two results would not
    // be measured against the same space.
    fs::remove(path);
    return left;
  };
  // What the disk file leaves, read while it is still open (a replacement
  // goes at a failed close), and whether a failure came.
  const auto gathered = [&](const Text& path, Opening open, bool* failed) {
    FailureCode failure = FailureCode::IllegalFunctionCall;
    auto file = (files.*open)(path, &failure);
    EXPECT_TRUE(file);
    if (!file) return std::string();
    EXPECT_TRUE(file->truncate(&failure));
    *failed = false;
    // The first refusal ends the loop, as it would a program's. Since a block may only have been
    // collected so far, reaching the end here does not yet mean that the bytes arrived.
    for (std::size_t at = 0; at < bytes.size() && !*failed; at += 512) {
      *failed = !file->write(bytes.data() + at, 512, &failure);
    }
    // Forces out what is still collected; a lack of room met only by the last part has to be
    // reported here.
    if (!*failed) *failed = !file->flush(&failure);
    if (*failed) {
      EXPECT_EQ(failure, FailureCode::DiskFull);
    }
    // The path that the bytes are really going to. It is empty for a file written under its own
    // name, and then the path asked for is read.
    const Text written = file->replacementPaths().written;
    std::ifstream in(written.empty() ? path : written, std::ios::binary);
    std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Follows the reading, since abandoning a replacement takes its file away.
    file->abandon();
    fs::remove(path);
    return left;
  };
  for (const auto& way : kWritingWays) {
    SCOPED_TRACE(way.name);
    {
      SCOPED_TRACE("the file size limit inside a block of the second gathered write");
      // Gathered writes carry 64 KiB, so 70,000 lies 4,464 bytes into the second one. It is no
      // block boundary either: 136 blocks make 69,632 bytes, and only 368 of the next 512 fit.
      FileSizeLimit limit(70000);
      const std::string expected = blockByBlock(scratch.path() / "PLAIN.DIR");
      ASSERT_EQ(expected.size(), 70000u);
      bool failed = false;
      EXPECT_EQ(gathered(at("LIMITED.DIR"), way.open, &failed), expected);
      EXPECT_TRUE(failed);
    }
    SCOPED_TRACE("a disk whose room ends inside the third gathered write");
    fs::create_directories(scratch.path() / "small");
    testing::SmallDisk disk(scratch.path() / "small", 140 * 1024);
    if (!disk.mounted()) {
      std::printf("%s: not tried\n", disk.why().c_str());
      continue;
    }
    const std::string expected = blockByBlock(scratch.path() / "small" / "PLAIN.DIR");
    // How much of the disk's size is left for contents is not fixed, so the yardstick is checked
    // by bounds: less than all 153,600 bytes, or nothing ran out, and more than two gathered
    // writes, or the room ended too early for this case.
    ASSERT_LT(expected.size(), bytes.size());
    ASSERT_GT(expected.size(), 2 * std::size_t{64 * 1024});
    bool failed = false;
    // The folder is spelt as on disk here, because the lambda also hands this path to ifstream and
    // fs::remove, which do not match names without regard to case.
    EXPECT_EQ(gathered(at("small/FULL.DIR"), way.open, &failed), expected);
    EXPECT_TRUE(failed);
  }
}

TEST_F(PosixFileSystemTest, TooManyOpenFiles) {
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  scratch.write("a.txt", "x");
  // Shows that the file opens under the normal limit, so that the refusals below come from the
  // lack of descriptors.
  ASSERT_EQ(openFailure(at("A.TXT"), false), testing::kNoFailure);
  // dup() hands out the lowest free number, which is what the test wants to know; the copy itself
  // is closed again at once.
  const int lowestFree = ::dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  // Every descriptor below the lowest free one is taken, so with the limit
  // there the next open has none left.
  struct rlimit tight = saved;
  // The limit is one above the highest number allowed. With 0 to 4 taken, dup() gives 5, and a
  // limit of 5 permits only 0 to 4.
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  // Both results are kept and compared after the limit is restored, so that reporting a failure
  // does not itself run short of descriptors.
  const FailureCode forOutput = openFailure(at("A.TXT"), true);
  const FailureCode forInput = openFailure(at("A.TXT"), false);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(forOutput, FailureCode::TooManyFiles);
  EXPECT_EQ(forInput, FailureCode::TooManyFiles);
}

TEST_F(PosixFileSystemTest, LockHeldByAnotherProcess) {
  scratch.write("locked.txt", "x");
  struct Case {
    const char* name;
    // A read lock can be shared, so it leaves reading open to others and shuts out only writing; a
    // write lock shuts out both.
    short lockType;
    FailureCode inputFailure, outputFailure;
  } cases[] = {
      {"write lock", F_WRLCK, FailureCode::PermissionDenied, FailureCode::PermissionDenied},
      {"read lock", F_RDLCK, testing::kNoFailure, FailureCode::PermissionDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lock's owner says on standard output whether it has the lock,
    // then holds it until its standard input is closed.
    const Text path = at("locked.txt");
    testing::ChildStart start;
    // Runs in a process of its own: fcntl() locks belong to a process and never conflict with that
    // same process, so a lock taken here would not be noticed by the openings below.
    start.work = [&] {
      // Both rows can use this mode, since a write lock asks for a descriptor open for writing and
      // a read lock for one open for reading.
      const int fd = ::open(path.c_str(), O_RDWR);
      // Start and length stay zero, and a length of zero means up to the end of the file however
      // long it grows, so the whole file is locked.
      struct flock lock {};
      lock.l_type = c.lockType;
      lock.l_whence = SEEK_SET;
      const char* status = ::fcntl(fd, F_SETLK, &lock) == 0 ? "y\n" : "n\n";
      (void)!::write(1, status, 2);
      char ignored;
      (void)!::read(0, &ignored, 1);
      return 0;
    };
    start.input = testing::ChildStream::Held;
    start.output = testing::ChildStream::Pipe;
    testing::ChildProcess owner(start);
    ASSERT_TRUE(owner.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Nothing is opened until the child has spoken; otherwise the openings could come before the
    // lock. The deadline keeps a child that never answers from holding up the run.
    ASSERT_TRUE(owner.waitForOutput("\n", deadline));
    EXPECT_EQ(owner.output(), "y\n");
    EXPECT_EQ(openFailure(at("LOCKED.TXT"), false), c.inputFailure);
    EXPECT_EQ(openFailure(at("LOCKED.TXT"), true), c.outputFailure);
    // Ends the child's blocking read. The child then exits, the system releases its lock, and the
    // wait below makes sure of that before the next row.
    owner.closeInput();
    EXPECT_TRUE(owner.waitUntil(deadline));
  }
  EXPECT_EQ(openFailure(at("LOCKED.TXT"), true), testing::kNoFailure)
      << "the lock went with its owner";
}

// Each kind of link meets each way that must not follow one. The link has to survive unchanged,
// its target must be neither altered nor created, and only ordinary reading, checked at the end,
// goes through a link.
TEST_F(PosixFileSystemTest, NothingIsWrittenOrReadBackThroughALink) {
  ScratchDirectory outside;
  outside.write("target.txt", "kept");
  fs::create_directory(outside.path() / "dir");
  struct Case {
    const char* name;
    fs::path target;
    // The opening asks for LINK.TXT in each row. With link.txt on disk, the link must be
    // recognised by the match without regard to case, not overlooked and a new file made next to
    // it.
    Text linkName;  // as spelt on disk
  } cases[] = {
      {"a link to a file", outside.path() / "target.txt", "LINK.TXT"},
      {"a link in lower case", outside.path() / "target.txt", "link.txt"},
      {"a link to no file", outside.path() / "none.txt", "LINK.TXT"},
      {"a link to a directory", outside.path() / "dir", "LINK.TXT"},
  };
  const struct {
    const char* name;
    Opening open;
  } ways[] = {
      {"replaced", &PosixFileSystem::createReplacement},
      {"created afresh", &PosixFileSystem::createAfresh},
      {"read back", &PosixFileSystem::openExistingNoFollow},
  };
  for (const auto& c : cases) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(c.name) + ", " + way.name);
      const fs::path link = scratch.path() / c.linkName;
      // Made anew for each way and removed at the end of the round, so one way's effect cannot
      // hide another's.
      fs::create_symlink(c.target, link);
      FailureCode failure = FailureCode::IllegalFunctionCall;
      auto file = (files.*way.open)(at("LINK.TXT"), &failure);
      EXPECT_EQ(file, nullptr);
      // Reading back, a link that names no file names no file to read.
      const bool nothingToRead =
          way.open == &PosixFileSystem::openExistingNoFollow && !fs::exists(c.target);
      EXPECT_EQ(failure,
                nothingToRead ? FailureCode::FileNotFound : FailureCode::PathFileAccessError);
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(fs::read_symlink(link), c.target);
      EXPECT_EQ(outside.read("target.txt"), "kept");
      EXPECT_FALSE(fs::exists(outside.path() / "none.txt"));
      // Tells something only in the row with the lower-case link; in the others LINK.TXT is the
      // link itself.
      EXPECT_FALSE(fs::exists(scratch.path() / "LINK.TXT") && c.linkName != "LINK.TXT")
          << "nothing created beside the link";
      fs::remove(link);
    }
  }
  fs::create_symlink(outside.path() / "target.txt", scratch.path() / "listing.txt");
  EXPECT_EQ(readThrough(at("LISTING.TXT")), "kept") << "a listing is read through a link";
}

TEST_F(PosixFileSystemTest, CreatedAfreshAFileSharesNothingWithTheOldOne) {
  ScratchDirectory outside;
  outside.write("other.txt", "another name's bytes");
  // Two names for one file: writing into temp.$$$ as it stands would change other.txt as well. A
  // work file therefore has to be a new file, not the old one emptied.
  fs::create_hard_link(outside.path() / "other.txt", scratch.path() / "temp.$$$");
  FailureCode failure = FailureCode::IllegalFunctionCall;
  auto file = files.createAfresh(at("TEMP.$$$"), &failure);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->truncate(&failure));
  EXPECT_TRUE(file->write("new", 3, &failure));
  EXPECT_TRUE(file->close(&failure));
  EXPECT_EQ(outside.read("other.txt"), "another name's bytes");
  EXPECT_EQ(scratch.files(), (std::map<std::string, std::string>{{"TEMP.$$$", "new"}}))
      << "the old name in lower case is gone, the new one upper case";

  // Making room for a work file removes an old file but must not remove a folder of that name.
  fs::create_directory(scratch.path() / "DIR.TMP");
  EXPECT_EQ(files.createAfresh(at("DIR.TMP"), &failure), nullptr);
  EXPECT_EQ(failure, FailureCode::PathFileAccessError);
  EXPECT_TRUE(fs::is_directory(scratch.path() / "DIR.TMP"));
}

// The two plain files have equal contents, so comparing bytes would wrongly call them the same.
// Links of both kinds lead to the same file on disk and count as the same, while a missing file is
// the same as nothing.
TEST_F(PosixFileSystemTest, SameFileByWhatIsOnDisk) {
  scratch.write("a.txt", "x");
  scratch.write("b.txt", "x");
  fs::create_symlink(scratch.path() / "a.txt", scratch.path() / "LINK.TXT");
  fs::create_hard_link(scratch.path() / "a.txt", scratch.path() / "HARD.TXT");
  struct Case {
    const char* name;
    Text other;
    bool same;
  } cases[] = {
      // clang-format off
      {"itself in another case", at("a.txt"), true},
      {"a link to it", at("LINK.TXT"), true},
      {"a second name of it", at("HARD.TXT"), true},
      {"another file alike", at("B.TXT"), false},
      {"a missing file", at("NONE.TXT"), false},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files.sameFile(at("A.TXT"), c.other), c.same);
  }
}

TEST_F(PosixFileSystemTest, OneLockOfAFolderAtATime) {
  FailureCode failure = FailureCode::IllegalFunctionCall;
  const Text folder = scratch.path().string();
  // The lock lasts as long as the object returned, so it has to be kept in a variable. The locks
  // taken inside the expectations below are let go at the end of their own statement.
  auto held = files.lockFolder(folder, &failure);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(files.lockFolder(folder, &failure), nullptr) << "flock() is per open file";
  EXPECT_EQ(failure, FailureCode::PermissionDenied);
  ScratchDirectory another;
  EXPECT_NE(files.lockFolder(another.path().string(), &failure), nullptr);
  held.reset();
  EXPECT_NE(files.lockFolder(folder, &failure), nullptr) << "let go with its lock";
  // An object comes back even though there is no such folder, so a caller that gets null may take
  // it that somebody else holds the lock.
  EXPECT_NE(files.lockFolder(at("NODIR"), &failure), nullptr)
      << "a folder that cannot be locked is no refusal";
  EXPECT_TRUE(scratch.files().empty()) << "no file made for the lock";
}

// The error numbers are passed straight in, since a test cannot bring these conditions about at
// will. The same number can mean different things: ENOSPC at an open is a full directory and gives
// TooManyFiles, while in a transfer it gives DiskFull. EIO stands for any error without a row of
// its own, and there the answer depends on the direction.
TEST(FailureForErrors, TheMappingsThatCannotBeProducedHere) {
  struct Case {
    const char* name;
    int error;
    bool forOutput;
    FailureCode failure;
  } cases[] = {
      {"read-only file system", EROFS, true, FailureCode::PathFileAccessError},
      {"no permission", EACCES, false, FailureCode::PathFileAccessError},
      {"operation not permitted", EPERM, true, FailureCode::PermissionDenied},
      {"mandatory lock", EAGAIN, false, FailureCode::PermissionDenied},
      {"directory full", ENOSPC, true, FailureCode::TooManyFiles},
      {"no file slots in the system", ENFILE, true, FailureCode::TooManyFiles},
      {"out of kernel memory", ENOMEM, false, FailureCode::OutOfMemory},
      {"other refusal for input", EIO, false, FailureCode::FileNotFound},
      {"other refusal for output", EIO, true, FailureCode::PathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureForOpenError(c.error, c.forOutput), c.failure);
  }
  EXPECT_EQ(failureForTransferError(ENOSPC), FailureCode::DiskFull);
  EXPECT_EQ(failureForTransferError(EDQUOT), FailureCode::DiskFull);
  EXPECT_EQ(failureForTransferError(EFBIG), FailureCode::DiskFull);
  EXPECT_EQ(failureForTransferError(EIO), FailureCode::PathFileAccessError);
}

// True means that a file was really removed: the second call finds nothing and says false, and so
// does the call on a folder, which stays.
TEST_F(PosixFileSystemTest, RemovesFilesOnly) {
  scratch.write("temp.$$$", "x");
  fs::create_directory(scratch.path() / "keep");
  EXPECT_TRUE(files.remove(at("TEMP.$$$")));
  EXPECT_FALSE(scratch.has("temp.$$$"));
  EXPECT_FALSE(files.remove(at("TEMP.$$$")));
  EXPECT_FALSE(files.remove(at("KEEP")));
  EXPECT_TRUE(fs::is_directory(scratch.path() / "keep"));
}

TEST_F(PosixFileSystemTest, CurrentDirectoryIsTheWorkingDirectory) {
  EXPECT_EQ(files.currentDirectory(), fs::current_path().string());
}

// A working directory removed under the process: a problem, and never
// "/" as a stand-in; the path it was last named by stays, where nothing
// can be made any more.
TEST_F(PosixFileSystemTest, AWorkingDirectoryThatIsGoneIsAProblemAndNeverTheRoot) {
  // Needed to get back: the working directory is shared by the whole process and would otherwise
  // stay a removed folder for the tests that follow.
  const fs::path back = fs::current_path();
  const fs::path gone = scratch.path() / "gone";
  fs::create_directory(gone);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  // Asks for its directory while the folder still has a name, and so has one to remember. The
  // second object below is made only after the folder is gone.
  PosixFileSystem namedBefore;
  const Text named = namedBefore.currentDirectory();
  EXPECT_EQ(namedBefore.currentDirectoryProblem(), 0);
  // Linux lets a process's own working directory be removed; asking the system for its name then
  // fails with ENOENT.
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  PosixFileSystem neverNamed;
  const int problem = neverNamed.currentDirectoryProblem();
  const Text unnamed = neverNamed.currentDirectory();
  const Text lastNamed = namedBefore.currentDirectory();
  FailureCode failure = FailureCode::IllegalFunctionCall;
  auto created = namedBefore.createAfresh(lastNamed + "/NEW.DIR", &failure);
  FailureCode channelFailure = testing::kNoFailure;
  {
    // A name resolved against a directory never named.
    ChannelTable channels(neverNamed);
    // The results are gathered while the process stands in the removed folder and judged only
    // after it has gone back.
    channelFailure = testing::failureOf([&] { channels.openForOutput(1, "NEW.DIR"); });
  }
  ASSERT_EQ(::chdir(back.c_str()), 0);
  EXPECT_EQ(channelFailure, FailureCode::PathNotFound);
  EXPECT_EQ(problem, ENOENT);
  // No file can be made below a path that is not a folder, so a bare name resolved against this
  // one is refused with PathNotFound instead of landing somewhere unexpected.
  EXPECT_EQ(unnamed, "/dev/null");
  EXPECT_EQ(lastNamed, named);
  EXPECT_EQ(created, nullptr);
  EXPECT_EQ(failure, FailureCode::PathNotFound);
}

// A device is refused for reading before it is opened (it may never end
// or never answer), and the folder of devices takes no file of a run's.
TEST_F(PosixFileSystemTest, DevicesAreNoListingsAndTheirFolderNoPlaceForOutputs) {
  for (const char* device : {"/dev/zero", "/dev/null", "/dev/tty"}) {
    SCOPED_TRACE(device);
    // Not each system has each of these, so one that is missing is passed over.
    if (!fs::exists(device)) continue;
    EXPECT_TRUE(files.isDevice(device));
    EXPECT_EQ(openFailure(device, false), FailureCode::PathFileAccessError);
  }
  FailureCode failure = FailureCode::IllegalFunctionCall;
  EXPECT_FALSE(files.mayReplace("/dev/NULL.NEW", &failure));
  EXPECT_EQ(failure, FailureCode::PathFileAccessError);
  // A named pipe is read as a listing still; neither it nor a file nor a
  // folder is a device.
  ASSERT_EQ(::mkfifo(at("PIPE.DIR").c_str(), 0600), 0);
  scratch.write("LIST.DIR", "");
  // The empty name stands for the scratch folder itself, and NONE.DIR for nothing at all.
  for (const char* name : {"PIPE.DIR", "LIST.DIR", "", "NONE.DIR"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(files.isDevice(at(name)));
  }
  // Opening a named pipe for writing waits until somebody opens it for reading, so the writer
  // needs a thread of its own; in one thread the test would stop here for good.
  std::thread writer([&] { std::ofstream(at("PIPE.DIR"), std::ios::binary) << "A.TXT\r\n"; });
  EXPECT_EQ(readThrough(at("PIPE.DIR")), "A.TXT\r\n");
  writer.join();
}

// What the command line asks of a path before a run: spelt exactly so,
// links followed; only a regular file has a size to show.
TEST_F(PosixFileSystemTest, FoldersAndSizesOfPathsAsSpelt) {
  scratch.write("LIST.BBS", "12345");
  ASSERT_EQ(::mkdir(at("OUT").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(at("OUT").c_str(), at("LINKED").c_str()), 0);
  ASSERT_EQ(::symlink(at("LIST.BBS").c_str(), at("ALIAS.BBS").c_str()), 0);
  ASSERT_EQ(::mkfifo(at("PIPE.BBS").c_str(), 0600), 0);
  // Here, unlike in the openings, case matters: list.bbs and out find nothing. Links are followed,
  // so ALIAS.BBS shows the 5 bytes of its target. A size of 0 also stands for anything that is no
  // regular file.
  const struct {
    const char* name;
    bool folder;
    std::uint64_t size;
  } cases[] = {
      {"LIST.BBS", false, 5}, {"ALIAS.BBS", false, 5}, {"list.bbs", false, 0}, {"OUT", true, 0},
      {"LINKED", true, 0},    {"out", false, 0},       {"PIPE.BBS", false, 0}, {"NONE", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files.isFolder(at(c.name)), c.folder);
    EXPECT_EQ(files.regularFileSize(at(c.name)), c.size);
  }
}

// The nameless file is reached again by the path it gives, holds what was
// written from its start, and leaves no entry in its folder; a folder that
// is not there refuses it with the system's reason.
TEST_F(PosixFileSystemTest, ANamelessFileLeavesNoNameAndIsReachedByItsPath) {
  Text path;
  std::unique_ptr<DiskFile> file = files.createNameless(scratch.path().string(), &path);
  ASSERT_NE(file, nullptr);
  FailureCode failure = FailureCode::IllegalFunctionCall;
  ASSERT_TRUE(file->write("A.TXT\r\n", 7, &failure));
  ASSERT_TRUE(file->rewind(&failure));
  // Read while the file is still held; with no entry in the folder, it is the open object that
  // keeps it reachable.
  EXPECT_EQ(readThrough(path), "A.TXT\r\n");
  EXPECT_TRUE(scratch.files().empty());
  // Letting go of the object ends the file, and the path it gave must lead nowhere from then on.
  file.reset();
  EXPECT_NE(::access(path.c_str(), F_OK), 0);

  // Cleared first, so that the ENOENT below can only have been set by this call. Here the reason
  // comes through errno, there being no FailureCode to fill.
  errno = 0;
  EXPECT_EQ(files.createNameless(at("NONE"), &path), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

// A listing is copied line by line into two outputs at once. The old new.dir is 30 bytes long and
// the new text 10, so anything left of the old would show. An existing file keeps its spelling,
// while the new one gets an upper-case name.
TEST_F(PosixFileSystemTest, ChannelsOnTheRealDisk) {
  ScratchFileSystem disk(scratch);
  ChannelTable channels(disk);
  scratch.write("files.bbs", "one\r\ntwo\r\n");
  scratch.write("new.dir", "stale contents that are longer");
  channels.openForInput(1, "Files.BBS");
  channels.openForOutput(2, "new.dir");
  channels.openForOutput(3, "Change.tmp");
  while (!channels.atEnd(1)) {
    const Text line = channels.readLine(1);
    channels.writeLine(2, line);
    channels.writeZoned(3, line);
  }
  channels.closeAllChannels();
  channels.openForInput(3, "change.tmp");
  // Each zoned text is filled with blanks to 14 columns, 3 letters and 11 blanks, and no line end
  // follows. The two records therefore come back as a single line of 28 characters.
  EXPECT_EQ(channels.readLine(3), "one" + Text(11, ' ') + "two" + Text(11, ' '));
  channels.closeAllChannels();
  EXPECT_EQ(scratch.files(), (std::map<std::string, std::string>{
                                 {"files.bbs", "one\r\ntwo\r\n"},
                                 {"new.dir", "one\r\ntwo\r\n"},
                                 {"CHANGE.TMP", "one" + Text(11, ' ') + "two" + Text(11, ' ')}}));
}

TEST_F(PosixFileSystemTest, AReplacementTakesItsNameWholeAtItsClose) {
  ScratchDirectory outside;
  scratch.write("new.dir", "earlier\r\n");
  // Not the mode that a new file would usually get, so finding it after the close shows that it
  // was carried over to the new file.
  fs::permissions(scratch.path() / "new.dir", fs::perms(0640));
  // The second name goes on pointing at the old file. Had the replacement been written into that
  // file, keep.txt would change too.
  fs::create_hard_link(scratch.path() / "new.dir", outside.path() / "keep.txt");
  FailureCode failure = FailureCode::IllegalFunctionCall;
  auto file = files.createReplacement(at("NEW.DIR"), &failure);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->write("new\r\n", 5, &failure));
  EXPECT_EQ(scratch.read("new.dir"), "earlier\r\n") << "untouched until the close";
  const auto beside = replacementsIn(scratch.path());
  ASSERT_EQ(beside.size(), 1u);
  // The temporary name holds the name as spelt on disk and the number of the writing process, by
  // which a later run can tell whether its owner is still going.
  EXPECT_TRUE(beside[0].starts_with(".~new.dir." + std::to_string(::getpid()) + ".")) << beside[0];
  EXPECT_TRUE(beside[0].ends_with(".new")) << beside[0];
  ASSERT_TRUE(file->close(&failure));
  EXPECT_EQ(scratch.files(), (std::map<std::string, std::string>{{"new.dir", "new\r\n"}}))
      << "the name keeps its spelling, nothing is left beside it";
  EXPECT_EQ(fs::status(scratch.path() / "new.dir").permissions(), fs::perms(0640));
  EXPECT_EQ(outside.read("keep.txt"), "earlier\r\n") << "a hard link is replaced, not written";

  // Dropped, or let go without a close: the earlier file stays.
  for (const bool drop : {true, false}) {
    SCOPED_TRACE(drop ? "dropped" : "let go");
    auto dropped = files.createReplacement(at("NEW.DIR"), &failure);
    ASSERT_NE(dropped, nullptr);
    ASSERT_TRUE(dropped->write("x", 1, &failure));
    if (drop) dropped->abandon();
    dropped.reset();
    EXPECT_EQ(scratch.files(), (std::map<std::string, std::string>{{"new.dir", "new\r\n"}}));
  }
  // A new name is the upper-case one.
  auto created = files.createReplacement(at("RNAME.BAT"), &failure);
  ASSERT_NE(created, nullptr);
  ASSERT_TRUE(created->close(&failure));
  EXPECT_TRUE(scratch.has("RNAME.BAT"));
}

// Anything at the place other than a regular file must be refused, both when asked beforehand
// through mayReplace() and by createReplacement() itself, and must still be there afterwards. The
// two links are added because a check that followed them would see a regular file or nothing.
TEST_F(PosixFileSystemTest, OnlyARegularFileIsReplaced) {
  std::vector<testing::SpecialFile> cases = testing::specialFiles();
  cases.push_back({"a link to a file", [](const fs::path& p) {
                     std::ofstream(p.parent_path() / "target.txt") << "kept";
                     // A relative target is looked up from the link's own folder, where the line
                     // above has just put the file.
                     fs::create_symlink("target.txt", p);
                     return true;
                   }});
  cases.push_back({"a link to nothing", [](const fs::path& p) {
                     fs::create_symlink("nowhere", p);
                     return true;
                   }});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ScratchDirectory folder;
    ScratchFileSystem disk(folder);
    const fs::path place = folder.path() / "NEW.DIR";
    if (!c.make(place)) {
      std::printf("%s cannot be made here: not tried\n", c.kind.c_str());
      continue;
    }
    FailureCode failure = FailureCode::IllegalFunctionCall;
    EXPECT_FALSE(disk.mayReplace(place.string(), &failure));
    EXPECT_EQ(failure, FailureCode::PathFileAccessError);
    // Set back so that the second call has to give its own reason and cannot pass on the answer
    // left by the first.
    failure = FailureCode::IllegalFunctionCall;
    EXPECT_EQ(disk.createReplacement(place.string(), &failure), nullptr);
    EXPECT_EQ(failure, FailureCode::PathFileAccessError);
    EXPECT_TRUE(replacementsIn(folder.path()).empty()) << "nothing made beside it";
    // Looks at the entry itself without following it, so a link to a regular file still counts as
    // a link.
    EXPECT_TRUE(fs::symlink_status(place).type() != fs::file_type::regular);
  }
}

TEST_F(PosixFileSystemTest, LeftoversOfEndedRunsAreRemovedAndNothingElse) {
  testing::ChildStart start;
  // A child that ends at once provides a process number that belonged to a real process and is now
  // free.
  start.work = [] { return 0; };
  testing::ChildProcess ended(start);
  ASSERT_TRUE(ended.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  const std::string gone = std::to_string(ended.processId());
  // The parent is another process that is still going, so files bearing its number must be left
  // alone.
  const std::string running = std::to_string(::getppid());
  scratch.write(".~NEW.DIR." + gone + ".0a1b2c.new", "left by a killed run");
  scratch.write(".~LIST.NEW." + gone + ".ffffff.new", "left by a killed run");
  // Each of these misses the rule in one point: a live process, no .new at the end, a g where only
  // hex digits may stand, no .~ in front, or an ordinary name.
  const std::map<std::string, std::string> kept = {
      {".~NEW.DIR." + running + ".0a1b2c.new", "of a run still going"},
      {".~NEW.DIR." + gone + ".0a1b2c", "not of the naming"},
      {".~NEW.DIR." + gone + ".0a1b2g.new", "not of the naming"},
      {"NEW.DIR." + gone + ".0a1b2c.new", "not of the naming"},
      {"NEW.DIR", "the operator's"},
  };
  for (const auto& [name, bytes] : kept) scratch.write(name, bytes);
  // The name fits the rule in full, so only its being a folder can keep it.
  fs::create_directory(scratch.path() / (".~RNAME.BAT." + gone + ".0a1b2c.new"));
  files.removeLeftovers(scratch.path().string());
  EXPECT_EQ(scratch.files(), kept);
  EXPECT_TRUE(fs::is_directory(scratch.path() / (".~RNAME.BAT." + gone + ".0a1b2c.new")))
      << "a folder is never removed";
}

TEST_F(PosixFileSystemTest, ARunKilledBetweenItsRenamesIsFoundOutByTheNext) {
  testing::ChildStart start;
  start.work = [] { return 0; };
  testing::ChildProcess ended(start);
  ASSERT_TRUE(ended.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  const std::string gone = std::to_string(ended.processId());
  const struct {
    const char* name;
    // With 0 or all 3 in place the folder holds the outputs of a single run and there is nothing
    // to tell. With 1 or 2 it holds a mixture, and the sentence has to name which file is from
    // which run.
    std::size_t placed;  // how many outputs the killed run put in place
    std::vector<Text> sentences;
  } cases[] = {
      {"none in place", 0, {}},
      {"one of three",
       1,
       {"an earlier run was stopped while it put its outputs in place: A.NEW is from that run, "
        "B.BAT and C.SH are from the run before it"}},
      {"two of three",
       2,
       {"an earlier run was stopped while it put its outputs in place: A.NEW and B.BAT are from "
        "that run, C.SH is from the run before it"}},
      {"all in place", 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = std::string("CASE") + std::to_string(c.placed);
    fs::create_directory(scratch.path() / folder);
    std::vector<std::unique_ptr<DiskFile>> outputs;
    std::vector<ReplacementPaths> paths;
    for (const char* name : {"A.NEW", "B.BAT", "C.SH"}) {
      scratch.write(folder + "/" + name, "earlier");
      FailureCode failure = FailureCode::PathFileAccessError;
      outputs.push_back(files.createReplacement(at(folder + "/" + name), &failure));
      ASSERT_TRUE(outputs.back());
      ASSERT_TRUE(outputs.back()->write("new", 3, &failure));
      // The bytes are finished but stay under the temporary name, so that several outputs can be
      // completed first and then renamed one right after another.
      ASSERT_TRUE(outputs.back()->closeUnplaced(&failure));
      paths.push_back(outputs.back()->replacementPaths());
    }
    // Written before the first rename, since it has to be there whichever rename turns out to be
    // the last.
    std::unique_ptr<CommitNote> note = files.noteCommit(paths);
    for (std::size_t i = 0; i < c.placed; ++i) {
      FailureCode failure = FailureCode::PathFileAccessError;
      ASSERT_TRUE(outputs[i]->putInPlace(&failure));
    }
    // Killed here: the note stays, and names a process that has ended.
    note->keep();
    // After keep(), dropping the object leaves the note on disk, as a killed process would.
    note.reset();
    const std::string own = "." + std::to_string(::getpid()) + ".";
    for (const auto& entry : fs::directory_iterator(scratch.path() / folder)) {
      std::string name = entry.path().filename().string();
      if (!name.starts_with(".~")) continue;
      // Everything left was made by this process, which is still running and whose files would be
      // spared. Exchanging the number turns them into files of a run that has ended.
      name.replace(name.find(own), own.size(), "." + gone + ".");
      fs::rename(entry.path(), scratch.path() / folder / name);
    }
    // Only after the renaming: dropping an unplaced replacement removes its temporary file, and
    // under the old name there is now none to remove.
    outputs.clear();
    EXPECT_EQ(files.removeLeftovers(at(folder)), c.sentences);
    for (const auto& entry : fs::directory_iterator(scratch.path() / folder)) {
      // Both the unplaced outputs and the note have to be gone; a note that stayed would be
      // reported again by the next run.
      EXPECT_FALSE(entry.path().filename().string().starts_with(".~")) << entry.path();
    }
  }
}

// Folders count as the same by what they are on disk, whether reached in another case, through a
// link, or by way of a neighbour and back.
TEST_F(PosixFileSystemTest, AFolderHasOneIdentityByEveryPath) {
  fs::create_directory(scratch.path() / "a");
  fs::create_directory(scratch.path() / "b");
  fs::create_directory_symlink("a", scratch.path() / "link");
  EXPECT_EQ(files.folderIdentity(at("A")), files.folderIdentity(at("LINK")));
  EXPECT_EQ(files.folderIdentity(at("a")), files.folderIdentity(at("B/../A")));
  EXPECT_NE(files.folderIdentity(at("A")), files.folderIdentity(at("B")));
}

TEST_F(PosixFileSystemTest, AListingReadTwiceGivesTheBytesOfTheFirstPass) {
  ScratchFileSystem disk(scratch);
  // Reads to the end, lets the caller change things, then reads again on the same channel. The
  // lines of the first pass are handed back, so the caller can check that they were right and not
  // merely alike.
  auto bothPasses = [&](const FileName& name, const std::function<void()>& between) {
    ChannelTable channels(disk);
    channels.openForTwoPasses(1, name);
    std::vector<Text> first;
    while (!channels.atEnd(1)) first.push_back(channels.readLine(1));
    between();
    channels.readAgain(1);
    std::vector<Text> second;
    while (!channels.atEnd(1)) second.push_back(channels.readLine(1));
    EXPECT_EQ(second, first);
    return first;
  };
  {
    SCOPED_TRACE("a file that grows between the passes");
    scratch.write("LIST.DIR", "A~B.TXT\r\nC.TXT\r\n");
    // The third line is added after the first pass has met the end. A second pass that ran to the
    // file's new end would return three lines instead of two.
    const auto lines = bothPasses("LIST.DIR", [&] {
      std::ofstream(scratch.path() / "LIST.DIR", std::ios::app | std::ios::binary) << "A_B.TXT\r\n";
    });
    EXPECT_EQ(lines, (std::vector<Text>{"A~B.TXT", "C.TXT"}));
  }
  {
    SCOPED_TRACE("a named pipe");
    ASSERT_EQ(::mkfifo((scratch.path() / "PIPE.DIR").c_str(), 0600), 0);
    std::thread writer([&] {
      std::ofstream(scratch.path() / "PIPE.DIR", std::ios::binary) << "A~B.TXT\r\nC.TXT\r\n";
    });
    // What has been read from a pipe is gone from it, so the second pass can only come from bytes
    // kept during the first.
    const auto lines = bothPasses("PIPE.DIR", [] {});
    writer.join();
    EXPECT_EQ(lines, (std::vector<Text>{"A~B.TXT", "C.TXT"}));
    EXPECT_TRUE(replacementsIn(scratch.path()).empty());
  }
}

/// How many read system calls this process has made (/proc/self/io's
/// syscr), or -1 where the system does not say.
long readCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = -1;
  while (io >> key >> value) {
    if (key == "syscr:") return value;
  }
  return -1;
}

TEST_F(PosixFileSystemTest, ARegularFileIsReadAheadInLargeBlocksADeviceAsAsked) {
  if (readCalls() < 0) GTEST_SKIP() << "/proc/self/io does not count this process's reads";
  Text bytes;
  // The size is tested before a line is added, so the text ends a little above 1 MiB. Sixteen
  // reads of 64 KiB cover exactly 1 MiB, and the seventeenth fetches the rest.
  for (int i = 0; bytes.size() < 1024 * 1024; ++i) bytes += std::to_string(i) + "\r\n";
  scratch.write("BIG.BBS", bytes);
  const Text path = (scratch.path() / "BIG.BBS").string();
  long before = readCalls();
  EXPECT_EQ(readThrough(path), bytes);
  // 2,048 pieces of 512 bytes from 17 reads of 64 KiB, and a few more.
  EXPECT_LE(readCalls() - before, 24) << "read calls for 1 MiB in pieces of 512";

  {
    SCOPED_TRACE("a file that grows while it is read");
    scratch.write("GROWS.BBS", "first\r\n");
    FailureCode failure;
    auto file = files.openExisting((scratch.path() / "GROWS.BBS").string(), &failure);
    ASSERT_NE(file, nullptr);
    char block[512];
    // Only 3 of the 7 bytes are handed out, and reading ahead may have taken in the others. The
    // text added next must follow those bytes and neither replace them nor be missed.
    EXPECT_EQ(file->read(block, 3, &failure), 3);
    std::ofstream(scratch.path() / "GROWS.BBS", std::ios::app | std::ios::binary) << "second\r\n";
    Text rest;
    for (long count; (count = file->read(block, sizeof block, &failure)) > 0;) {
      rest.append(block, static_cast<std::size_t>(count));
    }
    EXPECT_EQ(rest, "st\r\nsecond\r\n") << "what was added is read after what was there";
    ASSERT_TRUE(file->rewind(&failure));
    EXPECT_EQ(file->read(block, 5, &failure), 5);
    EXPECT_EQ(Text(block, 5), "first") << "after a rewind, from the start";
    file->close(&failure);
  }
  {
    // Devices are refused before they are opened; a named pipe is what
    // is read as it comes.
    SCOPED_TRACE("a named pipe");
    const fs::path fifo = scratch.path() / "PIPE.BBS";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened for both directions, a pipe on Linux does not wait for a partner, so no thread is
    // needed here. It also keeps a writer present while the pipe is read.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string piece(512, 'x');
    // 64 pieces of 512 bytes make 32 KiB, which fits the 64 KiB that a Linux pipe holds by
    // default, so filling it before anybody reads does not block.
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(::write(writer, piece.data(), piece.size()), 512);
    }
    FailureCode failure;
    auto pipe = files.openExisting(fifo.string(), &failure);
    ASSERT_NE(pipe, nullptr);
    char block[512];
    before = readCalls();
    for (int i = 0; i < 64; ++i) ASSERT_EQ(pipe->read(block, sizeof block, &failure), 512);
    // The whole 32 KiB was waiting, so reading ahead would have needed far fewer calls; at least
    // one for each piece shows that nothing was taken before it was asked for.
    EXPECT_GE(readCalls() - before, 64) << "each piece read when it is asked for";
    pipe->close(&failure);
    ::close(writer);
  }
}

}  // namespace
}  // namespace bbs
