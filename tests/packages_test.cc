// The tools around the packages: what tools/install-deps tells a user who
// cannot install packages, the texts of the Windows zip, which must name
// no file the zip does not hold, and the README of the Debian package,
// which must link to nothing the package does not install.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/program_run.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

/// Writes an executable shell script of the given body into the folder.
void writeScript(const ScratchDirectory& folder, const std::string& name, const std::string& body) {
  folder.write(name, "#!/bin/sh\n" + body);
  ::chmod((folder.path() / name).c_str(), 0755);
}

/// The lines of the text, without their line feeds.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

TEST(InstallDeps, WithoutRootEveryMissingPackageIsOneLineToPaste) {
  if (findOnPath("bash").empty()) GTEST_SKIP() << "no bash to run tools/install-deps";
  // A user who is not root, and a package database that holds only the
  // packages named in FAKE_INSTALLED.
  ScratchDirectory fakes;
  writeScript(fakes, "id", "echo 1000\n");
  writeScript(fakes, "dpkg-query",
              "for package in $FAKE_INSTALLED; do\n"
              "  [ \"$package\" = \"$3\" ] && { printf 'install ok installed'; exit 0; }\n"
              "done\nexit 1\n");
  const char* path = std::getenv("PATH");
  const std::string tests =
      "cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux "
      "python3 time groff-base dash bash busybox posh shellcheck mawk";
  const std::string windows =
      "cmake make g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 "
      "googletest";
  struct Case {
    const char* name;
    const char* group;  // "" for make test's
    std::string installed;
    int exitCode;
    std::string command;  // the one line to paste
  } cases[] = {
      // clang-format off
      {"make: the build's packages", "build", "", 1,
       "sudo apt-get install cmake g++ make pkg-config libncurses-dev"},
      {"make: only those missing", "build", "make g++ cmake", 1,
       "sudo apt-get install pkg-config libncurses-dev"},
      {"make test: the build's and the tests' packages", "", "", 1,
       "sudo apt-get install " + tests},
      {"make test: the optional ones once nothing else is missing", "", tests, 0,
       "sudo apt-get install wine wine64 dosbox clang libclang-rt-14-dev"},
      {"make windows", "windows", "", 1, "sudo apt-get install " + windows},
      {"make windows: Wine, optional", "windows", windows, 0, "sudo apt-get install wine wine64"},
      {"make deb: each package once", "deb", "", 1,
       "sudo apt-get install cmake g++ make pkg-config libncurses-dev build-essential debhelper "
       "dpkg-dev lintian git"},
      {"make dist-windows", "windows-zip", "", 1, "sudo apt-get install " + windows + " zip"},
      {"make check-packages", "chroot", "", 1, "sudo apt-get install debootstrap git"},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildStart start;
    start.arguments = {"bash", (fs::path(SOURCE_DIR) / "tools/install-deps").string()};
    if (*c.group != '\0') start.arguments.push_back(c.group);
    start.settings = {"PATH=" + fakes.path().string() + ":" + (path ? path : "/usr/bin:/bin"),
                      "FAKE_INSTALLED=" + c.installed};
    start.output = ChildStream::Pipe;
    start.errors = ChildStream::LikeOutput;
    const ChildRun run = runChild(start, std::chrono::minutes(1));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_EQ(lines.size(), 2u) << "why, then the line to paste: " << run.output;
    EXPECT_NE(lines[0].find("only root can install them"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], c.command);
  }
}

/// The text in upper case, for names compared as Windows compares them.
std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

/// Every file a text names that is not among `members` (the files of the
/// zip, matched without regard to case) nor among `ownFiles` (the files the
/// programs read or write, which a user's folder holds): each link target
/// of the form "](target)", and each name or path ending in an extension of
/// a document, a page, a picture or a program.  Empty when the text names
/// only what the zip holds.
std::vector<std::string> namesNotInTheZip(const std::string& text,
                                          const std::vector<std::string>& members,
                                          const std::vector<std::string>& ownFiles) {
  std::set<std::string> known;
  for (const std::string& name : members) known.insert(upperCase(name));
  for (const std::string& name : ownFiles) known.insert(upperCase(name));
  static const std::regex link(R"(\]\(([^)]*)\))");
  static const std::regex file(R"([-\w.~$/\\:]*[-\w~$]\.(txt|md|1|svg|png|html|pdf|exe|gz|deb)\b)",
                               std::regex::icase);
  std::vector<std::string> missing;
  for (const std::regex* pattern : {&link, &file}) {
    for (auto match = std::sregex_iterator(text.begin(), text.end(), *pattern);
         match != std::sregex_iterator(); ++match) {
      const std::string name = pattern == &link ? (*match)[1].str() : match->str();
      if (known.count(upperCase(name)) == 0 &&
          std::find(missing.begin(), missing.end(), name) == missing.end()) {
        missing.push_back(name);
      }
    }
  }
  return missing;
}

