/*
 * Implements the file-system service with POSIX calls on the real disk, lets a test install
 * another, and builds folder items and text streams on it. Items and streams reach the disk only
 * through RuntimeFileSystem(), which returns the installed service or else one static desktop
 * instance. Reading loads up to one byte past the limit into memory once, and the input stream
 * walks that buffer line by line. Writing hands each line to a FileReplacement opened in Stream
 * mode; the output stream's Close commits it, or discards it after any failed write.
 */
#include "platform/Files.h"

#include "platform/FileReplacement.h"

#include "platform/Text.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- The desktop's file system: POSIX calls on the real disk.

class DesktopFileSystem : public IFileSystem {
 public:
  std::string PreferencesPath() override {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFile::encodeName(path).toStdString();
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  bool Delete(const std::string& path) override {
    struct stat st;
    // lstat, so a link is removed itself and not what it leads to; rmdir fails unless the folder
    // is empty.
    if (::lstat(path.c_str(), &st) != 0) return false;
    return (S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) == 0;
  }

  bool ReadStart(const std::string& path, size_t maxBytes, std::string& bytes) override {
    bytes.clear();
    // Not blocking: a pipe put in the file's place must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    // fstat on the open descriptor checks the very file that was opened, not whatever the path
    // names a moment later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return false;
    }
    bool ok = true;
    char buffer[16384];
    // Reading stops at maxBytes even when the file goes on; any error but EINTR clears bytes, so
    // no partial content is returned.
    while (bytes.size() < maxBytes) {
      const size_t want = std::min(sizeof buffer, maxBytes - bytes.size());
      const ssize_t got = ::read(fd, buffer, want);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) { ok = false; break; }
      if (got == 0) break;
      bytes.append(buffer, size_t(got));
    }
    ::close(fd);
    if (!ok) bytes.clear();
    return ok;
  }

  bool KindOf(const std::string& path, Kind& kind) override {
    struct stat st;
    // A missing item counts as success with Kind::None; any other lstat failure reports false with
    // lstat's errno.
    if (::lstat(path.c_str(), &st) != 0) {
      kind = Kind::None;
      return errno == ENOENT;
    }
    kind = S_ISREG(st.st_mode)   ? Kind::Regular
           : S_ISLNK(st.st_mode) ? Kind::Link
           : S_ISDIR(st.st_mode) ? Kind::Folder
                                 : Kind::Other;
    return true;
  }

  bool LinkTarget(const std::string& path, std::string& target) override {
    std::string buffer(256, '\0');
    for (;;) {
      // readlink adds no terminating NUL; a result that fills the buffer may be cut, so a 300-byte
      // target fills 256 bytes, the buffer grows to 512, and the second read returns 300.
      const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
      if (got < 0) return false;
      if (size_t(got) < buffer.size()) {
        target.assign(buffer.data(), size_t(got));
        return true;
      }
      buffer.resize(buffer.size() * 2);  // it may have been cut: read it again with room
    }
  }

  bool CreateFolders(const std::string& path) override {
    if (path.empty()) return false;
    // The search starts at 1 so that an absolute path's leading slash is no empty part: "/a/b"
    // makes "/a", then the whole "/a/b" once at is npos.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
      const std::string part = path.substr(0, at);
      // A new preferences folder is private to its user.
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
      if (at == std::string::npos) break;
    }
    struct stat st;
    // EEXIST also comes from a file of that name, so the whole path is checked to be a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool AccessOf(const std::string& path, Access& access) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    // The mask keeps the permission bits with set-user-id, set-group-id and sticky, dropping the
    // file-type bits.
    access.mode = uint32_t(st.st_mode) & 07777;
    access.group = uint32_t(st.st_gid);
    return true;
  }

  Handle CreateNew(const std::string& path, uint32_t mode) override {
    // O_EXCL makes the open fail when anything, a link included, already stands at the path.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode & 07777));
    return fd < 0 ? kNoHandle : fd;
  }

  Handle OpenExisting(const std::string& path) override {
    // Not blocking: a pipe put there meanwhile must not hang the write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return kNoHandle;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      errno = EINVAL;
      return kNoHandle;
    }
    return fd;
  }

  bool SetGroup(Handle file, uint32_t group) override {
    // An owner of -1 leaves the owner unchanged.
    return ::fchown(file, static_cast<uid_t>(-1), static_cast<gid_t>(group)) == 0;
  }

  bool SetMode(Handle file, uint32_t mode) override {
    return ::fchmod(file, static_cast<mode_t>(mode & 07777)) == 0;
  }

  bool Write(Handle file, const char* data, size_t size) override {
    while (size > 0) {
      const ssize_t put = ::write(file, data, size);
      if (put < 0 && errno == EINTR) continue;
      // A write that puts nothing counts as a failure, so the loop cannot spin.
      if (put <= 0) return false;
      data += put;
      size -= size_t(put);
    }
    return true;
  }

  bool Truncate(Handle file, uint64_t size) override {
    return ::ftruncate(file, static_cast<off_t>(size)) == 0;
  }

  bool Sync(Handle file) override {
#ifdef F_FULLFSYNC
    // macOS: fsync alone leaves the data in the drive's cache.
    if (::fcntl(file, F_FULLFSYNC) == 0) return true;
#endif
    return ::fsync(file) == 0;
  }

  bool CloseHandle(Handle file) override {
    // On Linux the descriptor is gone even when close reports EINTR.
    return ::close(file) == 0 || errno == EINTR;
  }

  bool Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  bool SyncFolder(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
  }

  std::vector<std::string> FileNames(const std::string& folder) override {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      struct stat st;
      // fstatat works relative to the open folder without following links; "." and ".." are
      // folders and so are left out.
      if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        names.push_back(name);
    }
    ::closedir(dir);
    return names;
  }

  bool SecondsSinceChange(const std::string& path, int64_t& seconds) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    // The file's modification time against the current clock; a time ahead of the clock gives a
    // negative value.
    seconds = int64_t(::time(nullptr)) - int64_t(st.st_mtime);
    return true;
  }
};

