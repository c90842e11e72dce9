// Whole-program fault tests: the built programs run into a full disk, names
// that are no listing, a line too long to read, random bytes, a screen that
// is closed or has lost its reader, and keys that run out.  Whatever comes,
// a program ends normally or with its report, exit code 0, never crashes or
// hangs, keeps on disk what it wrote before the fault, and leaves the
// operator's listing byte for byte as it was.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/program_run.h"
#include "tests/support/small_disk.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

const Bytes catformEnd = " Finished Conversion";
const Bytes namefitEnd = "Directory Processed";

/// A FILES.BBS listing of `lines` entries, none of them indented, so that
/// CATFORM's DIR listing holds every line of its work listing.
Bytes filesListing(int lines) {
  Bytes listing;
  for (int i = 0; i < lines; ++i) {
    listing +=
        "FILE" + std::to_string(100000 + i) + ".ZIP  A file numbered " + std::to_string(i) + "\r\n";
  }
  return listing;
}

/// A DIR listing of `lines` entries whose names the fold changes.
Bytes dirListing(int lines) {
  Bytes listing;
  for (int i = 0; i < lines; ++i) {
    listing += "F~" + std::to_string(100000 + i) + ".ZIP F~" + std::to_string(100000 + i) +
               ".ZIP 'System' A file numbered " + std::to_string(i) + "\r\n";
  }
  return listing;
}

bool startsWith(const Bytes& text, const Bytes& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsAtLineEnd(const Bytes& text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

/// The report line the program shows for the message.
Bytes report(const Bytes& message, const Bytes& program) {
  return message + " in module " + program + "  at address ";
}

/// The files a normal run of the program on the listing leaves, by name.
std::map<Bytes, Bytes> normalRun(const Bytes& program, const Bytes& listingName,
                                 const Bytes& listing, const Bytes& keys) {
  ScratchDirectory directory;
  directory.write(listingName, listing);
  const auto result = runProgramIn(directory, program, keys);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find(program == "catform" ? catformEnd : namefitEnd), Bytes::npos);
  return directory.files();
}

// --- A full disk ---

/// A scratch directory whose subfolder "disk" is a small tmpfs, the
/// program's working directory.  The listing is kept outside it, in "kept",
/// and reached through a symbolic link, so that only what the program
/// writes takes room on the small disk.
class FullDiskTest : public ::testing::Test {
 protected:
  fs::path diskPath() const { return scratch.path() / "disk"; }
  fs::path keptPath() const { return scratch.path() / "kept"; }

  /// Mounts the disk; skips the test when it cannot be mounted.
  void mountDisk(std::size_t bytes) {
    fs::create_directory(diskPath());
    disk = std::make_unique<SmallDisk>(diskPath(), bytes);
    if (!disk->mounted()) GTEST_SKIP() << disk->why();
  }

  void putListing(const Bytes& name, const Bytes& bytes) {
    fs::create_directory(keptPath());
    std::ofstream(keptPath() / name, std::ios::binary) << bytes;
    fs::create_symlink(keptPath() / name, diskPath() / name);
  }

  Bytes keptListing(const Bytes& name) const { return fileBytes(keptPath() / name); }

  /// Runs the program on the disk; the files it left there, by name.
  ProgramResult run(const Bytes& program, const Bytes& keys) {
    const ProgramResult result = runProgramIn(diskPath(), program, keys, ProgramOutput::Captured);
    left.clear();
    for (const auto& entry : fs::directory_iterator(diskPath())) {
      if (!entry.is_symlink()) left[entry.path().filename().string()] = fileBytes(entry.path());
    }
    return result;
  }

  /// Runs the program on the listing with a disk of `bytes` as its working
  /// directory and checks what every such run must show: exit code 0, the
  /// "Disk full" report and no normal end, the listing as it was.  False
  /// when the disk cannot be mounted (the test is then skipped).
  /// Files in `earlier` are put on the disk first, as an earlier run's.
  bool runOutOfRoom(const Bytes& program, const Bytes& listingName, const Bytes& listing,
                    const Bytes& keys, std::size_t bytes,
                    const std::map<Bytes, Bytes>& earlier = {}) {
    mountDisk(bytes);
    if (IsSkipped()) return false;
    putListing(listingName, listing);
    for (const auto& [name, content] : earlier) {
      std::ofstream(diskPath() / name, std::ios::binary) << content;
    }
    const ProgramResult result = run(program, keys);
    const Bytes module = program == "catform" ? "CATFORM" : "NAMEFIT";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find(report("Disk full", module)), Bytes::npos) << result.output;
    EXPECT_EQ(result.output.find(program == "catform" ? catformEnd : namefitEnd), Bytes::npos);
    EXPECT_EQ(keptListing(listingName), listing);
    return true;
  }

  ScratchDirectory scratch;
  // Declared after the scratch directory, so unmounted before it is removed.
  std::unique_ptr<SmallDisk> disk;
  std::map<Bytes, Bytes> left;
};

