/*
 * Checks the conversion of typed UTF-16 to code page 437 bytes, and the lifetime of the file that
 * holds the copy. The second test works on the real temporary folder and looks for the file by
 * name, before and after it is let go.
 */
#include "console/command_line/standard_input_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "console/files/windows_file_system.h"

namespace bbs {
namespace {

TEST(StandardInputFile, TypedCharactersBecomeCodePage437Bytes) {
  struct Case {
    const char* name;
    std::u16string typed;
    std::string bytes;
    long replaced;
  };
  // The pair for U+1F600 is D83D DE00: 0x10000 + (0x3D << 10) + 0x200 gives one character, so one
  // "?" and a count of 1, not 2.
  const Case cases[] = {
      {"ASCII and the line end", u"FOO.ZIP 1 one\r\n", "FOO.ZIP 1 one\r\n", 0},
      {"accented letters, sharp s, box pieces", u"Caf\u00e9 \u00c9t\u00e9 \u00df \u2554\u2550",
       "Caf\x82 \x90t\x82 \xe1 \xc9\xcd", 0},
      {"tab and Ctrl-Z kept", u"a\tb\x1a", "a\tb\x1a", 0},
      {"none in the code page", u"\u65e5\u672c.BBS", "??.BBS", 2},
      {"a surrogate pair is one character", u"x\U0001F600y", "x?y", 1},
      {"a lone surrogate", u"x\xD800", "x?", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // typedBytes adds to the count it is given, so each row starts from zero.
    long replaced = 0;
    EXPECT_EQ(typedBytes(c.typed, replaced), c.bytes);
    EXPECT_EQ(replaced, c.replaced);
  }
}

/// Whether anything stands at the Windows path.
bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(StandardInputFile, TheCopyGoesWhenClosedOrDropped) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW ends the folder with a backslash, which length - 1 drops; the name below adds its
  // own.
  const std::wstring temporary(folder, folder + length - 1);
  const std::wstring name =
      temporary + L"\\BBS-STDIN-" + std::to_wstring(GetCurrentProcessId()) + L".TMP";
  WindowsFileSystem files(true);
  files.currentDirectory();
  const Text ruleFolder = directoryForNames(std::u16string(temporary.begin(), temporary.end()));
  Text path;
  {
    StandardInputFile copy(files.createNameless(ruleFolder, &path));
    ASSERT_TRUE(copy.isOpen());
    EXPECT_TRUE(exists(name));
    copy.close();
    EXPECT_FALSE(copy.isOpen());
    EXPECT_FALSE(exists(name));
    copy.close();  // once is enough
  }
  // Dropped without a close, it goes as well.
  {
    // The same name serves again, since the first copy has gone.
    StandardInputFile copy(files.createNameless(ruleFolder, &path));
    EXPECT_TRUE(exists(name));
  }
  EXPECT_FALSE(exists(name));
}

}  // namespace
}  // namespace bbs
