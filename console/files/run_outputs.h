// What a run may do with the files it writes, apart from writing them: the
// refusals checked before it creates any file, the locks on the folders it
// writes in, and the outputs held closed beside their names until they are
// put in place together.  The channel table (text_channel.h) is given one
// and tells it of each output it opens and closes while outputs are held,
// and of its failure end.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "console/base/failure.h"
#include "console/base/text.h"
#include "console/files/file_names.h"
#include "console/files/file_system.h"

namespace bbs {

/// The outputs' rules of one run, over one file system.  Names are
/// resolved as the channel table resolves them (FileName, file_names.h),
/// and a refusal names the file as it was given (Failure::file).
class RunOutputs {
 public:
  /// Over the disk, with names taken from `folder` (absolute), where the
  /// folder's lock goes too; from the disk's current directory when it is
  /// empty.
  explicit RunOutputs(FileSystem& files, Text folder = {});
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  /// Fails with "File already open" when the name is one of the files that
  /// the run will write, compared as opening compares names (case, 8.3,
  /// the resolved path) and by what is on disk (the same file under another
  /// name, through a link); called before any of them is created or cut,
  /// so that a listing is never lost to the program's own output.  A name
  /// that cannot be resolved passes: opening it reports that.
  void refuseIfWritten(const FileName& name, const std::vector<FileName>& written,
                       const CallSite& site = CallSite::current());

  /// Takes every folder that the run will write in (the current directory
  /// and the folder of each name written) for this run alone, before the
  /// run creates any file, in the order of their identity on disk so that
  /// two runs never wait on each other; then removes from each what killed
  /// runs left there.  "Permission denied" when another run holds one, the
  /// failure's explanation naming the folder and the file; the folders
  /// taken stay held until this goes.  Nothing once they are taken.
  void lockFoldersWritten(const std::vector<FileName>& written,
                          const CallSite& site = CallSite::current());

  /// Fails, before any file is created, when one of the names written
  /// holds something that may not be replaced: a folder, a named pipe, a
  /// socket, a device or a link ("Path/File access error", never waited
  /// on), a file that may not be written, one locked by another process.
  void refuseUnreplaceable(const std::vector<FileName>& written,
                           const CallSite& site = CallSite::current());

  /// Fails with "Path/File access error", before any file is created,
  /// when the listing to be read names a device (FileSystem::isDevice),
  /// which opening would refuse only after the files made before it.
  void refuseDevice(const FileName& name, const CallSite& site = CallSite::current());

  /// From now on each sentence about an earlier run stopped while it put
  /// its outputs in place, found when the folders are locked, is told to
  /// `warned` (the command line says it; the dialogue's screen does not).
  void warnWith(std::function<void(const Text& sentence)> warned) { warn_ = std::move(warned); }

  /// From now on the outputs (ChannelTable::openForOutput,
  /// openForGatheredOutput) are put in place together: each is still
  /// written beside its name and flushed at its close, but takes its name
  /// only at commitHeldOutputs, so that a kill leaves the earlier set of
  /// outputs or the new set.  At a failure end the ones closed whole are
  /// put in place only when none of the run's outputs replaces an earlier
  /// file; otherwise every earlier file stays and the new ones are removed.
  void holdOutputsForOneCommit() { holding_ = true; }

  /// Puts the outputs held since holdOutputsForOneCommit in place, one
  /// after another, with a note beside them while it does (see
  /// FileSystem::noteCommit); nothing when none is held.  A failure to put
  /// one in place is raised with the file's name, the note then kept.
  void commitHeldOutputs(const CallSite& site = CallSite::current());

  /// True when the output just opened on `file` is to be held for the
  /// commit (outputs are held), noting whether it replaces an earlier
  /// file; the channel table asks at each opening of an output.
  bool holdsOpened(const DiskFile& file);

  /// Keeps an output that a channel closed unplaced (DiskFile::closeUnplaced)
  /// for the commit, named in failures as `shownName`.
  void keepClosed(std::unique_ptr<DiskFile> file, Text shownName);

  /// At a failure end, once every channel is closed: the held outputs put
  /// in place when no output of the run replaces an earlier file,
  /// otherwise removed.  Fails as commitHeldOutputs does.
  void settleAtFailureEnd(const CallSite& site = CallSite::current());

 private:
  /// The folder (absolute) that names without one are taken from.
  Text folder() const;

  /// One output closed whole and waiting for commitHeldOutputs.
  struct HeldOutput {
    std::unique_ptr<DiskFile> file;
    Text shownName;
  };

  FileSystem& files_;
  Text folder_;  // empty: the disk's current directory
  // Declared first, so let go last: after the held outputs left over are
  // removed.
  std::vector<std::unique_ptr<FolderLock>> folderLocks_;
  bool holding_ = false;
  bool outputsReplaceEarlier_ = false;  // an output opened while holding replaces a file
  std::vector<HeldOutput> heldOutputs_;
  std::function<void(const Text&)> warn_;
};

}  // namespace bbs
