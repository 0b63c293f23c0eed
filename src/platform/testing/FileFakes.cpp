/*
 * Implements the two file-system test doubles. FaultyFileSystem sends each writing step to the
 * desktop's file system after Enter records it, runs the hook and decides from per-step call
 * counts whether it fails with EIO. MemoryFileSystem keeps files, folders and open handles in
 * maps. Each handle maps to a path rather than to a file, so a rename carries open handles along
 * and a deletion leaves them pointing at nothing. Every change to a file runs afterChange.
 */
#include "platform/testing/FileFakes.h"

#include <algorithm>
#include <cerrno>

// Gives each step's enumerator name, and "?" for a value outside the enumeration.
const char* FileStepName(FileStep step) {
  switch (step) {
    case FileStep::CreateFolders: return "CreateFolders";
    case FileStep::Create: return "Create";
    case FileStep::Open: return "Open";
    case FileStep::Group: return "Group";
    case FileStep::Mode: return "Mode";
    case FileStep::Write: return "Write";
    case FileStep::Truncate: return "Truncate";
    case FileStep::Sync: return "Sync";
    case FileStep::Close: return "Close";
    case FileStep::Rename: return "Rename";
    case FileStep::SyncFolder: return "SyncFolder";
  }
  return "?";
}

// The step is recorded, the hook runs and the count rises before the failure check, even for a
// step that then fails. Counts are per step, so FailAt(Write, 3) lets the first two Writes through
// and fails the third and every later one.
bool FaultyFileSystem::Enter(FileStep step) {
  steps.push_back(step);
  if (beforeStep) beforeStep(step);
  const int call = ++calls_[step];
  if (!failing_ || step != failStep_ || call < failFrom_) return false;
  errno = EIO;
  return true;
}

bool FaultyFileSystem::CreateFolders(const std::string& path) {
  if (Enter(FileStep::CreateFolders)) return false;
  return desktop().CreateFolders(path);
}

IFileSystem::Handle FaultyFileSystem::CreateNew(const std::string& path, uint32_t mode) {
  if (Enter(FileStep::Create)) return kNoHandle;
  return desktop().CreateNew(path, mode);
}

IFileSystem::Handle FaultyFileSystem::OpenExisting(const std::string& path) {
  if (Enter(FileStep::Open)) return kNoHandle;
  return desktop().OpenExisting(path);
}

bool FaultyFileSystem::Truncate(Handle file, uint64_t size) {
  if (Enter(FileStep::Truncate)) return false;
  return desktop().Truncate(file, size);
}

bool FaultyFileSystem::SetGroup(Handle file, uint32_t group) {
  if (Enter(FileStep::Group)) return false;
  return desktop().SetGroup(file, group);
}

bool FaultyFileSystem::SetMode(Handle file, uint32_t mode) {
  if (Enter(FileStep::Mode)) return false;
  return desktop().SetMode(file, mode);
}

bool FaultyFileSystem::Write(Handle file, const char* data, size_t size) {
  // A failing write still hands half the bytes, rounded down, to the desktop: with size 5, 2 bytes
  // land before false is returned.
  if (Enter(FileStep::Write)) {
    desktop().Write(file, data, size / 2);
    return false;
  }
  return desktop().Write(file, data, size);
}

bool FaultyFileSystem::Sync(Handle file) {
  if (Enter(FileStep::Sync)) return false;
  return desktop().Sync(file);
}

bool FaultyFileSystem::CloseHandle(Handle file) {
  // The descriptor is released even when the close is made to fail, as a
  // real late write error does.
  const bool fail = Enter(FileStep::Close);
  const bool closed = desktop().CloseHandle(file);
  return closed && !fail;
}

bool FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  if (Enter(FileStep::Rename)) return false;
  return desktop().Rename(from, to);
}

bool FaultyFileSystem::SyncFolder(const std::string& path) {
  if (Enter(FileStep::SyncFolder)) return false;
  return desktop().SyncFolder(path);
}

namespace {

// The folder part of a path: "/a/b" gives "/a", "/a" gives "/", and "a" with no slash gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool MemoryFileSystem::ReadStart(const std::string& path, size_t maxBytes, std::string& bytes) {
  const auto it = files.find(path);
  if (it == files.end()) return false;
  bytes = it->second.bytes.substr(0, maxBytes);
  return true;
}

