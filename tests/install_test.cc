// `make install` and `make uninstall` of the top-level Makefile, into a
// staging folder (DESTDIR), and the manual pages as groff renders them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/program_run.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

/// Runs the program with its arguments, without the named settings of the
/// environment; returns its exit code (-1 when it did not end by itself
/// within ten minutes, longer than any build here takes) and, in
/// `output`, what it printed on both streams.
int run(const std::vector<std::string>& arguments, std::string& output,
        const std::vector<std::string>& unset = {}) {
  ChildStart start;
  start.arguments = arguments;
  start.unset = unset;
  start.output = ChildStream::Pipe;
  start.errors = ChildStream::LikeOutput;
  const ChildRun child = runChild(start, std::chrono::minutes(10));
  output = child.output;
  return child.exitCode;
}

/// True when the tool is a program on the PATH.
bool found(const char* tool) { return !findOnPath(tool).empty(); }

/// The lock on the one release build that the install tests share, held
/// (once a test that holds it has let it go) while the object lives, so
/// that two tests never build it at the same time.
class ReleaseBuildLock {
 public:
  ReleaseBuildLock() {
    const fs::path lock = fs::path(PROGRAM_DIR).parent_path() / "release-install.lock";
    descriptor_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor_ >= 0) ::flock(descriptor_, LOCK_EX);
  }
  ~ReleaseBuildLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  ReleaseBuildLock(const ReleaseBuildLock&) = delete;
  ReleaseBuildLock& operator=(const ReleaseBuildLock&) = delete;

 private:
  int descriptor_ = -1;
};

/// `make TARGET SETTINGS...` in the source folder over this build, with a
/// make of its own: the settings of a make that runs the tests are left
/// out.  The release build that install ships lives inside this build's
/// folder.  With `umask` given, make runs under that umask (set by a shell
/// that takes every word as an argument of its own).  Its exit code, and
/// what it printed in `output`.
int make(const std::vector<std::string>& arguments, std::string& output,
         const char* umask = nullptr) {
  const std::string build = fs::path(PROGRAM_DIR).parent_path().string();
  std::vector<std::string> command;
  if (umask != nullptr) command = {"sh", "-c", "umask \"$1\" && shift && exec \"$@\"", "sh", umask};
  // clang-format off
  command.insert(command.end(), {"make", "-s", "-C", SOURCE_DIR, "BUILD=" + build,
                                 "RELEASE_BUILD=" + build + "/release-install", "JOBS=4"});
  // clang-format on
  for (const std::string& argument : arguments) {
    if (!argument.empty()) command.push_back(argument);
  }
  return run(command, output, {"MAKEFLAGS", "MFLAGS", "MAKELEVEL"});
}

/// Every folder and file below `root`, one a line, a file with its bytes'
/// size and mode, so that two listings differ when anything was added,
/// removed or changed.
std::string treeListing(const fs::path& root) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string line = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      line += "/";
    } else {
      line += " " + std::to_string(entry.file_size()) + " " +
              std::to_string(static_cast<unsigned>(entry.status().permissions()));
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string listing;
  for (const std::string& line : lines) listing += line + "\n";
  return listing;
}

/// The version at the top of debian/changelog ("catform (1.01) ..."), or ""
/// when the first line is not of that form.
std::string changelogVersion() {
  const std::string changelog = fileBytes(fs::path(SOURCE_DIR) / "debian/changelog");
  const std::string start = "catform (";
  const std::size_t end = changelog.find(')');
  if (changelog.rfind(start, 0) != 0 || end == std::string::npos) return "";
  return changelog.substr(start.size(), end - start.size());
}

