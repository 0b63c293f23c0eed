// The one way a file is written anew: the settings file and a printed PDF.
//
// The destination is resolved first: symbolic links are followed one by
// one (a relative target counts from the link's own folder), so that a
// link stays a link and one that leads to no file yet gets its target
// created. What stands at the end must be a regular file or nothing; a
// device, a pipe, a socket or a folder is never written nor replaced.
//
// The bytes go to a new file beside the target, born with no more than the
// owner's share of the earlier file's mode, then given its group and its
// mode before anything is written. Commit puts the file on the disk, checks
// once more that a regular file or nothing stands at the target, renames
// the new file over it and syncs the folder. Until then the earlier file
// stays exactly as it was, and a failure at any step leaves it so. A write
// killed before the rename leaves its new file behind; the next replacement
// of the same target removes those that have stood for some minutes (a
// fresh one may be a running copy's write in progress).
//
// Where no file may be made beside the target (an existing file that the
// user may write, in a folder that the user may not), the target itself is
// written in place. It is still only ever a regular file, opened without
// being cut, and synced; but a failure part way then leaves it broken:
// InPlace() tells the caller so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Files.h"

// Why a destination cannot be written.
struct ReplaceRefusal {
  enum class Why { None, NotRegular, NoFolder, System };
  Why why = Why::None;
  std::string folder;  // NoFolder: the folder that is missing
  int error = 0;       // System: the system's reason (an errno value)
};

class FileReplacement {
 public:
  // Who writes the bytes: this object through Write, or a writer that opens
  // WritePath() by name and writes on its own.
  enum class Writer { Stream, ByName };

  // Prepares the file for destination; null, with the reason, when it
  // cannot be written. createFolder: a missing folder of the destination's
  // own path is created (never the folder of a link's target).
  static std::unique_ptr<FileReplacement> Open(const std::string& destination, Writer writer, bool createFolder,
                                               ReplaceRefusal& refusal);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where the bytes go: the new file, or the target itself when in place.
  const std::string& WritePath() const { return writePath_; }
  bool InPlace() const { return inPlace_; }
  bool Write(const char* data, size_t size);
  // Completes the file: on the disk, then whole (when a check is given,
  // it reads WritePath()), then in the target's place. False when any step
  // failed: the new file is then gone and the earlier one as it was, unless
  // written in place.
  bool Commit(const std::function<bool()>& whole = {});
  // Gives up: the new file is removed (one written in place stays as it is).
  void Discard();

 private:
  FileReplacement(std::string target, std::string writePath, IFileSystem::Handle file, Writer writer, bool inPlace);

  std::string target_, writePath_;
  IFileSystem::Handle file_;
  Writer writer_;
  bool inPlace_;
  uint64_t written_ = 0;
  bool done_ = false;
};