// Null until a test installs a service, which is not owned here and must outlive its use.
IFileSystem* installed = nullptr;

}  // namespace

IFileSystem& RuntimeDesktopFileSystem() {
  // A function-local static, built on first use and shared by every caller.
  static DesktopFileSystem desktop;
  return desktop;
}

IFileSystem& RuntimeFileSystem() { return installed ? *installed : RuntimeDesktopFileSystem(); }

void RuntimeSetFileSystem(IFileSystem* service) { installed = service; }

// ---- Items

FolderItem::FolderItem(std::string path) : path_(std::move(path)) {}

std::unique_ptr<FolderItem> FolderItem::Child(const std::string& name) const {
  // A NUL would cut the path short when it is handed to the system as a C string.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return nullptr;
  // No second slash is added: "/" with "x" gives "/x", not "//x".
  const bool endsInSlash = !path_.empty() && path_.back() == '/';
  return std::make_unique<FolderItem>(path_ + (endsInSlash ? "" : "/") + name);
}

bool FolderItem::Exists() const { return RuntimeFileSystem().Exists(path_); }

bool FolderItem::Delete() const { return RuntimeFileSystem().Delete(path_); }

std::unique_ptr<TextInputStream> FolderItem::OpenAsTextFile() const {
  std::string bytes;
  if (!RuntimeFileSystem().ReadStart(path_, TextInputStream::kMostBytes + 1, bytes)) return nullptr;
  // With a limit of 1,048,576, reading 1,048,577 bytes shows the file is longer; the cut then
  // backs up to just after the last CR or LF, and a buffer with no line end reads as empty.
  if (bytes.size() > TextInputStream::kMostBytes) {
    // Cut at the limit: the line that runs past it is not read, so that no
    // value is taken from half a line.
    bytes.resize(TextInputStream::kMostBytes);
    const size_t lastEnd = bytes.find_last_of("\r\n");
    bytes.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
  }
  // A buffer of fewer than three bytes compares unequal, so nothing is erased.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  return std::unique_ptr<TextInputStream>(new TextInputStream(std::move(bytes)));
}

std::unique_ptr<TextOutputStream> FolderItem::CreateTextFile() const {
  ReplaceRefusal refusal;  // the settings say nothing of why
  std::unique_ptr<FileReplacement> file =
      FileReplacement::Open(path_, FileReplacement::Writer::Stream, /*createFolder=*/true, refusal);
  if (!file) return nullptr;
  return std::unique_ptr<TextOutputStream>(new TextOutputStream(std::move(file)));
}

// ---- Reading

TextInputStream::TextInputStream(std::string bytes) : bytes_(std::move(bytes)) {}

bool TextInputStream::EndOfFile() const { return closed_ || at_ >= bytes_.size(); }

std::string TextInputStream::ReadLine() {
  if (EndOfFile()) return {};
  const size_t end = bytes_.find_first_of("\r\n", at_);
  const size_t stop = end == std::string::npos ? bytes_.size() : end;
  // The line is passed through ValidUtf8 before it is returned.
  std::string line = ValidUtf8(bytes_.substr(at_, stop - at_));
  at_ = stop;
  // For "a\r\nb" the first line is "a" and at_ moves from 1 past both delimiter bytes to 3; a line
  // at the buffer's end has no delimiter to skip.
  if (at_ < bytes_.size()) {
    // "\r\n" is one delimiter.
    if (bytes_[at_] == '\r' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '\n') ++at_;
    ++at_;
  }
  return line;
}

void TextInputStream::Close() {
  closed_ = true;
  // Swapping with an empty string frees the buffer, which clear alone need not do.
  std::string().swap(bytes_);
  at_ = 0;
}

// ---- Writing

TextOutputStream::TextOutputStream(std::unique_ptr<FileReplacement> file) : file_(std::move(file)) {}

TextOutputStream::~TextOutputStream() = default;  // the file, uncommitted, discards itself

void TextOutputStream::WriteLine(const std::string& text) {
  // After a failed write later lines are dropped; Close then discards the file.
  if (done_ || failed_) return;
  const std::string line = text + kDelimiter;
  if (!file_->Write(line.data(), line.size())) failed_ = true;
}

bool TextOutputStream::Close() {
  // A second Close returns false and leaves the file alone.
  if (done_) return false;
  done_ = true;
  if (failed_) {
    file_->Discard();
    return false;
  }
  return file_->Commit();
}

// ---- Special folders

std::unique_ptr<FolderItem> SpecialFolderObject::Preferences() const {
  const std::string path = RuntimeFileSystem().PreferencesPath();
  // An empty path from the service means the platform gives no such folder.
  if (path.empty()) return nullptr;
  return std::make_unique<FolderItem>(path);
}
