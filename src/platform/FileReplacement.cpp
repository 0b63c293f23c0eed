#include "platform/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

namespace {

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside the target that no reader takes for it: hidden, with a
// random part of 16 hexadecimal digits and its own extension:
// ".servalo.txt.0123456789abcdef.tmp". A long target name is cut so that
// the whole stays within the 255 bytes a name may have.
constexpr size_t kRandomDigits = 16;
constexpr const char* kTemporaryExtension = ".tmp";
constexpr size_t kLongestName = 255;
constexpr size_t kLongestCopiedPart = kLongestName - (2 + kRandomDigits + 4);

std::string TemporaryHeadFor(const std::string& targetName) {
  size_t keep = std::min(targetName.size(), kLongestCopiedPart);
  // Never in the middle of a UTF-8 character.
  while (keep > 0 && keep < targetName.size() && (static_cast<unsigned char>(targetName[keep]) & 0xC0) == 0x80)
    --keep;
  std::string head = ".";
  head.append(targetName, 0, keep);
  return head + ".";
}

std::string TemporaryNameFor(const std::string& target) {
  std::random_device entropy;
  const unsigned long long random = (static_cast<unsigned long long>(entropy()) << 32) ^ entropy();
  char part[kRandomDigits + 1];
  std::snprintf(part, sizeof part, "%016llx", random);
  return ParentOf(target) + "/" + TemporaryHeadFor(NameOf(target)) + part + kTemporaryExtension;
}

bool IsTemporaryNameOf(const std::string& name, const std::string& targetName) {
  const std::string head = TemporaryHeadFor(targetName), tail = kTemporaryExtension;
  if (name.size() != head.size() + kRandomDigits + tail.size()) return false;
  if (name.compare(0, head.size(), head) != 0) return false;
  if (name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return false;
  return std::all_of(name.begin() + std::ptrdiff_t(head.size()), name.end() - std::ptrdiff_t(tail.size()),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

constexpr uint32_t kNewFileMode = 0666;  // less the umask, as any new file
constexpr uint32_t kOwnerBits = 0700, kGroupBits = 0070;

// A write is a matter of seconds; a temporary file that has stood this
// long belongs to one that was cut short, not to one still running.
constexpr int64_t kStaleAfterSeconds = 5 * 60;

void RemoveStaleTemporaries(IFileSystem& fs, const std::string& target) {
  const std::string folder = ParentOf(target), targetName = NameOf(target);
  for (const std::string& name : fs.FileNames(folder)) {
    if (!IsTemporaryNameOf(name, targetName)) continue;
    const std::string path = folder + "/" + name;
    int64_t age = 0;
    if (fs.SecondsSinceChange(path, age) && age >= kStaleAfterSeconds) fs.Delete(path);
  }
}

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;

// The path the destination's links finally lead to, and what stands there;
// false (errno set) when that cannot be told, or the links go round.
bool Resolve(IFileSystem& fs, const std::string& destination, std::string& target, IFileSystem::Kind& kind,
             bool& throughLink) {
  target = destination;
  throughLink = false;
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    if (!fs.KindOf(target, kind)) return false;
    if (kind != IFileSystem::Kind::Link) return true;
    std::string next;
    if (!fs.LinkTarget(target, next)) return false;
    if (next.empty()) {
      errno = ENOENT;
      return false;
    }
    target = next[0] == '/' ? next : ParentOf(target) + "/" + next;
    throughLink = true;
  }
  errno = ELOOP;
  return false;
}

bool RegularOrNothing(IFileSystem::Kind kind) {
  return kind == IFileSystem::Kind::Regular || kind == IFileSystem::Kind::None;
}

}  // namespace

std::unique_ptr<FileReplacement> FileReplacement::Open(const std::string& destination, Writer writer,
                                                       bool createFolder, ReplaceRefusal& refusal) {
  IFileSystem& fs = RuntimeFileSystem();
  refusal = ReplaceRefusal();
  const auto refuse = [&](ReplaceRefusal::Why why, int error = 0, std::string folder = {}) {
    refusal = ReplaceRefusal{why, std::move(folder), error};
    return nullptr;
  };
  std::string target;
  IFileSystem::Kind kind;
  bool throughLink = false;
  if (!Resolve(fs, destination, target, kind, throughLink)) return refuse(ReplaceRefusal::Why::System, errno);
  if (!RegularOrNothing(kind)) return refuse(ReplaceRefusal::Why::NotRegular);
  const std::string folder = ParentOf(target);
  if (!fs.Exists(folder)) {
    // A link's target is where its owner put it; its folder is theirs to make.
    if (!createFolder || throughLink) return refuse(ReplaceRefusal::Why::NoFolder, 0, folder);
    if (!fs.CreateFolders(folder)) return refuse(ReplaceRefusal::Why::System, errno);
  }
  RemoveStaleTemporaries(fs, target);
  const std::string temporary = TemporaryNameFor(target);
  IFileSystem::Access earlier;
  const bool replacing = kind == IFileSystem::Kind::Regular && fs.AccessOf(target, earlier);
  // The new file is born with no more than the owner's share of the earlier
  // one's bits, so that no one else can open it before it has the earlier
  // file's group and mode.
  const IFileSystem::Handle file = fs.CreateNew(temporary, replacing ? earlier.mode & kOwnerBits : kNewFileMode);
  if (file == IFileSystem::kNoHandle) {
    const int error = errno;
    // A folder closed to the user, around a file open to them: the file
    // itself is written, as the user could with any editor.
    if (error == EACCES && kind == IFileSystem::Kind::Regular) {
      const IFileSystem::Handle own = fs.OpenExisting(target);
      if (own == IFileSystem::kNoHandle) return refuse(ReplaceRefusal::Why::System, errno);
      return std::unique_ptr<FileReplacement>(new FileReplacement(target, target, own, writer, true));
    }
    return refuse(ReplaceRefusal::Why::System, error);
  }
  if (replacing) {
    // The group goes first: a change of group clears the set-id bits. A
    // group the process may not give leaves the new file in the process's
    // own group, whose members the earlier file's group bits were never
    // meant for. Should the mode not take (a file system without modes),
    // the file keeps the owner's bits it was born with.
    uint32_t mode = earlier.mode;
    if (!fs.SetGroup(file, earlier.group)) mode &= ~kGroupBits;
    fs.SetMode(file, mode);
  }
  return std::unique_ptr<FileReplacement>(new FileReplacement(target, temporary, file, writer, false));
}

FileReplacement::FileReplacement(std::string target, std::string writePath, IFileSystem::Handle file, Writer writer,
                                 bool inPlace)
    : target_(std::move(target)), writePath_(std::move(writePath)), file_(file), writer_(writer), inPlace_(inPlace) {}

FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::Write(const char* data, size_t size) {
  if (done_ || !RuntimeFileSystem().Write(file_, data, size)) return false;
  written_ += size;
  return true;
}

bool FileReplacement::Commit(const std::function<bool()>& whole) {
  if (done_) return false;
  IFileSystem& fs = RuntimeFileSystem();
  // In place, the stream wrote over the earlier bytes; what stood beyond
  // its end goes now. A writer by name cut the file when it opened it.
  if (inPlace_ && writer_ == Writer::Stream && !fs.Truncate(file_, written_)) {
    Discard();
    return false;
  }
  if (!fs.Sync(file_) || (whole && !whole())) {
    Discard();
    return false;
  }
  const bool closed = fs.CloseHandle(file_);
  file_ = IFileSystem::kNoHandle;
  if (!closed) {
    Discard();
    return false;
  }
  if (inPlace_) {
    done_ = true;
    return true;
  }
  // Something else may have been put at the target meanwhile.
  IFileSystem::Kind kind;
  if (!fs.KindOf(target_, kind) || !RegularOrNothing(kind) || !fs.Rename(writePath_, target_)) {
    Discard();
    return false;
  }
  done_ = true;
  // The new file is in place; a folder that cannot be synced only leaves
  // the rename to the system's next flush, and nothing can be undone here.
  fs.SyncFolder(ParentOf(target_));
  return true;
}

void FileReplacement::Discard() {
  if (done_) return;
  IFileSystem& fs = RuntimeFileSystem();
  if (file_ != IFileSystem::kNoHandle) fs.CloseHandle(file_);
  file_ = IFileSystem::kNoHandle;
  if (!inPlace_) fs.Delete(writePath_);
  done_ = true;
}
