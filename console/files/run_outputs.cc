// The outputs' rules of a run.  The refusals and the locks only look at
// the disk; the held outputs are files closed beside their names, each
// with the name it shows in failures, put in place in the order they were
// closed.
#include "console/files/run_outputs.h"

#include <algorithm>
#include <utility>

namespace bbs {

RunOutputs::RunOutputs(FileSystem& files, Text folder)
    : files_(files), folder_(std::move(folder)) {}

Text RunOutputs::folder() const { return folder_.empty() ? files_.currentDirectory() : folder_; }

void RunOutputs::refuseIfWritten(const FileName& name, const std::vector<FileName>& written,
                                 const CallSite& site) {
  const Text directory = folder();
  const ResolvedName resolved = resolveName(name, directory);
  if (resolved.kind != ResolvedName::Kind::File) return;
  for (const FileName& other : written) {
    const ResolvedName output = resolveName(other, directory);
    if (output.kind != ResolvedName::Kind::File) continue;
    if (output.key == resolved.key || files_.sameFile(resolved.path, output.path)) {
      raiseFileFailure(FailureCode::FileAlreadyOpen, name.shown(), site);
    }
  }
}

namespace {

/// The folder part of a name as it was given ("." for a name without one),
/// for telling the operator where.
Text shownFolderOf(const Text& shown) {
  const SplitPath split = splitAtLastSeparator(shown, true);
  if (!split.separated) return ".";
  return tidiedPath(split.folder.empty() ? shown.substr(0, 1) : Text(split.folder));
}

/// The last component of a name as it was given.
Text shownFileOf(const Text& shown) { return lastComponentOf(shown, true); }

/// The current directory as the operator knows it: the path itself, or on
/// Windows ("/C:/BBS") its drive first with backslashes ("C:\\BBS").
Text shownDirectory(const Text& directory) {
  if (directory.size() < 3 || directory[0] != '/' || directory[2] != ':') {
    return tidiedPath(directory, false);
  }
  Text shown = directory.substr(1);
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return tidiedPath(shown.size() == 2 ? shown + "\\" : shown, true);
}

}  // namespace

void RunOutputs::lockFoldersWritten(const std::vector<FileName>& written, const CallSite& site) {
  if (!folderLocks_.empty()) return;
  struct Folder {
    Text identity;
    Text path;
    Text shownFolder;  // as the operator named it
    Text shownFile;    // the first file the run writes there
  };
  const Text current = folder();
  // The current folder is named by the first file written in it (the
  // first file written when none is).
  std::vector<Folder> folders = {{files_.folderIdentity(current), current, shownDirectory(current),
                                  written.empty() ? Text() : shownFileOf(written.front().shown())}};
  bool currentNamed = false;
  for (const FileName& name : written) {
    const ResolvedName resolved = resolveName(name, current);
    if (resolved.kind != ResolvedName::Kind::File) continue;
    const Text path = folderOfPath(resolved.path);
    const Text identity = files_.folderIdentity(path);
    if (identity == folders.front().identity) {
      if (!currentNamed) folders.front().shownFile = shownFileOf(name.shown());
      currentNamed = true;
      continue;
    }
    // Where two names give one folder the first stays.
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const Folder& folder) {
      return folder.identity == identity;
    });
    if (!known) {
      folders.push_back({identity, path, shownFolderOf(name.shown()), shownFileOf(name.shown())});
    }
  }
  std::sort(folders.begin(), folders.end(),
            [](const Folder& a, const Folder& b) { return a.identity < b.identity; });
  std::vector<std::unique_ptr<FolderLock>> locks;
  for (const Folder& folder : folders) {
    FailureCode failure = FailureCode::PermissionDenied;
    std::unique_ptr<FolderLock> lock = files_.lockFolder(folder.path, &failure);
    if (!lock) {
      // The locks taken so far go with `locks`: the other run may go on.
      raiseExplainedFailure(
          failure, folder.shownFile,
          "another run is writing in " + folder.shownFolder + " (" + folder.shownFile + ")", site);
    }
    locks.push_back(std::move(lock));
  }
  folderLocks_ = std::move(locks);
  std::vector<Text> sentences;
  for (const Folder& folder : folders) {
    for (const Text& sentence : files_.removeLeftovers(folder.path)) {
      // A note stands in each folder of the outputs: one sentence for both.
      if (std::find(sentences.begin(), sentences.end(), sentence) == sentences.end()) {
        sentences.push_back(sentence);
      }
    }
  }
  if (warn_) {
    for (const Text& sentence : sentences) warn_(sentence);
  }
}

void RunOutputs::refuseUnreplaceable(const std::vector<FileName>& written, const CallSite& site) {
  const Text current = folder();
  for (const FileName& name : written) {
    const ResolvedName resolved = resolveName(name, current);
    if (resolved.kind != ResolvedName::Kind::File) continue;
    FailureCode failure = FailureCode::PathFileAccessError;
    if (!files_.mayReplace(resolved.path, &failure)) {
      raiseFileFailure(failure, name.shown(), site);
    }
  }
}

void RunOutputs::refuseDevice(const FileName& name, const CallSite& site) {
  const ResolvedName resolved = resolveName(name, folder());
  if (resolved.kind == ResolvedName::Kind::File && files_.isDevice(resolved.path)) {
    raiseFileFailure(FailureCode::PathFileAccessError, name.shown(), site);
  }
}

bool RunOutputs::holdsOpened(const DiskFile& file) {
  if (!holding_) return false;
  outputsReplaceEarlier_ |= file.replacesEarlierFile();
  return true;
}

void RunOutputs::keepClosed(std::unique_ptr<DiskFile> file, Text shownName) {
  heldOutputs_.push_back({std::move(file), std::move(shownName)});
}

void RunOutputs::commitHeldOutputs(const CallSite& site) {
  if (heldOutputs_.empty()) return;
  std::vector<ReplacementPaths> paths;
  for (const HeldOutput& held : heldOutputs_) paths.push_back(held.file->replacementPaths());
  // One output needs no note: its rename is the commit.
  std::unique_ptr<CommitNote> note;
  if (heldOutputs_.size() > 1) note = files_.noteCommit(paths);
  std::vector<HeldOutput> held = std::move(heldOutputs_);
  heldOutputs_.clear();
  for (HeldOutput& output : held) {
    FailureCode failure = FailureCode::PathFileAccessError;
    if (!output.file->putInPlace(&failure)) {
      if (note) note->keep();
      raiseFileFailure(failure, output.shownName, site);
    }
  }
  // Each folder's entries flushed once, after its last rename: the new
  // names last, and the note goes only then.
  std::vector<Text> flushed;
  for (HeldOutput& output : held) {
    const Text target = output.file->replacementPaths().target;
    const Text folder = folderOfPath(target);
    if (std::find(flushed.begin(), flushed.end(), folder) != flushed.end()) continue;
    flushed.push_back(folder);
    output.file->flushFolder();
  }
}

void RunOutputs::settleAtFailureEnd(const CallSite& site) {
  if (outputsReplaceEarlier_) {
    for (HeldOutput& held : heldOutputs_) held.file->abandon();
    heldOutputs_.clear();
    return;
  }
  commitHeldOutputs(site);
}

}  // namespace bbs
