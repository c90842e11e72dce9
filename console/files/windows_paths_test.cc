/*
 * Checks, by comparing strings and failure codes, how names travel from what a user gives to what
 * Windows is handed. Typed names go through resolveFileName and command-line paths through
 * resolveSystemPath; both yield an absolute path in the "/C:/BBS" form, which windowsPath turns
 * into UTF-16 with backslashes. The same current folder must be given to both steps, since the
 * first builds on it and the second needs it to read the result. The last test covers the way
 * back, from Windows error numbers to FailureCode.
 */
#include <gtest/gtest.h>

#include "console/files/file_names.h"
#include "console/files/windows_file_system.h"

namespace bbs {
namespace {

// The root "C:\" loses its backslash and becomes "/C:", so that adding "/NAME" to any of these
// folders gives exactly one slash. Letters outside ASCII become UTF-8: U+00FC turns into the two
// bytes C3 BC.
TEST(WindowsPaths, CurrentDirectoryForTheNameRules) {
  EXPECT_EQ(directoryForNames(u"C:\\BBS\\Files"), "/C:/BBS/Files");
  EXPECT_EQ(directoryForNames(u"C:\\"), "/C:");
  EXPECT_EQ(directoryForNames(u"D:\\M\u00fcller"), "/D:/M\xC3\xBCller");
}

// One result mixes two encodings: the folder part is UTF-8 and the typed name is code page 437,
// and windowsPath has to decode each by its own rule. The folder keeps its spelling while the
// typed part is upper-cased. Y with diaeresis becomes U+0178, which code page 437 does not
// contain, so that letter cannot be upper-cased within its byte set.
TEST(WindowsPaths, ResolvedNamesGoToTheirDrive) {
  struct Case {
    const char* name;
    const char* given;
    std::u16string expected;
  };
  const Text current = "/C:/BBS/M\xC3\xBCller";  // as currentDirectory gives it
  const Case cases[] = {
      {"in the current directory", "files.bbs", u"C:\\BBS\\M\u00fcller\\FILES.BBS"},
      {"up one", "..\\new.dir", u"C:\\BBS\\NEW.DIR"},
      {"above the root stays on the drive", "..\\..\\..\\..\\x", u"C:\\X"},
      {"from the root of the drive", "\\data\\files.bbs", u"C:\\DATA\\FILES.BBS"},
      // The name's own bytes are code page 437: 0x81 is u with diaeresis,
      // upper-cased as every letter of a typed name is.
      {"typed in code page 437", "m\x81nze.txt", u"C:\\BBS\\M\u00fcller\\M\u00dcNZE.TXT"},
      {"accented capitals kept", "\x90T\x82.dir", u"C:\\BBS\\M\u00fcller\\\u00c9T\u00c9.DIR"},
      {"sharp s and pi kept, y with diaeresis upper-cased", "\xe1\xe3\x98.txt",
       u"C:\\BBS\\M\u00fcller\\\u00df\u03c0\u0178.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResolvedName resolved = resolveFileName(c.given, current);
    // ASSERT rather than EXPECT: a name that did not resolve to a file has no path worth
    // comparing, so the test stops here.
    ASSERT_EQ(resolved.kind, ResolvedName::Kind::File);
    EXPECT_EQ(windowsPath(resolved.path, current), c.expected);
  }
  // A path outside the current folder is converted by its own drive. A bare drive gets its
  // backslash back, because "C:" alone means the current folder of that drive to Windows, not its
  // root.
  EXPECT_EQ(windowsPath("/D:/OTHER.TXT", current), u"D:\\OTHER.TXT");
  EXPECT_EQ(windowsPath("/C:", current), u"C:\\");
}

// Unlike typed names, these keep their letter case, long names and even their "." and ".." steps,
// which stay in the result. A drive without a backslash depends on the current folder: "Z:..\x"
// starts from Z:\work because Z: is the current drive, while "D:lists" starts from the root of D:.
TEST(WindowsPaths, SystemPathsAsWindowsUsersSpellThem) {
  struct Case {
    // Also labels the case in a failure message, as the rows have no name of their own.
    const char* given;
    std::u16string expected;
  };
  const Text current = "/Z:/work";
  const Case cases[] = {
      {"Z:\\work\\v1.2\\NEW.DIR", u"Z:\\work\\v1.2\\NEW.DIR"},
      {"Z:/work/v1.2/NEW.NEW", u"Z:\\work\\v1.2\\NEW.NEW"},
      {".\\NEW.DIR", u"Z:\\work\\.\\NEW.DIR"},
      {"..\\fwd\\sub\\list.bbs", u"Z:\\work\\..\\fwd\\sub\\list.bbs"},
      {"Disk 12.old\\list.dir", u"Z:\\work\\Disk 12.old\\list.dir"},
      {"Z:..\\x\\new.dir", u"Z:\\work\\..\\x\\new.dir"},
      {"D:lists\\files.bbs", u"D:\\lists\\files.bbs"},
      {"\\LISTS\\FILES.BBS", u"Z:\\LISTS\\FILES.BBS"},
      // Paths from the command line come as UTF-8, every component of them.
      {"Z:\\work\\K\xC3\xA4se\\FILES.BBS", u"Z:\\work\\K\u00e4se\\FILES.BBS"},
      {"..\\\xE6\x97\xA5\xE6\x9C\xAC\\files.bbs", u"Z:\\work\\..\\\u65e5\u672c\\files.bbs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const ResolvedName resolved = resolveSystemPath(c.given, current);
    ASSERT_EQ(resolved.kind, ResolvedName::Kind::File);
    // The true goes with paths from resolveSystemPath, whose last component is UTF-8 like the
    // folders, not code page 437.
    EXPECT_EQ(windowsPath(resolved.path, current, true), c.expected);
  }
}

// Paths this short come out in the plain form even if they were given with the "\\?\" prefix; for
// a share, "\\?\UNC\server" turns back into "\\server".
TEST(WindowsPaths, PathsGivenAsTheyAreAndSharesReachTheirPlace) {
  struct Case {
    const char* name;
    const char* given;
    std::u16string expected;
  };
  const Text current = "/Z:/work";
  const Case cases[] = {
      {"a drive's path as it is", "\\\\?\\Z:\\work\\v1.2\\NEW.DIR", u"Z:\\work\\v1.2\\NEW.DIR"},
      {"another drive", "\\\\?\\D:\\LISTS\\FILES.BBS", u"D:\\LISTS\\FILES.BBS"},
      {"spelt with slashes", "//?/Z:/work/NEW.DIR", u"Z:\\work\\NEW.DIR"},
      {"a share as it is", "\\\\?\\UNC\\server\\share\\list.dir", u"\\\\server\\share\\list.dir"},
      {"unc in small letters", "\\\\?\\unc\\server\\share\\d\\list.dir",
       u"\\\\server\\share\\d\\list.dir"},
      {"a share", "\\\\server\\share\\Disk 12\\list.dir", u"\\\\server\\share\\Disk 12\\list.dir"},
      {"a share spelt with slashes", "//server/share/list.dir", u"\\\\server\\share\\list.dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResolvedName resolved = resolveSystemPath(c.given, current);
    ASSERT_EQ(resolved.kind, ResolvedName::Kind::File);
    EXPECT_EQ(windowsPath(resolved.path, current, true), c.expected);
  }
  // The same file by either spelling: the listing is known as an output
  // however it is named.
  EXPECT_EQ(resolveSystemPath("\\\\?\\Z:\\work\\NEW.DIR", current).key,
            resolveSystemPath("new.dir", current).key);
  // The key ignores letter case as well as the prefix, although the path itself keeps the case it
  // was given.
  EXPECT_EQ(resolveSystemPath("\\\\?\\UNC\\server\\share\\x", current).key,
            resolveSystemPath("\\\\SERVER\\SHARE\\X", current).key);
}

// Windows takes a "\\?\" path literally, so "." and ".." must be worked out before the prefix is
// added. In the second case the three leading ".." stop at Z:\, "." disappears and "x\.." cancels
// out, leaving the three long names. For a share the steps stop at \\server\share.
TEST(WindowsPaths, APathTooLongForThePlainFormIsGivenAsItIs) {
  // Two names of 130 characters are each short enough for a single file name, but together they
  // push the whole path past the limit.
  const std::string a(130, 'a');
  const std::string b(130, 'b');
  const std::u16string wideA(130, u'a');
  const std::u16string wideB(130, u'b');
  struct Case {
    const char* name;
    std::string given;
    std::u16string expected;
  };
  const Text current = "/Z:/work";
  const Case cases[] = {
      {"from the current folder", a + "\\" + b + "\\list.dir",
       u"\\\\?\\Z:\\work\\" + wideA + u"\\" + wideB + u"\\list.dir"},
      {"dots taken out, never above the drive", "..\\..\\..\\" + a + "\\.\\x\\..\\" + b + "\\" + a,
       u"\\\\?\\Z:\\" + wideA + u"\\" + wideB + u"\\" + wideA},
      {"a share, never above it", "\\\\server\\share\\..\\..\\" + a + "\\" + b + "\\f",
       u"\\\\?\\UNC\\server\\share\\" + wideA + u"\\" + wideB + u"\\f"},
      {"given as it is already", "\\\\?\\D:\\" + a + "\\" + b + "\\f",
       u"\\\\?\\D:\\" + wideA + u"\\" + wideB + u"\\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResolvedName resolved = resolveSystemPath(c.given, current);
    ASSERT_EQ(resolved.kind, ResolvedName::Kind::File);
    EXPECT_EQ(windowsPath(resolved.path, current, true), c.expected);
  }
  // One character short of the limit stays plain; at the limit it does not.
  const std::string plain = std::string(224 - 11, 'p');  // "Z:\\work\\" + 213 + "\\x"
  // The folder "Z:\work\" gives 8 characters, the name 213 and "\x" 2, which makes 223.
  EXPECT_EQ(windowsPath(resolveSystemPath(plain + "\\x", current).path, current, true).size(),
            223u);
  EXPECT_TRUE(windowsPath(resolveSystemPath(plain + "\\xy", current).path, current, true)
                  .starts_with(u"\\\\?\\Z:\\work\\"));
}

// The same number can give different failures by direction: 1117 becomes FileNotFound when reading
// but PathFileAccessError when writing, whereas 3 is PathNotFound both ways.
TEST(WindowsPaths, RefusalsBecomeTheFailuresOfThePosixDisk) {
  struct Case {
    unsigned long error;
    bool forOutput;
    FailureCode failure;
  };
  const Case cases[] = {
      {2, false, FailureCode::FileNotFound},  // no such file
      {3, false, FailureCode::PathNotFound},  // no such folder
      {3, true, FailureCode::PathNotFound},
      {5, false, FailureCode::PathFileAccessError},  // a folder, or no access
      {32, true, FailureCode::PermissionDenied},     // open in another program
      {4, true, FailureCode::TooManyFiles},
      {206, false, FailureCode::BadFileName},
      {1117, false, FailureCode::FileNotFound},  // anything else
      {1117, true, FailureCode::PathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(failureForWindowsOpenError(c.error, c.forOutput), c.failure);
  }
  // Errors met while moving data have their own mapping, which does not ask for the direction.
  EXPECT_EQ(failureForWindowsTransferError(112), FailureCode::DiskFull);
  EXPECT_EQ(failureForWindowsTransferError(33), FailureCode::PermissionDenied);
}

}  // namespace
}  // namespace bbs
