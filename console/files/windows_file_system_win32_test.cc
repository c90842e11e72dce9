#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "console/files/windows_file_system.h"

namespace bbs {
namespace {

/// A file in the temporary folder, removed at the end: its Windows name
/// and its name as the file-name rules spell it ("/C:/...").
struct TemporaryFile {
  std::wstring windowsName;
  Text ruleName;

  explicit TemporaryFile(const std::string& bytes) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    windowsName = std::wstring(folder, folder + length) + L"BBS-SHARE-" +
                  std::to_wstring(GetCurrentProcessId()) + L".TXT";
    ruleName = directoryForNames(std::u16string(windowsName.begin(), windowsName.end()));
    const HANDLE file = CreateFileW(windowsName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  ~TemporaryFile() { DeleteFileW(windowsName.c_str()); }
};

TEST(WindowsFileSystem, AListingHeldOpenByAnotherProgramIsReadWhole) {
  const struct {
    const char* name;
    DWORD access;   // what the other program holds the listing open for
    DWORD sharing;  // what it lets others do
    bool read;
  } cases[] = {
      {"an editor writing it, sharing all", GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
      {"a writer that shares reading and writing", GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"a reader that lets it be deleted", GENERIC_READ | DELETE,
       FILE_SHARE_READ | FILE_SHARE_DELETE, true},
      {"a writer that shares reading only", GENERIC_WRITE, FILE_SHARE_READ, true},
      {"a program that shares nothing", GENERIC_READ, 0, false},
  };
  const std::string bytes = "FOO.ZIP 1 01-01-93 x\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFile listing(bytes);
    const HANDLE held = CreateFileW(listing.windowsName.c_str(), c.access, c.sharing, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    WindowsFileSystem files(true);
    files.currentDirectory();
    FailureCode failure = FailureCode::FileNotFound;
    const std::unique_ptr<DiskFile> file = files.openExisting(listing.ruleName, &failure);
    if (c.read) {
      ASSERT_NE(file, nullptr) << static_cast<int>(failure);
      char buffer[64];
      EXPECT_EQ(file->read(buffer, sizeof buffer, &failure), static_cast<long>(bytes.size()));
      EXPECT_EQ(std::string(buffer, bytes.size()), bytes);
    } else {
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(failure, FailureCode::PermissionDenied);
    }
    CloseHandle(held);
  }
}

TEST(WindowsFileSystem, WritesGatheredIntoLargeBlocksReachTheFileWholeAndInOrder) {
  // 300 blocks of 512 bytes and a short one, more than four gathered
  // writes; a replacement and a work file, each read back after its close.
  std::string bytes;
  for (std::size_t i = 0; i < 300 * 512 + 100; ++i) bytes += static_cast<char>('a' + i * 7 % 26);
  using Creating = std::unique_ptr<DiskFile> (WindowsFileSystem::*)(const Text&, FailureCode*);
  const struct {
    const char* name;
    Creating create;
  } ways[] = {
      {"replaced", &WindowsFileSystem::createReplacement},
      {"created afresh", &WindowsFileSystem::createAfresh},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    TemporaryFile target("earlier");
    WindowsFileSystem files(true);
    files.currentDirectory();
    FailureCode failure = FailureCode::FileNotFound;
    std::unique_ptr<DiskFile> file = (files.*way.create)(target.ruleName, &failure);
    ASSERT_NE(file, nullptr) << static_cast<int>(failure);
    ASSERT_TRUE(file->truncate(&failure));
    for (std::size_t at = 0; at < bytes.size(); at += 512) {
      ASSERT_TRUE(file->write(bytes.data() + at, std::min<std::size_t>(512, bytes.size() - at),
                              &failure));
    }
    ASSERT_TRUE(file->close(&failure)) << static_cast<int>(failure);
    FailureCode readFailure = FailureCode::FileNotFound;
    const std::unique_ptr<DiskFile> back = files.openExisting(target.ruleName, &readFailure);
    ASSERT_NE(back, nullptr);
    std::string got(bytes.size() + 1, '\0');
    std::size_t filled = 0;
    for (long count; (count = back->read(got.data() + filled, got.size() - filled,
                                         &readFailure)) > 0;) {
      filled += static_cast<std::size_t>(count);
    }
    got.resize(filled);
    EXPECT_EQ(got, bytes);
    back->close(&readFailure);
  }
}

}  // namespace
}  // namespace bbs