/// The files the programs themselves read or write that the texts name
/// with an extension of a document: never in the zip, always meant.
const std::vector<std::string> kProgramsOwnFiles = {"RNAME.TXT"};

TEST(WindowsZipTexts, TheNameCheckFindsEveryFileTheZipLacks) {
  const std::vector<std::string> members = {"catform.exe", "namefit.exe", "README.txt",
                                            "USAGE.txt"};
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> missing;
  } cases[] = {
      // clang-format off
      {"members, in any case of letters", "Run CATFORM.EXE; see usage.txt and README.txt.", {}},
      {"a file the programs write", "The names left out are in RNAME.TXT.", {}},
      {"listings, batches and archives are no documents", "NEW.DIR, FILES.BBS, RNAME.BAT, TEMP.$$$, R&D.ZIP", {}},
      {"a text the zip lacks", "See MESSAGES.txt for the messages.", {"MESSAGES.txt"}},
      {"a path into the source tree", "as doc/USAGE-windows.txt says", {"doc/USAGE-windows.txt"}},
      {"a manual page and a picture", "man/catform.1 and doc/namefit.svg", {"man/catform.1", "doc/namefit.svg"}},
      {"a link to a page", "the [Windows](doc/windows.md) notes", {"doc/windows.md"}},
      {"a link to an anchor", "see [Install](#install)", {"#install"}},
      {"each missing name once", "doc/a.md and doc/a.md", {"doc/a.md"}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(namesNotInTheZip(c.text, members, kProgramsOwnFiles), c.missing);
  }
}

/// The words a text for Windows users must not hold: instructions for a
/// Unix shell and its tools.
const char* const kUnixWords[] = {"sudo",     "make install", "apt-get", "zcat",  "find ",
                                  "-execdir", "sh -c",        "/usr/",   "/srv/", "$TMPDIR"};

/// Checks the zip's texts, named as in the zip, against its members: every
/// file they name is in it, each is in CR LF, none speaks of a Unix shell,
/// and USAGE.txt holds each program's usage text as it prints it.
void expectTextsFitTheZip(const std::vector<std::string>& members,
                          const std::function<std::string(const std::string&)>& textOf) {
  for (const std::string& member : members) {
    if (upperCase(member).ends_with(".EXE")) continue;
    SCOPED_TRACE(member);
    const std::string text = textOf(member);
    EXPECT_NE(text, "");
    EXPECT_EQ(namesNotInTheZip(text, members, kProgramsOwnFiles), std::vector<std::string>{});
    std::size_t bareLineFeeds = 0;
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) {
      if (at == 0 || text[at - 1] != '\r') ++bareLineFeeds;
    }
    EXPECT_EQ(bareLineFeeds, 0u) << "lines end in CR LF, as Notepad needs";
    for (const char* word : kUnixWords) {
      EXPECT_EQ(text.find(word), std::string::npos) << word;
    }
    if (member != "USAGE.txt") continue;
    for (const char* program : {"catform", "namefit"}) {
      std::string usage;
      ChildStart start;
      start.arguments = {programPath(program), "--help"};
      start.output = ChildStream::Pipe;
      const ChildRun run = runChild(start, std::chrono::minutes(1));
      ASSERT_EQ(run.exitCode, 0) << program;
      for (const std::string& line : linesOf(run.output)) {
        std::string indented = line.empty() ? "" : "    " + line;
        while (!indented.empty() && indented.back() == ' ') indented.pop_back();
        usage += indented + "\r\n";
      }
      EXPECT_NE(text.find(usage), std::string::npos) << program << "'s --help, indented:\n"
                                                     << usage;
    }
  }
}

TEST(WindowsZipTexts, NameOnlyFilesTheZipHoldsAndSpeakToWindowsUsers) {
  if (findOnPath("bash").empty()) GTEST_SKIP() << "no bash to run tools/package";
  ScratchDirectory stage;
  ChildStart start;
  start.arguments = {"bash", (fs::path(SOURCE_DIR) / "tools/package").string(), "windows-zip-texts",
                     stage.path().string()};
  start.output = ChildStream::Pipe;
  start.errors = ChildStream::LikeOutput;
  const ChildRun run = runChild(start, std::chrono::minutes(1));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> members = linesOf(run.output);
  for (const char* expected : {"catform.exe", "namefit.exe", "README.txt"}) {
    EXPECT_NE(std::find(members.begin(), members.end(), expected), members.end()) << expected;
  }
  expectTextsFitTheZip(members, [&](const std::string& member) { return stage.read(member); });
}

