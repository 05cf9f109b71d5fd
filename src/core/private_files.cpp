/*
 * Keeps folders and files to the current user, with POSIX calls on Unix and plain Qt elsewhere. A
 * folder is made and closed to others first; files are then written into it through a temporary
 * name, and existing ones can be tightened or measured. On Unix the ownership tests compare with
 * the effective user, on an opened descriptor or on lstat results.
 */
#include "core/private_files.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// write() may take fewer bytes than asked, so the loop goes on from where it stopped: if 4,096 of
// 10,000 are taken, the next call offers the remaining 5,904. An interrupted call is repeated, and
// a zero result fails rather than looping for good.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}
#endif

} // namespace

void ensurePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw PlatformFailure("unsafe_folder", "The folder cannot be made");
#ifdef Q_OS_UNIX
    const QByteArray path = nativePath(folder);
    // Opened without following a link, so the checks and the mode change apply to what we use.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw PlatformFailure("unsafe_folder", "The folder is a link or not a folder");
    struct stat info = {};
    const bool mine = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    // The mode is changed only once ownership is proved. A folder at 0750 has group bits set and
    // becomes 0700; one without group or other bits is left alone.
    const bool closed = mine && ((info.st_mode & 0077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    if (!mine || !closed)
        throw PlatformFailure("unsafe_folder", "The folder belongs to someone else");
#endif
}

void writePrivateFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString target = QDir(folder).filePath(name);
#ifdef Q_OS_UNIX
    // Only a name collision leads to another attempt; other failures end the loop.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The temporary file sits in the target's folder, so the rename stays on one file system
        // and replaces the target in one step.
        const QString temporary = QDir(folder).filePath(QStringLiteral(".%1.%2.part")
                .arg(name)
                .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
        const QByteArray path = nativePath(temporary);
        const int fd = ::open(
            path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        // The bytes are flushed to disk before the rename, so the target name is not given to a
        // file whose content is still unwritten.
        const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        if (written && closed && ::rename(path.constData(), nativePath(target).constData()) == 0)
            return;
        ::unlink(path.constData());
        break;
    }
    throw PlatformFailure("write_failed", "The file cannot be written");
#else
    // QSaveFile leaves the old file in place until commit() succeeds.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw PlatformFailure("write_failed", "The file cannot be written");
#endif
}

void keepFilePrivate(const QString& folder, const QString& name)
{
#ifdef Q_OS_UNIX
    const QByteArray path = nativePath(QDir(folder).filePath(name));
    // O_NONBLOCK keeps the open from hanging on a named pipe, which the regular-file test then
    // passes over. A file that cannot be opened is left as it is, without an error.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 0777) != 0600)
        ::fchmod(fd, 0600);
    ::close(fd);
#endif
}

std::optional<qint64> privateFileSize(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
#ifdef Q_OS_UNIX
    struct stat info = {};
    // lstat describes a link itself, so a link is not a regular file and gives none, as does a
    // missing file.
    if (::lstat(nativePath(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_uid != ::geteuid())
        return std::nullopt;
    return qint64(info.st_size);
#else
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return std::nullopt;
    return info.size();
#endif
}
