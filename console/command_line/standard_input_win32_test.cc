#include "console/command_line/standard_input_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace bbs {
namespace {

TEST(StandardInputFile, TypedCharactersBecomeCodePage437Bytes) {
  struct Case {
    const char* name;
    std::u16string typed;
    std::string bytes;
    long replaced;
  };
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
    long replaced = 0;
    EXPECT_EQ(typedBytes(c.typed, replaced), c.bytes);
    EXPECT_EQ(replaced, c.replaced);
  }
}

/// A fresh path in the system's temporary folder.
std::wstring temporaryPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return std::wstring(folder, length) + name;
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(StandardInputFile, IsReadByItsNameWhileHeldAndGoesWhenClosed) {
  const std::wstring path = temporaryPath(L"BBS-STDIN-TEST-1.TMP");
  DeleteFileW(path.c_str());
  {
    StandardInputFile copy(path);
    ASSERT_TRUE(copy.isOpen());
    EXPECT_TRUE(exists(path));
    // As the disk opens a listing: for reading, others let in to write and
    // delete.
    const HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    copy.close();
    EXPECT_FALSE(exists(path));
    copy.close();  // once is enough
  }
  // Dropped without a close, it goes as well.
  { StandardInputFile copy(path); }
  EXPECT_FALSE(exists(path));
}

TEST(StandardInputFile, AStaleFileIsReplacedAndAFolderRefused) {
  const std::wstring path = temporaryPath(L"BBS-STDIN-TEST-2.TMP");
  const HANDLE stale = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(stale, INVALID_HANDLE_VALUE);
  CloseHandle(stale);
  {
    StandardInputFile copy(path);
    EXPECT_TRUE(copy.isOpen());
  }
  EXPECT_FALSE(exists(path));

  ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
  {
    StandardInputFile copy(path);
    EXPECT_FALSE(copy.isOpen());
    EXPECT_FALSE(copy.copyStandardInput());
  }
  EXPECT_TRUE(exists(path));  // the folder stays
  RemoveDirectoryW(path.c_str());
}

}  // namespace
}  // namespace bbs
