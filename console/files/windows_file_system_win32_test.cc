#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "console/files/windows_file_system.h"

namespace bbs {
namespace {

/// The system's temporary folder, its Windows name ending in a backslash.
std::wstring temporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return std::wstring(folder, folder + length);
}

/// A Windows path as the file-name rules spell it ("/C:/...").
Text ruleNameOf(const std::wstring& windowsName) {
  return directoryForNames(std::u16string(windowsName.begin(), windowsName.end()));
}

/// Whether anything stands at the Windows path.
bool exists(const std::wstring& windowsName) {
  return GetFileAttributesW(windowsName.c_str()) != INVALID_FILE_ATTRIBUTES;
}

/// A file in the temporary folder, removed at the end: its Windows name
/// and its name as the file-name rules spell it ("/C:/...").
struct TemporaryFile {
  std::wstring windowsName;
  Text ruleName;

  explicit TemporaryFile(const std::string& bytes) {
    windowsName =
        temporaryFolder() + L"BBS-SHARE-" + std::to_wstring(GetCurrentProcessId()) + L".TXT";
    ruleName = ruleNameOf(windowsName);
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
    // Declared before the files that open it, so it is destroyed, and deleted from disk, after
    // they are.
    TemporaryFile listing(bytes);
    const HANDLE held = CreateFileW(listing.windowsName.c_str(), c.access, c.sharing, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    WindowsFileSystem files(true);
    files.currentDirectory();
    // Starts as a code that no case expects, so PermissionDenied below must come from
    // openExisting.
    FailureCode failure = FailureCode::FileNotFound;
    const std::unique_ptr<DiskFile> file = files.openExisting(listing.ruleName, &failure);
    if (c.read) {
      ASSERT_NE(file, nullptr) << static_cast<int>(failure);
      char buffer[64];
      // All 22 bytes must arrive, the carriage return and line feed included.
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
      ASSERT_TRUE(
          file->write(bytes.data() + at, std::min<std::size_t>(512, bytes.size() - at), &failure));
    }
    ASSERT_TRUE(file->close(&failure)) << static_cast<int>(failure);
    FailureCode readFailure = FailureCode::FileNotFound;
    const std::unique_ptr<DiskFile> back = files.openExisting(target.ruleName, &readFailure);
    ASSERT_NE(back, nullptr);
    std::string got(bytes.size() + 1, '\0');
    std::size_t filled = 0;
    for (long count;
         (count = back->read(got.data() + filled, got.size() - filled, &readFailure)) > 0;) {
      filled += static_cast<std::size_t>(count);
    }
    got.resize(filled);
    EXPECT_EQ(got, bytes);
    back->close(&readFailure);
  }
}

// The copy of standard input: a file the disk opens again by its name
// while it is held, as the channels open a listing, holding what was
// written, that goes with its last handle.
TEST(WindowsFileSystem, ANamelessFileIsReadByItsNameWhileHeldAndGoesWithItsLastHandle) {
  const std::wstring folder = temporaryFolder();
  const std::wstring process = std::to_wstring(GetCurrentProcessId());
  const std::wstring name = folder + L"BBS-STDIN-" + process + L".TMP";
  DeleteFileW(name.c_str());
  WindowsFileSystem files(true);
  files.currentDirectory();
  const Text ruleFolder = ruleNameOf(folder.substr(0, folder.size() - 1));
  Text path;
  std::unique_ptr<DiskFile> copy = files.createNameless(ruleFolder, &path);
  ASSERT_NE(copy, nullptr) << errno;
  EXPECT_EQ(path, ruleFolder + "/BBS-STDIN-" + std::to_string(GetCurrentProcessId()) + ".TMP");
  EXPECT_TRUE(exists(name));
  FailureCode failure = FailureCode::FileNotFound;
  ASSERT_TRUE(copy->write("A.TXT\r\n", 7, &failure));
  {
    const std::unique_ptr<DiskFile> reader = files.openExisting(path, &failure);
    ASSERT_NE(reader, nullptr) << static_cast<int>(failure);
    char buffer[16];
    ASSERT_EQ(reader->read(buffer, sizeof buffer, &failure), 7);
    EXPECT_EQ(std::string(buffer, 7), "A.TXT\r\n");
  }
  EXPECT_TRUE(exists(name));
  copy.reset();
  EXPECT_FALSE(exists(name));
}

// What stands at the copy's name before it is made: a stale copy goes, a
// folder stays and refuses it, and a folder that is not there says so.
TEST(WindowsFileSystem, ANamelessFileReplacesAStaleOneAndRefusesAFolder) {
  const std::wstring folder = temporaryFolder();
  const std::wstring name =
      folder + L"BBS-STDIN-" + std::to_wstring(GetCurrentProcessId()) + L".TMP";
  const Text ruleFolder = ruleNameOf(folder.substr(0, folder.size() - 1));
  const struct {
    const char* name;
    void (*prepare)(const std::wstring& name);
    const char* under;  // the folder asked for, below the temporary one
    int refusal;        // 0: made
  } cases[] = {
      {"a stale copy",
       [](const std::wstring& at) {
         const HANDLE stale = CreateFileW(at.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
         ASSERT_NE(stale, INVALID_HANDLE_VALUE);
         CloseHandle(stale);
       },
       "", 0},
      {"a folder",
       [](const std::wstring& at) { ASSERT_TRUE(CreateDirectoryW(at.c_str(), nullptr)); }, "",
       EACCES},
      {"no such folder", [](const std::wstring&) {}, "/BBS-NO-SUCH-FOLDER", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(name);
    WindowsFileSystem files(true);
    files.currentDirectory();
    Text path;
    errno = 0;
    std::unique_ptr<DiskFile> copy = files.createNameless(ruleFolder + c.under, &path);
    if (c.refusal == 0) {
      EXPECT_NE(copy, nullptr) << errno;
      copy.reset();
      EXPECT_FALSE(exists(name));
    } else {
      EXPECT_EQ(copy, nullptr);
      EXPECT_EQ(errno, c.refusal);
      EXPECT_TRUE(path.empty());
    }
    if (c.refusal == EACCES) {
      EXPECT_TRUE(exists(name));  // the folder stays
      RemoveDirectoryW(name.c_str());
    }
  }
}

}  // namespace
}  // namespace bbs
