// The one way the program and the kit replace a file: the new content goes to a temporary file in
// the same folder, every write, the flush and the sync to disk are checked, and only then is the
// temporary file renamed over the old one. A failure at any step removes the temporary file, so the
// old file stays byte for byte as it was; there is never an empty or half-written file under the
// real name.
#pragma once

#include <QByteArray>
#include <QString>

namespace safefile {

class SafeFile {
public:
    // The file to replace (or create). A symbolic link is followed: the file it names is replaced.
    explicit SafeFile(const QString &fileName);
    // A file neither committed nor cancelled is cancelled.
    ~SafeFile();
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    // Creates the temporary file. false, with errorString() set, when the file cannot be replaced
    // (an existing file that is read-only, a missing or read-only folder).
    bool open();
    // Writes all the bytes; false at the first failure, and every later step fails too.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Syncs the new content to disk and puts it under the real name. false when any step, this one
    // or an earlier one, failed: the old file is then untouched.
    bool commit();
    // Drops the new content; the old file stays.
    void cancel();

    // The file that is replaced.
    QString fileName() const { return target_; }
    // The system's description of the first failure.
    QString errorString() const { return error_; }

private:
    bool fail(int error);

    QString target_;
    QString temporary_;
    int fd_ = -1;
    bool failed_ = false;
    QString error_;
};

// Puts a finished file (its writer synced it to disk) under another name in the same folder in one
// step: a file under that name is replaced whole, never removed first, and the folder's entry is
// synced. false, with *error set to the system's description, when the rename failed: both files are
// then as they were.
bool replace(const QString &finished, const QString &fileName, QString *error = nullptr);

// The whole content at once. false, with *error set to the system's description, when the file
// could not be replaced; the old file is then untouched.
bool writeFile(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);

} // namespace safefile
