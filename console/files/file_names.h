// File names as the programs give them ("Change.tmp", "temp.$$$", a typed
// listing name) turned into the absolute path of one file, by the rules
// below.  The rules were made for a file system without letter case and with
// 8.3 names; on Unix they are kept as follows.
//
//  1. Case.  Letters a to z become A to Z, so "Change.tmp" and "change.tmp"
//     name the same file.  The file system finds an existing file by a
//     case-insensitive match of every path component and gives a file it
//     creates the upper-case name (posix_file_system.h).  Only the letters
//     a to z change; bytes 128 to 255 are kept as they are.
//  2. Where a name points.  A leading drive letter with a colon ("C:") is
//     accepted and ignored on Unix: it has one tree, and the name goes on
//     from there.  On Windows the current directory starts with its drive
//     ("/C:/BBS"): a name on another drive goes from that drive's root, and
//     ".." stops at a drive's root.  Both "\" and "/" separate directories;
//     doubled separators count as one.  A name that starts with a separator
//     is taken from the root of the file system ("\DATA\FILES.BBS" is
//     /DATA/FILES.BBS, found as /data/files.bbs if that is how it is spelt);
//     any other name from the current directory.  "." stays and ".." goes up
//     one directory (not above the root).  The current directory keeps its
//     own spelling; only the components of the given name are upper-cased
//     and cut.
//  3. 8.3.  Within one component, a part before the dot longer than 8
//     characters is read as its first 8 characters, a dot, and the rest:
//     ABCDEFGHIJK names ABCDEFGH.IJK.  An extension keeps its first 3
//     characters: ABC.DEFGH names ABC.DEF.  Blanks at the end of either part
//     are dropped, as the 8.3 directory entries pad with blanks, and a dot
//     with nothing behind it is dropped too ("ABC." names ABC).
//  4. Rejected names (failure "Bad file name"): a wildcard "*" or "?", a
//     character below 32, a second dot in one component (the dot assumed
//     after the eighth character counts, so ABCDEFGHI.TXT is rejected), a
//     component that begins with a dot other than "." and "..", a colon other
//     than the drive colon, any of  " + , ; < = > [ ] |, and a name with no
//     file part (only a drive, or ending in a separator).  The empty name
//     fails with "Bad file name or number" instead.
//  5. Devices.  A name whose first five characters are KYBD:, SCRN:, CONS:,
//     COM1:, COM2:, LPT1:, LPT2:, LPT3: or PIPE: (any case) names a device;
//     rules 1 to 4 do not apply to it and no device is available, so opening
//     it fails with "Device unavailable".  Other names that DOS kept for its
//     devices (CON, NUL, PRN, AUX) are ordinary file names here.
//
// Two channels name the same file when the keys of their resolved names
// match: the key is the whole absolute path upper-cased, so it agrees with
// the case-insensitive lookup.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "console/base/failure.h"
#include "console/base/text.h"

namespace bbs {

/// What a name given to openForInput, openForOutput or "Del" stands for.
struct ResolvedName {
  enum class Kind {
    File,     // a file at `path`
    Device,   // a reserved device word with its colon
    Invalid,  // refused: `failure` says why
  };
  Kind kind = Kind::Invalid;
  FailureCode failure = FailureCode::BadFileName;
  /// Absolute, "/"-separated path for the file system: the current directory
  /// as it is spelt, then the given components upper-cased and cut to 8.3.
  Text path;
  /// The path with every letter upper-cased: equal keys name the same file.
  Text key;
};

/// A name handed to the channels: either a name the rules above apply to
/// (a reply typed at a prompt, a fixed name such as "temp.$$$"), or a path
/// of the system taken as it is (a listing named on the command line): any
/// length, any letter case, blanks and folders, neither upper-cased, cut
/// nor refused, taken from the current directory unless it starts with "/".
struct FileName {
  FileName(const Text& name) : text(name) {}
  FileName(const char* name) : text(name) {}
  static FileName systemPath(const Text& path) {
    FileName name(path);
    name.isSystemPath = true;
    return name;
  }
  /// The name in failure messages: `shownAs` when set, a system path as
  /// given, any other name upper-cased, as the file it names is spelt.
  Text shown() const;