/// Installs, adds a file and a folder that install never writes to the
/// record (as a record edited by hand, or damaged, would hold), and checks
/// that uninstall leaves them alone and takes the rest.
void expectUninstallKeepsToWhatInstallWrites() {
  ScratchDirectory stage;
  const std::string destdir = "DESTDIR=" + stage.path().string();
  std::string output;
  ASSERT_EQ(make({"install", destdir, "PREFIX=/usr"}, output), 0) << output;
  fs::create_directories(stage.path() / "etc");
  const fs::path foreign = stage.path() / "etc/passwd";
  std::FILE* file = std::fopen(foreign.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  file = std::fopen((stage.path() / "usr/share/catform/installed").c_str(), "a");
  ASSERT_NE(file, nullptr);
  std::fputs("file /etc/passwd\nfolder /etc\n", file);
  std::fclose(file);
  ASSERT_EQ(make({"uninstall", destdir, "PREFIX=/usr"}, output), 0) << output;
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_NE(output.find("Left alone: /etc/passwd"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(stage.path() / "usr"));
}

TEST(Install, PutsStrippedProgramsAndPagesUnderThePrefixAndUninstallLeavesTheTreeAsItWas) {
  if (!found("make")) GTEST_SKIP() << "no make";
  const ReleaseBuildLock lock;
  struct Case {
    const char* name;
    const char* prefixSetting;  // "" for the default
    const char* prefix;
    std::vector<const char*> before;  // folders, and files (no trailing '/'), there already
  } cases[] = {
      // clang-format off
      {"default prefix, empty staging folder", "", "usr/local", {}},
      {"a folder the prefix names, made by install", "PREFIX=/opt/bbs", "opt/bbs", {"opt/"}},
      {"system prefix beside other packages' files", "PREFIX=/usr", "usr",
       {"usr/bin/", "usr/bin/other-program", "usr/share/man/man1/", "usr/share/man/man1/other.1"}},
      // clang-format on
  };
  const char* installed[] = {"bin/catform", "bin/namefit", "share/man/man1/catform.1",
                             "share/man/man1/namefit.1"};
  const std::string version = changelogVersion();
  ASSERT_NE(version, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory stage;
    for (const char* item : c.before) {
      const std::string name = item;
      if (name.back() == '/') {
        fs::create_directories(stage.path() / name);
      } else {
        std::FILE* file = std::fopen((stage.path() / name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("another package's file\n", file);
        std::fclose(file);
      }
    }
    const std::string before = treeListing(stage.path());
    const std::string destdir = "DESTDIR=" + stage.path().string();
    std::string output;
    // Twice: a second install over the first changes nothing uninstall undoes.
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(make({"install", destdir, c.prefixSetting}, output), 0) << output;
    }
    const fs::path root = stage.path() / c.prefix;
    for (const char* file : installed) {
      EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    }
    // The page as written, its title line naming the version of the
    // changelog.
    const std::string page = fileBytes(root / "share/man/man1/catform.1");
    const std::string source = fileBytes(fs::path(SOURCE_DIR) / "man/catform.1");
    EXPECT_EQ(page.substr(page.find('\n')), source.substr(source.find('\n')));
    EXPECT_NE(page.substr(0, page.find('\n')).find("\"catform " + version + "\""),
              std::string::npos)
        << page.substr(0, page.find('\n'));
    struct stat status {};
    ASSERT_EQ(::stat((root / "bin/namefit").c_str(), &status), 0);
    EXPECT_TRUE(status.st_mode & S_IXOTH) << "everyone may run it";
    ASSERT_EQ(run({(root / "bin/catform").string(), "--version"}, output), 0);
    EXPECT_EQ(output, "catform " + version + "\n");
    if (found("readelf")) {
      for (const char* program : {"bin/catform", "bin/namefit"}) {
        ASSERT_EQ(run({"readelf", "-S", "-W", (root / program).string()}, output), 0) << output;
        EXPECT_EQ(output.find(".debug"), std::string::npos) << program << ": " << output;
        EXPECT_EQ(output.find(".symtab"), std::string::npos) << program << " is stripped";
      }
    }

    ASSERT_EQ(make({"uninstall", destdir, c.prefixSetting}, output), 0) << output;
    EXPECT_EQ(treeListing(stage.path()), before);
  }
  // In the same test: the tests of install share one release build, which
  // two at once would build over each other.
  SCOPED_TRACE("a record that names other files");
  expectUninstallKeepsToWhatInstallWrites();
}

/// The lines of the text, each ended by a line feed, in sorted order.
std::string sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted += line + "\n";
  return sorted;
}

/// Every folder and file below `root` with its mode in octal ("usr/ 755",
/// "usr/bin/catform 755"), one a line, sorted.
std::string modeListing(const fs::path& root) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(entry.status().permissions()));
    lines.push_back(fs::relative(entry.path(), root).string() +
                    (entry.is_directory() ? "/ " : " ") + mode);
  }
  std::sort(lines.begin(), lines.end());
  std::string listing;
  for (const std::string& line : lines) listing += line + "\n";
  return listing;
}