// A folder goes only when no file path starts with it plus a slash; subfolders alone do not stop
// it. Removing a folder runs no afterChange, which covers files only.
bool MemoryFileSystem::Delete(const std::string& path) {
  if (folders.count(path)) {
    const std::string inside = path + "/";
    for (const auto& [name, file] : files)
      if (name.compare(0, inside.size(), inside) == 0) return false;
    folders.erase(path);
    return true;
  }
  if (!files.erase(path)) return false;
  Changed();
  return true;
}

bool MemoryFileSystem::AccessOf(const std::string& path, Access& access) {
  const auto it = files.find(path);
  if (it == files.end()) return false;
  access = {it->second.mode, it->second.group};
  return true;
}

bool MemoryFileSystem::CreateFolders(const std::string& path) {
  // Walks up from path to the root, adding each level. It fails when some level is already a file,
  // though the folders below it have been added by then.
  for (std::string at = path; !at.empty() && at != "/" && at != "."; at = FolderOf(at)) {
    if (files.count(at)) return false;
    folders.insert(at);
  }
  return true;
}

IFileSystem::Handle MemoryFileSystem::CreateNew(const std::string& path, uint32_t mode) {
  // errno tells a missing parent folder (ENOENT) from a name already taken by a file or folder
  // (EEXIST).
  if (files.count(path) || folders.count(path) || !folders.count(FolderOf(path))) {
    errno = folders.count(FolderOf(path)) ? EEXIST : ENOENT;
    return kNoHandle;
  }
  // Only permission bits are kept, less those in umask: 0666 with umask 022 gives 0644. Handles
  // count up from 3 and are never reused.
  files[path] = File({}, mode & 07777 & ~umask, group);
  const Handle handle = next_++;
  open_[handle] = path;
  Changed();
  return handle;
}

IFileSystem::Handle MemoryFileSystem::OpenExisting(const std::string& path) {
  // Opening runs no afterChange: nothing has changed.
  if (!files.count(path)) return kNoHandle;
  const Handle handle = next_++;
  open_[handle] = path;
  return handle;
}

bool MemoryFileSystem::KindOf(const std::string& path, Kind& kind) {
  // Always succeeds; a path that is neither a file nor a folder gets Kind::None.
  kind = files.count(path) ? Kind::Regular : folders.count(path) ? Kind::Folder : Kind::None;
  return true;
}

bool MemoryFileSystem::Truncate(Handle file, uint64_t size) {
  File* f = OpenFile(file);
  if (!f) return false;
  // Only shrinks: a size beyond the file's length leaves it as it is.
  f->bytes.resize(std::min<size_t>(f->bytes.size(), size_t(size)));
  Changed();
  return true;
}

MemoryFileSystem::File* MemoryFileSystem::OpenFile(Handle file) {
  const auto handle = open_.find(file);
  if (handle == open_.end()) return nullptr;
  // A handle whose file has been deleted since it was opened finds no file, so every later call on
  // it fails.
  const auto it = files.find(handle->second);
  return it == files.end() ? nullptr : &it->second;
}

bool MemoryFileSystem::SetGroup(Handle file, uint32_t newGroup) {
  File* f = OpenFile(file);
  // The new group must be one the process belongs to, in memberOf.
  if (!f || !memberOf.count(newGroup)) return false;
  f->group = newGroup;
  Changed();
  return true;
}

bool MemoryFileSystem::SetMode(Handle file, uint32_t mode) {
  File* f = OpenFile(file);
  if (!f) return false;
  f->mode = mode & 07777;
  Changed();
  return true;
}

bool MemoryFileSystem::Write(Handle file, const char* data, size_t size) {
  File* f = OpenFile(file);
  if (!f) return false;
  f->bytes.append(data, size);
  Changed();
  return true;
}

bool MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  const auto it = files.find(from);
  // Fails when the target is a folder or its parent folder is missing. A file already at the
  // target is replaced.
  if (it == files.end() || folders.count(to) || !folders.count(FolderOf(to))) return false;
  File moved = std::move(it->second);
  files.erase(it);
  files[to] = std::move(moved);
  // Open handles follow the file to its new path.
  for (auto& [handle, path] : open_)
    if (path == from) path = to;
  Changed();
  return true;
}

std::vector<std::string> MemoryFileSystem::FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& [path, file] : files)
    if (FolderOf(path) == folder) names.push_back(path.substr(folder == "/" ? 1 : folder.size() + 1));
  return names;
}

bool MemoryFileSystem::SecondsSinceChange(const std::string& path, int64_t& seconds) {
  if (!files.count(path)) return false;
  seconds = 0;  // every file here is fresh
  return true;
}