  Text text;
  bool isSystemPath = false;
  /// For a file opened under another path than the one the user gave
  /// ("stdin" for the copy of standard input): the name in messages.
  Text shownAs = {};
};

/// The first component of a resolved path that names a share of another
/// machine on Windows ("/UNC:/server/share/LIST.DIR" for
/// \\server\share\LIST.DIR); no folder can bear the name.
inline constexpr char kShareRoot[] = "UNC:";

/// Resolves a system path: the path itself, made absolute, for the file
/// system (which finds its components exactly as spelt first), and a key
/// from its lexically normal form, so that it and a name by the rules that
/// reach the same file compare equal.  Only the empty path is refused
/// ("Bad file name or number"), and a NUL byte ("Bad file name").  Where
/// paths have drives, a path with the prefix "\\?\" names the place of the
/// path without it ("\\?\C:\X" is "/C:/X"), and a share of another machine
/// (\\server\share\X, \\?\UNC\server\share\X) is "/UNC:/server/share/X".
ResolvedName resolveSystemPath(const Text& path, const Text& currentDirectory);

/// True where the system's paths have drives and "\" separates folders as
/// "/" does (Windows); on Unix "\" is a character of a name.
#ifdef _WIN32
inline constexpr bool kSystemPathsHaveDrives = true;
#else
inline constexpr bool kSystemPathsHaveDrives = false;
#endif

/// The components of a path: the pieces between its separators ("/", and
/// "\" too when backslashSeparates), empty pieces (from doubled, leading or
/// trailing separators) left out; "." and ".." are pieces like any other.
std::vector<Text> pathComponents(std::string_view path, bool backslashSeparates = false);

/// A path split at its last separator: what comes before it and what
/// after; `separated` false, and the whole path the name, when it holds
/// none.
struct SplitPath {
  std::string_view folder;
  std::string_view name;
  bool separated = false;
};

/// The path split at its last separator ("/", and "\" too when
/// backslashSeparates): the one place where paths are taken apart into a
/// folder and a name.
SplitPath splitAtLastSeparator(std::string_view path, bool backslashSeparates = false);

/// The folder of an absolute "/"-separated path: "/" for a file in the
/// root (or a path without a separator).
Text folderOfPath(const Text& path);

/// The last component of a path (after its last "/", and "\" too when
/// backslashSeparates); the path itself when it holds no separator.
Text lastComponentOf(std::string_view path, bool backslashSeparates = false);

/// True when a path component is a drive: a letter and a colon ("C:").
bool isDrive(const Text& component);

/// Where the file's own name begins in a system path: after its last "/",
/// and where paths have drives (withDrives) after its last "\" or a leading
/// drive ("Z:NEW.DIR") too; 0 when the path names no folder or drive.
std::size_t systemPathNameStart(const Text& path, bool withDrives = kSystemPathsHaveDrives);

/// The path as a message shows a folder: its "." components and each
/// "name/.." pair taken out, doubled separators made one ("/srv/tree/../same"
/// is "/srv/same"); a ".." with nothing before it to take out stays.
/// Separators are "/", and "\" too where paths have drives.
Text tidiedPath(const Text& path, bool withDrives = kSystemPathsHaveDrives);

/// The text on one line of a message: each byte below 32 and 127 (a line
/// feed in a file's name) as a backslash escape, "\n", "\r", "\t" or
/// three octal digits, the rest as it is.
Text shownOnOneLine(const Text& text);

/// resolveFileName or resolveSystemPath, as the name says.
ResolvedName resolveName(const FileName& name, const Text& currentDirectory);

/// Applies the file-name rules to the name, taken from currentDirectory (an
/// absolute "/"-separated path) unless it starts with a separator; never
/// fails, an unusable name comes back as Kind::Invalid with its failure.
ResolvedName resolveFileName(const Text& name, const Text& currentDirectory);

}  // namespace bbs