TEST_F(FullDiskTest, CatformConversionKeepsWhatFitOnTheDisk) {
  const Bytes listing = filesListing(8000);  // a DIR listing of about 450 KiB
  const Bytes expected = normalRun("catform", "LIST.BBS", listing, "LIST.BBS\r2\r")["NEW.DIR"];
  if (!runOutOfRoom("catform", "LIST.BBS", listing, "LIST.BBS\r2\r", 64 << 10)) return;
  ASSERT_TRUE(left.count("TEMP.$$$"));
  EXPECT_GE(left["TEMP.$$$"].size(), 32u << 10) << "what was written before reaches the disk";
  EXPECT_TRUE(startsWith(expected, left["TEMP.$$$"]));
  EXPECT_FALSE(left.count("NEW.DIR"));
}

TEST_F(FullDiskTest, CatformFinalPassKeepsTheWholeWorkListing) {
  // Room for the work listing, not for the DIR listing beside it: the work
  // listing, which holds every converted line, must stay whole.
  const Bytes listing = filesListing(1000);
  const Bytes expected = normalRun("catform", "LIST.BBS", listing, "LIST.BBS\r2\r")["NEW.DIR"];
  if (!runOutOfRoom("catform", "LIST.BBS", listing, "LIST.BBS\r2\r", expected.size() * 3 / 2)) {
    return;
  }
  EXPECT_EQ(left["TEMP.$$$"], expected);
  ASSERT_TRUE(left.count("NEW.DIR"));
  EXPECT_GT(left["NEW.DIR"].size(), 0u);
  EXPECT_TRUE(startsWith(expected, left["NEW.DIR"]));
}

TEST_F(FullDiskTest, NamefitConversionKeepsWhatFitOnTheDisk) {
  const Bytes listing = dirListing(8000);
  const Bytes expected = normalRun("namefit", "LIST.DIR", listing, "LIST.DIR\r")["LIST.NEW"];
  if (!runOutOfRoom("namefit", "LIST.DIR", listing, "LIST.DIR\r", 64 << 10)) return;
  ASSERT_TRUE(left.count("LIST.NEW"));
  EXPECT_GT(left["LIST.NEW"].size(), 0u);
  EXPECT_TRUE(startsWith(expected, left["LIST.NEW"]));
  EXPECT_TRUE(left.count("CHANGE.TMP")) << "the change list stays for a later look";
  EXPECT_FALSE(left.count("RNAME.BAT"));
}

TEST_F(FullDiskTest, NamefitBatchKeepsTheConvertedListingAndTheChangeList) {
  const Bytes listing = dirListing(1000);
  auto normal = normalRun("namefit", "LIST.DIR", listing, "LIST.DIR\r");
  // The converted listing and the change list fit; the batch does not.
  const std::size_t pages =
      (normal["LIST.NEW"].size() + 4095) / 4096 + 1 + (listing.size() / 2 + 4095) / 4096;
  if (!runOutOfRoom("namefit", "LIST.DIR", listing, "LIST.DIR\r", pages * 4096)) return;
  EXPECT_EQ(left["LIST.NEW"], normal["LIST.NEW"]);
  ASSERT_TRUE(left.count("CHANGE.TMP"));
  EXPECT_TRUE(endsAtLineEnd(left["CHANGE.TMP"]));
  EXPECT_FALSE(left.count("RNAME.BAT")) << "a batch cut short never takes its name";
}