/// What the program printed on standard output, run with its arguments
/// (errors shown with it); the exit code in `exitCode`.
std::string outputOf(const std::vector<std::string>& arguments, int& exitCode,
                     std::chrono::minutes deadline = std::chrono::minutes(1)) {
  ChildStart start;
  start.arguments = arguments;
  start.output = ChildStream::Pipe;
  start.errors = ChildStream::LikeOutput;
  const ChildRun run = runChild(start, deadline);
  exitCode = run.exitCode;
  return run.output;
}

TEST(DebReadme, LinksToNothingThePackageDoesNotInstall) {
  if (findOnPath("bash").empty() || findOnPath("perl").empty()) {
    GTEST_SKIP() << "no bash and perl to run tools/package deb-readme";
  }
  int exitCode = -1;
  const std::string readme =
      outputOf({"bash", (fs::path(SOURCE_DIR) / "tools/package").string(), "deb-readme"}, exitCode);
  ASSERT_EQ(exitCode, 0) << readme;
  // The package holds the programs, their pages and this README: a link
  // may go to a place in the README itself, or to the web.
  static const std::regex link(R"(\]\(([^)]*)\))");
  for (auto match = std::sregex_iterator(readme.begin(), readme.end(), link);
       match != std::sregex_iterator(); ++match) {
    const std::string target = (*match)[1].str();
    EXPECT_TRUE(target.starts_with("#") || target.starts_with("https:")) << target;
  }
  EXPECT_EQ(readme.find("!["), std::string::npos) << "a picture the package does not hold";
  EXPECT_NE(readme.find("catform(1)"), std::string::npos);
  // Everything else of the README is there: each of its headings.
  const std::string source = fileBytes(fs::path(SOURCE_DIR) / "README.md");
  for (const std::string& line : linesOf(source)) {
    if (line.starts_with("#")) {
      EXPECT_NE(readme.find(line + "\n"), std::string::npos) << line;
    }
  }
}

TEST(WindowsZip, ListedItHoldsEveryFileItsTextsName) {
  for (const char* tool : {"x86_64-w64-mingw32-g++-posix", "x86_64-w64-mingw32-strip", "cmake",
                           "zip", "unzip", "bash"}) {
    if (findOnPath(tool).empty()) {
      GTEST_SKIP() << "no " << tool << " to build and list the zip"
                   << " (tools/install-deps windows-zip installs what make dist-windows needs)";
    }
  }
  // The zip as make dist-windows makes it, from a release build of this
  // build's own, written to a scratch folder.
  ScratchDirectory output;
  const std::string build = (fs::path(PROGRAM_DIR).parent_path() / "windows-zip-release").string();
  const std::string package = (fs::path(SOURCE_DIR) / "tools/package").string();
  int exitCode = -1;
  std::string said = outputOf({"bash", package, "windows-zip", build, output.path().string()},
                              exitCode, std::chrono::minutes(9));
  ASSERT_EQ(exitCode, 0) << said;
  fs::path zip;
  for (const auto& entry : fs::directory_iterator(output.path())) {
    if (entry.path().extension() == ".zip") zip = entry.path();
  }
  ASSERT_FALSE(zip.empty()) << said;

  // Its files, below the one folder named like the zip.
  const std::string folder = zip.stem().string() + "/";
  std::vector<std::string> members;
  for (const std::string& line : linesOf(outputOf({"unzip", "-Z1", zip.string()}, exitCode))) {
    if (line == folder) continue;
    EXPECT_EQ(line.rfind(folder, 0), 0u) << line << " lies outside " << folder;
    members.push_back(line.substr(std::min(folder.size(), line.size())));
  }
  ASSERT_EQ(exitCode, 0);
  ScratchDirectory stage;
  std::vector<std::string> listed =
      linesOf(outputOf({"bash", package, "windows-zip-texts", stage.path().string()}, exitCode));
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> sorted = members;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, listed) << "the zip holds what tools/package windows-zip-texts lists";

  expectTextsFitTheZip(members, [&](const std::string& member) {
    int status = -1;
    return outputOf({"unzip", "-p", zip.string(), folder + member}, status);
  });
}

}  // namespace
}  // namespace bbs::testing