TEST(Install, EverySpellingOfThePlaceIsOnePlaceAndTheModesHoldUnderAnyUmask) {
  if (!found("make")) GTEST_SKIP() << "no make";
  if (!found("sh")) GTEST_SKIP() << "no sh to set the umask";
  const ReleaseBuildLock lock;
  struct Spelling {
    const char* destdirEnd;  // what follows the staging folder's path in DESTDIR
    const char* prefix;
  };
  struct Case {
    const char* name;
    Spelling install;
    Spelling uninstall;
    const char* place;              // the folder below the staging folder that both name
    const char* umask;              // nullptr: the test's own
    bool recordWithDoubledSlashes;  // the record as an older install wrote it
  } cases[] = {
      // clang-format off
      {"PREFIX with a trailing slash, uninstalled without", {"", "/usr/"}, {"", "/usr"}, "usr", nullptr, false},
      {"PREFIX without a trailing slash, uninstalled with", {"", "/usr"}, {"", "/usr/"}, "usr", nullptr, false},
      {"DESTDIR with a trailing slash, uninstalled without", {"/", "/usr"}, {"", "/usr"}, "usr", nullptr, false},
      {"DESTDIR without a trailing slash, uninstalled with", {"", "/usr"}, {"/", "/usr/"}, "usr", nullptr, false},
      {"doubled slashes everywhere", {"//", "//usr//local//"}, {"", "/usr/local"}, "usr/local", nullptr, false},
      {"under umask 077", {"", "/usr/"}, {"", "/usr"}, "usr", "077", false},
      {"a record with doubled slashes from an older install", {"", "/usr"}, {"", "/usr"}, "usr", nullptr, true},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory stage;
    const auto settings = [&](const Spelling& spelling) {
      return std::vector<std::string>{"DESTDIR=" + stage.path().string() + spelling.destdirEnd,
                                      std::string("PREFIX=") + spelling.prefix};
    };
    std::string output;
    std::vector<std::string> arguments = settings(c.install);
    arguments.insert(arguments.begin(), "install");
    ASSERT_EQ(make(arguments, output, c.umask), 0) << output;

    const std::string place = c.place;
    // Folders 755, pages and the record 644, programs 755: readable by all.
    std::string expected;
    for (fs::path folder = place; !folder.empty(); folder = folder.parent_path()) {
      expected += folder.string() + "/ 755\n";
    }
    for (const char* entry :
         {"bin/ 755", "bin/catform 755", "bin/namefit 755", "share/ 755", "share/catform/ 755",
          "share/catform/installed 644", "share/man/ 755", "share/man/man1/ 755",
          "share/man/man1/catform.1 644", "share/man/man1/namefit.1 644"}) {
      expected += place + "/" + entry + "\n";
    }
    expected = sortedLines(expected);
    EXPECT_EQ(modeListing(stage.path()), expected);
    const fs::path record = stage.path() / place / "share/catform/installed";
    std::string names = fileBytes(record);
    EXPECT_EQ(names.find("//"), std::string::npos) << names;
    EXPECT_NE(names.find("file /" + place + "/bin/catform\n"), std::string::npos) << names;
    if (c.recordWithDoubledSlashes) {
      for (std::size_t at = 0; (at = names.find(" /usr/", at)) != std::string::npos; at += 6) {
        names.replace(at, 6, " /usr//");
      }
      std::FILE* file = std::fopen(record.c_str(), "w");
      ASSERT_NE(file, nullptr);
      std::fputs(names.c_str(), file);
      std::fclose(file);
    }

    arguments = settings(c.uninstall);
    arguments.insert(arguments.begin(), "uninstall");
    ASSERT_EQ(make(arguments, output, c.umask), 0) << output;
    EXPECT_EQ(output, "") << "nothing left alone, nothing kept";
    EXPECT_EQ(treeListing(stage.path()), "") << "uninstall takes all install wrote";
  }
}

TEST(ManualPages, RenderWithoutWarningsAndHoldEverySection) {
  if (!found("groff")) GTEST_SKIP() << "no groff (Debian package groff-base)";
  const char* sections[] = {".SH NAME",     ".SH SYNOPSIS", ".SH DESCRIPTION",
                            ".SH OPTIONS",  ".SH FILES",    ".SH EXIT STATUS",
                            ".SH EXAMPLES", ".SH SEE ALSO", "\\-execdir"};
  for (const char* page : {"catform.1", "namefit.1"}) {
    SCOPED_TRACE(page);
    const fs::path path = fs::path(SOURCE_DIR) / "man" / page;
    std::string output;
    EXPECT_EQ(run({"groff", "-man", "-ww", "-z", path.string()}, output), 0);
    EXPECT_EQ(output, "") << "groff's warnings";
    const std::string text = fileBytes(path);
    for (const char* section : sections) {
      EXPECT_NE(text.find(section), std::string::npos) << section;
    }
  }
}

}  // namespace
}  // namespace bbs::testing
