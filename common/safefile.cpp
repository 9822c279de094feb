#include "safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {

namespace {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder's own entry on disk, so that the rename survives a crash as well as the content.
void syncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // not every file system syncs folders; the content itself is already on disk
    ::close(fd);
}

} // namespace

SafeFile::SafeFile(const QString &fileName) : target_(fileName) {
    const QFileInfo info(fileName);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target_ = info.canonicalFilePath();
}

SafeFile::~SafeFile() {
    cancel();
}

bool SafeFile::fail(int error) {
    if (!failed_)
        error_ = systemText(error);
    failed_ = true;
    return false;
}

bool SafeFile::open() {
    cancel();
    failed_ = false;
    error_.clear();
    const QFileInfo info(target_);
    if (info.isDir())
        return fail(EISDIR);
    // The rename would replace a read-only file as if it were writable.
    if (info.exists() && !info.isWritable())
        return fail(EACCES);
    struct stat old {};
    const bool replacing = ::stat(QFile::encodeName(target_).constData(), &old) == 0;

    const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = stem + QString::number(QRandomGenerator::global()->generate(), 36);
        // 0666 less the process's umask: the mode a new file gets anyway.
        fd_ = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = name;
            break;
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    if (fd_ < 0)
        return fail(EEXIST);
    // The new file keeps the permissions of the one it replaces.
    if (replacing && ::fchmod(fd_, old.st_mode & 07777) != 0)
        return fail(errno);
    return true;
}

bool SafeFile::write(const char *data, qint64 size) {
    if (failed_)
        return false;
    if (fd_ < 0)
        return fail(EBADF);
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += n;
        size -= n;
    }
    return true;
}

bool SafeFile::commit() {
    if (!failed_ && fd_ < 0)
        fail(EBADF);
    // A full disk may show itself only when the written pages go out: at the sync or the close.
    if (!failed_ && ::fsync(fd_) != 0)
        fail(errno);
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && !failed_)
            fail(errno);
        fd_ = -1;
    }
    if (!failed_ && !replace(temporary_, target_, &error_))
        failed_ = true;
    if (failed_) {
        cancel();
        return false;
    }
    temporary_.clear();
    return true;
}

void SafeFile::cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(QFile::encodeName(temporary_).constData());
        temporary_.clear();
    }
}

bool replace(const QString &finished, const QString &fileName, QString *error) {
    if (::rename(QFile::encodeName(finished).constData(), QFile::encodeName(fileName).constData()) != 0) {
        if (error)
            *error = systemText(errno);
        return false;
    }
    syncFolder(QFileInfo(fileName).absolutePath());
    return true;
}

bool writeFile(const QString &fileName, const QByteArray &bytes, QString *error) {
    SafeFile file(fileName);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace safefile