TEST_F(FullDiskTest, AnEarlierOutputStaysWholeWhenTheDiskFillsWhileItIsReplaced) {
  struct Case {
    const char* name;
    Bytes program;
    Bytes listingName;
    Bytes listing;
    Bytes keys;
    Bytes output;    // the earlier output the full disk must leave alone
    Bytes workFile;  // what must still hold the whole conversion, if anything
  } cases[] = {
      {"CATFORM's DIR listing", "catform", "LIST.BBS", filesListing(1000), "LIST.BBS\r2\r",
       "NEW.DIR", "TEMP.$$$"},
      {"NAMEFIT's converted listing", "namefit", "LIST.DIR", dirListing(8000), "LIST.DIR\r",
       "LIST.NEW", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto normal = normalRun(c.program, c.listingName, c.listing, c.keys);
    const Bytes earlier = "AN.ZIP AN.ZIP 'System' An earlier output, whole\r\n";
    // CATFORM: room for the work listing and half the DIR listing; NAMEFIT:
    // room for part of the converted listing.
    const std::size_t room =
        c.program == "catform" ? normal.at("NEW.DIR").size() * 3 / 2 + 4096 : std::size_t{64} << 10;
    disk.reset();
    if (!runOutOfRoom(c.program, c.listingName, c.listing, c.keys, room, {{c.output, earlier}})) {
      return;
    }
    EXPECT_EQ(left[c.output], earlier) << "the earlier output byte for byte";
    if (!c.workFile.empty()) {
      EXPECT_EQ(left[c.workFile], normal.at("NEW.DIR"));
    }
    for (const auto& [name, bytes] : left) {
      EXPECT_FALSE(startsWith(name, ".~")) << name << " left beside a name";
    }
    disk.reset();
    fs::remove_all(diskPath());
    fs::remove_all(keptPath());
  }
}

// --- Names that are no listing, lines too long, keys that run out ---

/// One run of a program in a directory holding a listing, and what must
/// come of it.
struct FaultCase {
  const char* name;
  Bytes program;
  Bytes listingName;  // the file put into the directory
  Bytes listing;
  Bytes keys;
  Bytes expectedOutput;  // a text the run must print
  std::function<void(const ScratchDirectory&)> check = nullptr;
};

void runFaultCase(const FaultCase& c) {
  SCOPED_TRACE(c.name);
  ScratchDirectory directory;
  directory.write(c.listingName, c.listing);
  fs::create_directory(directory.path() / "SUBDIR.DIR");
  const auto result = runProgramIn(directory, c.program, c.keys);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find(c.expectedOutput), Bytes::npos) << result.output;
  EXPECT_EQ(directory.read(c.listingName), c.listing);
  if (c.check) c.check(directory);
}

TEST(ProgramFaults, ListingNamesThatNameNoListing) {
  const Bytes files = filesListing(3);
  const Bytes dir = dirListing(3);
  const FaultCase cases[] = {
      {"CATFORM given a directory", "catform", "LIST.BBS", files, "SUBDIR.DIR\r1\r",
       report("Path/File access error", "CATFORM")},
      {"CATFORM given a missing directory", "catform", "LIST.BBS", files, "NODIR\\L.BBS\r1\r",
       report("Path not found", "CATFORM")},
      {"NAMEFIT given a directory", "namefit", "LIST.DIR", dir, "SUBDIR.DIR\r",
       report("Path/File access error", "NAMEFIT")},
      {"NAMEFIT given a missing directory", "namefit", "LIST.DIR", dir, "NODIR\\L.DIR\r",
       report("Path not found", "NAMEFIT")},
  };
  for (const auto& c : cases) runFaultCase(c);
}

TEST(ProgramFaults, LineLongerThanALineCanBeKeepsTheLinesBeforeIt) {
  const Bytes tooLong = "HUGE.ZIP " + Bytes(32800, 'e') + "\r\n";
  const Bytes files = filesListing(3);
  const Bytes dir = dirListing(3);
  const Bytes catformLines = normalRun("catform", "LIST.BBS", files, "LIST.BBS\r1\r")["NEW.DIR"];
  const FaultCase cases[] = {
      {"CATFORM", "catform", "LIST.BBS", files + tooLong + files, "LIST.BBS\r1\r",
       report("Illegal function call", "CATFORM"),
       [&](const ScratchDirectory& directory) {
         EXPECT_EQ(directory.read("TEMP.$$$"), catformLines);
         EXPECT_FALSE(directory.has("NEW.DIR"));
       }},
      {"NAMEFIT", "namefit", "LIST.DIR", dir + tooLong + dir, "LIST.DIR\r",
       report("Illegal function call", "NAMEFIT"),
       // NAMEFIT reads the whole listing for the names that keep their
       // form before it creates a file: the line is met before anything
       // is written.
       [&](const ScratchDirectory& directory) {
         EXPECT_EQ(directory.files().size(), 1u) << "the listing only";
       }},
  };
  for (const auto& c : cases) runFaultCase(c);
}

