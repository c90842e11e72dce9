/*
 * Checks how file names and paths are split, tidied, escaped and resolved, mostly by running
 * tables of literal inputs against exact expected text. The functions tested work on text and take
 * the current directory as an argument, so no test touches a disk and both Unix and drive layouts
 * are tried in one build. Names by the 8.3 rules go through resolveFileName, system paths through
 * resolveSystemPath, and the two meet in the key, which must come out equal when both reach the
 * same file. The tests share no state and can run in any order.
 */
#include "console/files/file_names.h"

#include <vector>

#include <gtest/gtest.h>

namespace bbs {
namespace {

/// The path the name resolves to from /home/Sysop/bbs, or the failure's
/// message, or "device".
std::string outcome(const Text& name) {
  // The directory is in mixed case on purpose: results must keep "Sysop" as spelt while the given
  // components come back upper-cased, so a resolver that upper-cased the whole path would fail.
  const ResolvedName resolved = resolveFileName(name, "/home/Sysop/bbs");
  switch (resolved.kind) {
    case ResolvedName::Kind::File: return resolved.path;
    case ResolvedName::Kind::Device: return "device";
    // Leaves the switch for the message below. A resolved path starts with "/", so it cannot be
    // mistaken for "device" or for a failure message in the one string returned.
    case ResolvedName::Kind::Invalid: break;
  }
  return failureMessage(static_cast<int>(resolved.failure));
}

// The one splitter of paths: "/" always separates, "\" only when asked (as
// names by the rules and paths with drives have it; on Unix it is a
// character of a name), and empty pieces never count.
TEST(PathComponents, SeparatorsAndEmptyPieces) {
  // The expected vector fixes order and count as well as text. With backslashes separating,
  // C:\BBS\\x/y gives "C:", "BBS", "x", "y": the doubled backslash leaves an empty piece that is
  // dropped, and the drive is a piece like any other.
  struct Case {
    const char* name;
    const char* path;
    bool backslashSeparates;
    std::vector<Text> expected;
  } cases[] = {
      {"absolute", "/home/bbs/FILES.BBS", false, {"home", "bbs", "FILES.BBS"}},
      {"doubled and trailing slashes", "//a///b/", false, {"a", "b"}},
      {"the root", "/", false, {}},
      {"empty", "", true, {}},
      {"backslash is a character", "/a\\b/c", false, {"a\\b", "c"}},
      {"backslash separates", "C:\\BBS\\\\x/y", true, {"C:", "BBS", "x", "y"}},
      {"dots are pieces", "/a/./../b", false, {"a", ".", "..", "b"}},
  };
  for (const auto& c : cases) {
    // Adds the row's name to a failure message. EXPECT_EQ does not stop the loop, so one run can
    // report several bad rows and the names tell them apart.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pathComponents(c.path, c.backslashSeparates), c.expected);
  }
}

// A folder as a message shows it: tidied lexically, a leading ".." kept.
TEST(TidiedPath, DotsAndDoubledSeparatorsTakenOut) {
  // In "../A/./B/.." the first ".." has nothing before it and stays, "." goes, and "B/.." cancels
  // out, leaving "../A". An absolute path differs: "/../x" loses its ".." because nothing lies
  // above the root. When everything cancels the result is ".", not empty text, and "C:\" keeps its
  // backslash because "C:" alone means the current directory of that drive on Windows.
  struct Case {
    const char* name;
    const char* path;
    bool withDrives;
    const char* expected;
  } cases[] = {
      {"a step down and up", "/srv/tree/../same", false, "/srv/same"},
      {"dots and doubled slashes", "/srv/./a//b/", false, "/srv/a/b"},
      {"relative, leading .. kept", "../A/./B/..", false, "../A"},
      {"nothing left", "a/..", false, "."},
      {"above the root", "/../x", false, "/x"},
      {"already tidy", "/home/bbs", false, "/home/bbs"},
      {"backslash is a character", "/a\\..\\b/c", false, "/a\\..\\b/c"},
      {"a drive's path", "C:\\BBS\\..\\CD", true, "C:\\CD"},
      {"a drive alone", "C:\\", true, "C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tidiedPath(c.path, c.withDrives), c.expected);
  }
}

// A name with a line feed, a tab or another control byte stays on one
// line of a message.
TEST(ShownOnOneLine, ControlBytesEscaped) {
  // The expected strings hold a real backslash followed by characters, not the control byte. The
  // octal form has three digits even for small values: byte 1 is 001, 27 is 033 and 127 is 177.
  struct Case {
    const char* name;
    Text text;
    const char* expected;
  } cases[] = {
      {"plain", "out/LIST.NEW", "out/LIST.NEW"},
      {"a line feed", "a\nb.BBS", "a\\nb.BBS"},
      {"carriage return and tab", "\r\t", "\\r\\t"},
      {"other control bytes", Text("\x01\x1b\x7f", 3), "\\001\\033\\177"},
      {"bytes above 127 kept", "K\xc3\xa4se", "K\xc3\xa4se"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shownOnOneLine(c.text), c.expected);
  }
}

// Paths, devices and refusals share one table because outcome() turns each result into a string.
TEST(ResolveFileName, Rules) {
  // Some rows depend on the order of checks. "COM2:9600,n,8" holds commas that rule 4 refuses, yet
  // it is a device because the device word is looked for first; "COM3:" is no device word, so its
  // colon makes it a bad name. In "c:d:x" the first colon is used up by the drive and the second
  // is refused. The row for ".." expects a directory's path: Kind::File says only that the name
  // resolved, not what is there.
  struct Case {
    const char* name;
    Text given;
    std::string expected;
  } cases[] = {
      // Case of letters.
      {"letters upper-cased", "Change.tmp", "/home/Sysop/bbs/CHANGE.TMP"},
      {"other case, same name", "change.TMP", "/home/Sysop/bbs/CHANGE.TMP"},
      {"bytes above 127 kept", "caf\x82.txt", "/home/Sysop/bbs/CAF\x82.TXT"},
      {"dollar signs allowed", "temp.$$$", "/home/Sysop/bbs/TEMP.$$$"},
      // Where a name points.
      {"drive letter ignored", "c:files.bbs", "/home/Sysop/bbs/FILES.BBS"},
      {"drive letter and root", "D:\\files.bbs", "/FILES.BBS"},
      {"backslash separates", "sub\\list.bbs", "/home/Sysop/bbs/SUB/LIST.BBS"},
      {"slash separates", "sub/list.bbs", "/home/Sysop/bbs/SUB/LIST.BBS"},
      {"leading separator is the root", "/Data/list", "/DATA/LIST"},
      {"leading backslash is the root", "\\data\\list", "/DATA/LIST"},
      {"doubled separators count once", "sub//list", "/home/Sysop/bbs/SUB/LIST"},
      {"dot stays", "./x.txt", "/home/Sysop/bbs/X.TXT"},
      {"dot dot goes up", "..\\x.txt", "/home/Sysop/X.TXT"},
      {"dot dot not above the root", "/../../x", "/X"},
      {"dot dot to the current directory", "sub\\..\\x", "/home/Sysop/bbs/X"},
      {"name of a directory", "..", "/home/Sysop"},
      // 8.3.
      {"eleven letters", "ABCDEFGHIJK", "/home/Sysop/bbs/ABCDEFGH.IJK"},
      {"long name, extension cut", "abcdefghijklmno", "/home/Sysop/bbs/ABCDEFGH.IJK"},
      {"nine letters", "abcdefghi", "/home/Sysop/bbs/ABCDEFGH.I"},
      {"exactly eight", "abcdefgh", "/home/Sysop/bbs/ABCDEFGH"},
      {"extension cut to three", "ABC.DEFGH", "/home/Sysop/bbs/ABC.DEF"},
      {"8.3 in a directory too", "directory1/x", "/home/Sysop/bbs/DIRECTOR.Y1/X"},
      {"trailing dot dropped", "abc.", "/home/Sysop/bbs/ABC"},
      {"blanks before the dot dropped", "abc  .txt", "/home/Sysop/bbs/ABC.TXT"},
      {"trailing blanks dropped", "abc.tx ", "/home/Sysop/bbs/ABC.TX"},
      {"inner blank kept", "a b.txt", "/home/Sysop/bbs/A B.TXT"},
      // Rejected names.
      {"empty name", "", "Bad file name or number"},
      {"star", "*.bbs", "Bad file name"},
      {"question mark", "file?.bbs", "Bad file name"},
      {"control character", "a\tb", "Bad file name"},
      {"second dot", "a.b.c", "Bad file name"},
      {"dot assumed after eight counts", "ABCDEFGHI.TXT", "Bad file name"},
      {"leading dot", ".profile", "Bad file name"},
      {"three dots", "...", "Bad file name"},
      {"colon not after a drive", "ab:c", "Bad file name"},
      {"second drive colon", "c:d:x", "Bad file name"},
      {"double quote", "a\"b", "Bad file name"},
      {"plus", "a+b", "Bad file name"},
      {"comma", "a,b", "Bad file name"},
      {"semicolon", "a;b", "Bad file name"},
      {"less than", "a<b", "Bad file name"},
      {"equals", "a=b", "Bad file name"},
      {"greater than", "a>b", "Bad file name"},
      {"left bracket", "a[b", "Bad file name"},
      {"right bracket", "a]b", "Bad file name"},
      {"bar", "a|b", "Bad file name"},
      {"only a drive", "c:", "Bad file name"},
      {"ends in a separator", "sub\\", "Bad file name"},
      {"only blanks", "   ", "Bad file name"},
      // Devices.
      {"KYBD:", "KYBD:", "device"},
      {"scrn: in lower case", "scrn:", "device"},
      {"CONS:", "Cons:", "device"},
      {"COM1:", "COM1:", "device"},
      {"COM2: with more behind", "COM2:9600,n,8", "device"},
      {"LPT1:", "LPT1:", "device"},
      {"LPT2:", "lpt2:", "device"},
      {"LPT3:", "LPT3:", "device"},
      {"PIPE:", "pipe:", "device"},
      {"device word without colon is a file", "KYBD", "/home/Sysop/bbs/KYBD"},
      {"DOS device names are files", "con", "/home/Sysop/bbs/CON"},
      {"not a device word", "COM3:", "Bad file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.given), c.expected);
  }
}

TEST(ResolveFileName, KeysMatchWhateverTheCase) {
  // Takes the key alone, since the paths may differ in spelling for one file: the directory part
  // of a path keeps its case.
  const auto keyOf = [](const Text& name, const Text& directory) {
    return resolveFileName(name, directory).key;
  };
  // The directory is upper-cased in the key too, "/tmp/Work" becoming "/TMP/WORK", unlike in the
  // path.
  EXPECT_EQ(keyOf("Change.tmp", "/tmp/Work"), "/TMP/WORK/CHANGE.TMP");
  // One name is relative and the other absolute, with different current directories, so the key
  // must depend on the place reached and not on how it was named.
  EXPECT_EQ(keyOf("change.tmp", "/tmp/Work"), keyOf("/TMP/work/CHANGE.TMP", "/"));
  // Guards against keys that match too easily: an extension one letter shorter is another file.
  EXPECT_NE(keyOf("change.tmp", "/tmp/Work"), keyOf("change.tm", "/tmp/Work"));
}

// The drive comes from the first component of the current directory passed in, so these rows need
// no Windows build.
TEST(ResolveFileName, DrivesWhereTheCurrentDirectoryHasOne) {
  struct Case {
    const char* name;
    Text given;
    Text expected;
  } cases[] = {
      {"current directory", "files.bbs", "/C:/BBS/Files/FILES.BBS"},
      {"the current drive named", "c:files.bbs", "/C:/BBS/Files/FILES.BBS"},
      {"root of the current drive", "\\data\\x", "/C:/DATA/X"},
      {"root of the current drive named", "C:\\data\\x", "/C:/DATA/X"},
      {"another drive's root", "d:\\data\\x", "/D:/DATA/X"},
      {"another drive, no separator", "d:x", "/D:/X"},
      {"dot dot stops at the drive's root", "..\\..\\..\\x", "/C:/X"},
      {"dot dot on another drive", "e:\\..\\x", "/E:/X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From here "..\..\..\x" drops Files, then BBS, and the third ".." stops at the drive, giving
    // /C:/X. A name on D: or E: ignores BBS/Files and starts at that drive's root.
    const ResolvedName resolved = resolveFileName(c.given, "/C:/BBS/Files");
    // Ends the test at the first row that does not resolve, as the path and key compared next mean
    // something only for Kind::File.
    ASSERT_EQ(resolved.kind, ResolvedName::Kind::File);
    EXPECT_EQ(resolved.path, c.expected);
    EXPECT_EQ(resolved.key, upperCaseLetters(c.expected));
  }
}

TEST(ResolveFileName, FromTheRootDirectory) {
  // The root already ends in a separator, so joining must not give "//X.TXT".
  EXPECT_EQ(resolveFileName("x.txt", "/").path, "/X.TXT");
  // Going up from the root leaves "/" itself, not an empty path.
  EXPECT_EQ(resolveFileName("..", "/").path, "/");
}

TEST(ResolveSystemPath, KeepsThePathAndKeysItAsTheRulesKeyTheirNames) {
  // Path and key are checked apart because they treat dots differently: "sub/../new.dir" stays as
  // written in the path, but its key is that of plain "new.dir".
  struct Case {
    const char* given;
    Text path;      // as the file system gets it
    Text ruleName;  // a name by the rules for the same file, "" for none
  } cases[] = {
      {"Listing-Of-1994.bbs", "/work/Dir/Listing-Of-1994.bbs", ""},
      {"my files/list one.dir", "/work/Dir/my files/list one.dir", ""},
      {"new.dir", "/work/Dir/new.dir", "NEW.DIR"},
      {"sub/../new.dir", "/work/Dir/sub/../new.dir", "new.dir"},
      {"./a//b/./c.txt", "/work/Dir/./a//b/./c.txt", "a\\b\\c.txt"},
      {"/abs/x.txt", "/abs/x.txt", "\\ABS\\X.TXT"},
      {"../UP.TXT", "/work/Dir/../UP.TXT", "..\\up.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const ResolvedName resolved = resolveSystemPath(c.given, "/work/Dir");
    EXPECT_EQ(resolved.kind, ResolvedName::Kind::File);
    EXPECT_EQ(resolved.path, c.path);
    // An empty rule name would itself be refused, so there would be no key to compare with.
    if (!c.ruleName.empty()) {
      EXPECT_EQ(resolved.key, resolveFileName(c.ruleName, "/work/Dir").key);
    }
  }
  // The empty path has a failure code of its own, different from the one for a NUL byte.
  EXPECT_EQ(resolveSystemPath("", "/w").failure, FailureCode::BadFileNameOrNumber);
  // The length is given because a plain literal would end at the NUL and pass as the good path
  // "a".
  EXPECT_EQ(resolveSystemPath(Text("a\0b", 3), "/w").kind, ResolvedName::Kind::Invalid);
}

// Backslashes become "/" and a drive becomes the first component, but letters keep their case:
// "D:\Lists\new.dir" is "/D:/Lists/new.dir". Its key still equals that of the rule name
// "d:\lists\new.dir".
TEST(ResolveSystemPath, DrivesWhereTheCurrentDirectoryHasOne) {
  struct Case {
    const char* given;
    Text path;
    Text ruleName;
  } cases[] = {
      {"Files.bbs", "/C:/BBS/Files.bbs", "files.bbs"},
      {"sub\\list one.bbs", "/C:/BBS/sub/list one.bbs", ""},
      {"\\data\\x.txt", "/C:/data/x.txt", "\\data\\x.txt"},
      {"c:\\data\\x.txt", "/C:/data/x.txt", "C:\\DATA\\X.TXT"},
      {"D:\\Lists\\new.dir", "/D:/Lists/new.dir", "d:\\lists\\new.dir"},
      {"c:new.dir", "/C:/BBS/new.dir", "new.dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const ResolvedName resolved = resolveSystemPath(c.given, "/C:/BBS");
    EXPECT_EQ(resolved.path, c.path);
    if (!c.ruleName.empty()) {
      EXPECT_EQ(resolved.key, resolveFileName(c.ruleName, "/C:/BBS").key);
    }
  }
}

// The one splitter of paths: the disk's folders, the channels' shown
// names and the command line's output names all go by it.
TEST(SplitAtLastSeparator, FolderAndNameOfEachKindOfPath) {
  // The backslashes flag reaches only splitAtLastSeparator and lastComponentOf. folderOfPath
  // splits at "/" alone and systemPathNameStart is asked with drives in each row, so both
  // "a\b/c\d" rows expect folder "a\b" and start 6, the index of "d". The separated flag tells
  // "/FILES.BBS" from "FILES.BBS", whose folders are both empty.
  const struct {
    const char* label;
    const char* path;
    bool backslashes;
    const char* folder;
    const char* name;
    bool separated;
    const char* folderOfPath;
    std::size_t nameStartWithDrives;
  } cases[] = {
      {"absolute", "/srv/cd/FILES.BBS", false, "/srv/cd", "FILES.BBS", true, "/srv/cd", 8},
      {"in the root", "/FILES.BBS", false, "", "FILES.BBS", true, "/", 1},
      {"no separator", "FILES.BBS", false, "", "FILES.BBS", false, "/", 0},
      {"ends in one", "/srv/", false, "/srv", "", true, "/srv", 5},
      {"backslash kept", "a\\b/c\\d", false, "a\\b", "c\\d", true, "a\\b", 6},
      {"backslash splits", "a\\b/c\\d", true, "a\\b/c", "d", true, "a\\b", 6},
      {"drive alone", "Z:NEW.DIR", true, "", "Z:NEW.DIR", false, "/", 2},
      {"empty", "", false, "", "", false, "/", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The folder and name are views into the row's literal, not copies, so they stay valid for the
    // checks below.
    const SplitPath split = splitAtLastSeparator(c.path, c.backslashes);
    EXPECT_EQ(split.folder, c.folder);
    EXPECT_EQ(split.name, c.name);
    EXPECT_EQ(split.separated, c.separated);
    EXPECT_EQ(lastComponentOf(c.path, c.backslashes), c.name);
    // Turns the empty folder of a file in the root, and a path with no separator, into "/", where
    // the split above leaves both empty.
    EXPECT_EQ(folderOfPath(c.path), c.folderOfPath);
    // A leading drive counts here though the splitter ignores it: "Z:NEW.DIR" is unsplit above,
    // yet its name starts at 2.
    EXPECT_EQ(systemPathNameStart(c.path, true), c.nameStartWithDrives);
  }
}

}  // namespace
}  // namespace bbs
