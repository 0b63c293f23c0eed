// What may stand where a file is to be written anew (the settings file, a
// printed PDF), each built in a private folder, with what a write there must
// do: write a regular file or nothing, follow links and leave them links,
// and refuse anything else, leaving it exactly as it was.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cstring>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace destination {

// An unprivileged user for the closed folder.
constexpr uid_t kNobody = 65534;

struct Case {
  QString dir;         // the fixture's folder
  QString path;        // where the program is told to write
  QString writtenAt;   // the regular file that must hold what was written; empty: refused
  QString refusal;     // why a print is refused, after the quoted path
  bool ownFolderMissing = false;  // settings create it, a print is refused
  bool inPlace = false;           // the very file is written, not replaced
  bool asNobody = false;          // the write runs as kNobody
  uint mode = 0;                  // the file's mode afterwards; 0: any
  struct stat before{};           // the path itself, links not followed
  bool existed = false;
};

inline QByteArray Native(const QString& path) { return QFile::encodeName(path); }

inline bool Lstat(const QString& path, struct stat& st) { return ::lstat(Native(path).constData(), &st) == 0; }

inline QStringList Rows() {
  return {"regular file", "link",  "dangling link", "dangling link, folder missing", "folder missing",
          "device",       "link to a device", "FIFO", "socket", "folder", "link loop", "250-letter name",
          "closed folder"};
}

// The rows as a test's data: a column "row" of their names.
inline void AddRows() {
  QTest::addColumn<QString>("row");
  for (const QString& row : Rows()) QTest::newRow(qPrintable(row)) << row;
}

// Builds the row's fixture in dir (an empty folder) into c; why the row
// must be skipped where the system does not permit it, else empty.
inline QString Make(const QString& row, const QString& dir, Case& c) {
  c.dir = dir;
  c.path = dir + "/dest";
  const QByteArray path = Native(c.path);
  const auto write = [](const QString& file, uint mode) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write("before\n") != 7) qFatal("cannot write %s", qPrintable(file));
    f.close();
    ::chmod(Native(file).constData(), mode_t(mode));
  };
  const QString notRegular = "it is not a regular file";
  if (row == "regular file") {
    write(c.path, 0640);
    c.writtenAt = c.path;
    c.mode = 0640;
  } else if (row == "link") {
    QDir(dir).mkdir("dotfiles");
    write(dir + "/dotfiles/dest", 0640);
    ::symlink("dotfiles/dest", path.constData());
    c.writtenAt = dir + "/dotfiles/dest";
    c.mode = 0640;
  } else if (row == "dangling link") {
    QDir(dir).mkdir("dotfiles");
    ::symlink("dotfiles/dest", path.constData());
    c.writtenAt = dir + "/dotfiles/dest";
  } else if (row == "dangling link, folder missing") {
    ::symlink("dotfiles/dest", path.constData());
    c.refusal = "the folder \"" + dir + "/dotfiles\" does not exist";
  } else if (row == "folder missing") {
    c.path = dir + "/new/account/dest";
    c.writtenAt = c.path;
    c.ownFolderMissing = true;
    c.refusal = "the folder \"" + dir + "/new/account\" does not exist";
  } else if (row == "device" || row == "link to a device") {
    const QString device = row == "device" ? c.path : dir + "/null";
    if (::mknod(Native(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
      return "no device can be made here (mknod is not permitted)";
    if (device != c.path) ::symlink("null", path.constData());
    c.refusal = notRegular;
  } else if (row == "FIFO") {
    ::mkfifo(path.constData(), 0600);
    c.refusal = notRegular;
  } else if (row == "socket") {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) return "the folder's path is too long for a socket";
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    if (!bound) return "no socket can be made here";
    c.refusal = notRegular;
  } else if (row == "folder") {
    QDir(dir).mkdir("dest");
    c.refusal = notRegular;
  } else if (row == "link loop") {
    ::symlink("other", path.constData());
    ::symlink("dest", Native(dir + "/other").constData());
    c.refusal = "Too many levels of symbolic links";
  } else if (row == "250-letter name") {
    c.path = dir + "/" + QString(250, 'n');
    c.writtenAt = c.path;
  } else if (row == "closed folder") {
    // A file the user may write, in a folder of root's the user may not.
    if (::geteuid() != 0) return "the closed folder is built as root";
    ::chmod(Native(dir).constData(), 0755);
    QDir(dir).mkdir("closed");
    c.path = dir + "/closed/dest";
    write(c.path, 0644);
    if (::chown(Native(c.path).constData(), kNobody, kNobody) != 0) return "the file cannot be given away";
    c.writtenAt = c.path;
    c.inPlace = true;
    c.asNobody = true;
    c.mode = 0644;
  } else {
    qFatal("no such row: %s", qPrintable(row));
  }
  c.existed = Lstat(c.path, c.before);
  return {};
}

// Runs the write as the row's user; false when the process cannot act as
// that user.
inline bool RunAs(const Case& c, const std::function<void()>& write) {
  if (c.asNobody && ::seteuid(kNobody) != 0) return false;
  write();
  if (c.asNobody && ::seteuid(0) != 0) qFatal("cannot become root again");
  return true;
}

// Empty when what stands at the path afterwards is right; else what is wrong.
// written: whether the caller wrote the file.
inline QString CheckAfter(const Case& c, bool written) {
  struct stat after{};
  const bool exists = Lstat(c.path, after);
  if (!written) {
    if (exists != c.existed) return "the path appeared or went";
    if (exists && (after.st_ino != c.before.st_ino || after.st_mode != c.before.st_mode ||
                   after.st_rdev != c.before.st_rdev || after.st_size != c.before.st_size))
      return "what stands there changed";
    if (c.ownFolderMissing && QFileInfo::exists(QFileInfo(c.path).path())) return "the folder was created";
  } else {
    if (!exists) return "nothing stands there";
    if (S_ISLNK(c.before.st_mode) && !S_ISLNK(after.st_mode)) return "the link is gone";
    if (S_ISLNK(c.before.st_mode) && QFile::symLinkTarget(c.path) != QFileInfo(c.writtenAt).absoluteFilePath())
      return "the link leads elsewhere";
    struct stat file{};
    if (!Lstat(c.writtenAt, file) || !S_ISREG(file.st_mode)) return "no regular file was written";
    if (c.inPlace && file.st_ino != c.before.st_ino) return "the file was replaced, not written in place";
    if (c.inPlace && file.st_uid != kNobody) return "the file changed hands";
    if (c.mode && (file.st_mode & 07777) != c.mode) return "the mode is now " + QString::number(file.st_mode & 07777, 8);
  }
  // No temporary file is left anywhere in the fixture.
  for (QDirIterator it(c.dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
       it.hasNext();)
    if (it.next().endsWith(".tmp")) return "left behind: " + it.filePath();
  return {};
}

}  // namespace destination