TEST(ProgramFaults, KeysRunningOutAtAPromptEndTheProgramLikeABreak) {
  const Bytes files = filesListing(3);
  const Bytes dir = dirListing(3);
  auto onlyTheListing = [](const ScratchDirectory& directory) {
    EXPECT_EQ(directory.files().size(), 1u);
  };
  const FaultCase cases[] = {
      {"CATFORM, no keys at all", "catform", "LIST.BBS", files, "", "*Break*", onlyTheListing},
      {"CATFORM, in the middle of the name", "catform", "LIST.BBS", files, "LIST.B", "*Break*",
       onlyTheListing},
      {"CATFORM, at the type prompt", "catform", "LIST.BBS", files, "LIST.BBS\r4\r", "*Break*",
       [](const ScratchDirectory& directory) { EXPECT_EQ(directory.read("TEMP.$$$"), ""); }},
      {"NAMEFIT, no keys at all", "namefit", "LIST.DIR", dir, "", "*Break*", onlyTheListing},
      {"NAMEFIT, after a refused name", "namefit", "LIST.DIR", dir, "LISTDIR\r", "*Break*",
       onlyTheListing},
  };
  for (const auto& c : cases) runFaultCase(c);
}

// --- Random bytes ---

/// Bytes of the kind given: uniform noise, or noise that is mostly text
/// with the bytes the programs treat specially (line ends, Ctrl-Z, NUL,
/// blanks, markers) far more often than noise would hold them.
Bytes randomListing(std::mt19937& random, std::size_t size, bool textLike) {
  static const Bytes special = "\r\n\r\n\x1a\0 ;!>|~.'   ";
  const Bytes specialBytes(special.data(), special.size());
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  Bytes bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    if (textLike && percent(random) < 25) {
      bytes += specialBytes[static_cast<std::size_t>(byte(random)) % specialBytes.size()];
    } else if (textLike) {
      bytes += static_cast<char>('A' + byte(random) % 26);
    } else {
      bytes += static_cast<char>(byte(random));
    }
  }
  return bytes;
}

TEST(ProgramFaults, RandomBytesAsAListingNeverCrashOrHang) {
  std::mt19937 random(20261221);
  for (int round = 0; round < 6; ++round) {
    const bool textLike = round % 2 == 1;
    const Bytes listing = randomListing(random, 48 << 10, textLike);
    struct Run {
      Bytes program, name, keys, end;
    };
    const Run runs[] = {
        {"catform", "LIST.BBS", "LIST.BBS\r" + std::to_string(1 + round % 3) + "\r", catformEnd},
        {"namefit", "LIST.DIR", "LIST.DIR\r", namefitEnd},
    };
    for (const auto& r : runs) {
      SCOPED_TRACE(r.program + ", round " + std::to_string(round) +
                   (textLike ? ", text-like" : ", noise"));
      ScratchDirectory directory;
      directory.write(r.name, listing);
      const auto result = runProgramIn(directory, r.program, r.keys, 60);
      EXPECT_EQ(result.exitCode, 0) << "crashed or hung";
      const bool ended = result.output.find(r.end) != Bytes::npos;
      const bool reported = result.output.find(" in module ") != Bytes::npos;
      EXPECT_TRUE(ended || reported) << result.output.substr(0, 2000);
      EXPECT_EQ(directory.read(r.name), listing);
    }
  }
}

// --- The screen gone ---

TEST(ProgramFaults, ClosedOrReaderlessOutputChangesNoFile) {
  // Long enough that the screen is written out while the files are open:
  // a closed standard output must not hand its number to one of them.
  const Bytes files = filesListing(60000);
  const Bytes dir = dirListing(30000);
  struct Run {
    Bytes program, name, listing, keys;
  };
  const Run runs[] = {
      {"catform", "LIST.BBS", files, "LIST.BBS\r1\r"},
      {"namefit", "LIST.DIR", dir, "LIST.DIR\r"},
  };
  for (const auto& r : runs) {
    const auto expected = normalRun(r.program, r.name, r.listing, r.keys);
    for (ProgramOutput output : {ProgramOutput::Closed, ProgramOutput::ReaderGone}) {
      SCOPED_TRACE(r.program + (output == ProgramOutput::Closed ? ", closed" : ", no reader"));
      ScratchDirectory directory;
      directory.write(r.name, r.listing);
      const auto result = runProgramIn(directory.path(), r.program, r.keys, output);
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_TRUE(directory.files() == expected) << "the files differ from a normal run";
    }
  }
}

}  // namespace
}  // namespace bbs::testing
