// Shared test support: temporary program folders, the redirected user registry, the scripted
// double of the message-box and dialog seam, and acting on modal dialogs.
#pragma once

#include "platform/ui/ui.h"
#include "platform/word/word.h"

#include <QByteArray>
#include <QColor>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace support {

// A fresh folder laid out like the program's folder, removed at the end of the test. Paths given to
// the helpers may be written Windows-style ("Maps\200000\DATA\main_db8.mdb"); filePath finds folders
// in any letter case, the writing helpers create exactly the spelling given.
class TempProgramFolder {
public:
    TempProgramFolder();
    bool isValid() const { return FDir.isValid(); }
    // Absolute path with a trailing "/".
    QString path() const;
    // Absolute path of a relative, possibly Windows-style, path below the folder.
    QString filePath(const QString &relative) const;
    // Creates the usual folders: "Maps/200000/DATA", "Materials", "legend".
    void makeLayout() const;
    bool mkpath(const QString &relative) const;
    // Writes a file (creating its folder); returns its absolute path.
    QString writeFile(const QString &relative, const QByteArray &content) const;
    // Creates a database file and runs the statements in it; returns its absolute path.
    QString createDatabase(const QString &relative, const QStringList &statements) const;
    // The connection string the program builds for the database: "Provider=...;Data Source=<path>".
    static QString connectionString(const QString &databasePath);

private:
    QTemporaryDir FDir;
};

// Creates a database file (or adds to one) and runs the statements; fails the test on an error.
void createDatabase(const QString &fileName, const QStringList &statements);

// A full disk, made to order: while alive, no file of this process may grow beyond `bytes` (the
// process's file size limit, with the signal it would raise ignored), so a write past that point
// fails with EFBIG as it would with ENOSPC. Files already larger are read and kept as they are.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    qint64 FOldLimit = -1;
    void (*FOldHandler)(int) = nullptr;
};

// A file or folder that this process cannot write, made to order while alive: its write permissions
// are taken away, and where they do not stop this process (the superuser, as CI runs, writes whatever
// the permissions say) it is made immutable as well, which stops the superuser too and which only
// the superuser may do. Both are undone at the end.
class ReadOnly {
public:
    explicit ReadOnly(const QString &path);
    ~ReadOnly();
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;
    // Whether a write is refused now (false where neither way is open here: a superuser without the
    // right to make files immutable, or a file system without the attribute).
    bool holds() const;

private:
    QString FPath;
    QFileDevice::Permissions FPermissions;
    bool FImmutable = false;
};

// Points the user registry (QSettings' native format, user scope) at a temporary folder while alive.
class RegistryRedirect {
public:
    RegistryRedirect();
    ~RegistryRedirect();
    QString path() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
};

// The scripted double of the ui seam: installed while alive, records every request with its texts and
// answers from queues; an empty queue gives the default answer (a message box's first button - OK or
// Yes -, a cancelled file or colour dialog, a successful shell open).
class ScriptedUi : public ui::Handler {
public:
    ScriptedUi();
    ~ScriptedUi() override;

    QList<ui::MessageRequest> messages;
    QList<ui::FileDialogRequest> fileDialogs;
    QList<ui::ColorRequest> colorDialogs;
    QStringList shellOpened;

    QList<int> messageAnswers;
    std::optional<int> defaultMessageAnswer;
    QList<std::optional<QStringList>> fileAnswers; // std::nullopt: cancelled
    QList<std::optional<QColor>> colorAnswers;     // std::nullopt: cancelled
    bool shellOpenResult = true;
    // Called for each message box before it is answered (e.g. to check the state at that moment).
    std::function<void(const ui::MessageRequest &)> onMessage;
    // Wait notices, as they came up; each stays up until its wait is over.
    QList<ui::MessageRequest> notices;
    // Called for each wait notice as it comes up.
    std::function<void(const ui::MessageRequest &)> onNotice;

    void answerFile(const QString &fileName) { fileAnswers.append(QStringList{fileName}); }
    void answerFiles(const QStringList &fileNames) { fileAnswers.append(fileNames); }
    void cancelFile() { fileAnswers.append(std::nullopt); }
    void answerColor(const QColor &color) { colorAnswers.append(color); }
    void cancelColor() { colorAnswers.append(std::nullopt); }
    QStringList messageTexts() const;

    int messageBox(const ui::MessageRequest &request) override;
    bool fileDialog(const ui::FileDialogRequest &request, QStringList &files) override;
    bool colorDialog(const ui::ColorRequest &request, QColor &color) override;
    bool shellOpen(const QString &path) override;
    void waitNotice(const ui::MessageRequest &request, const std::function<bool()> &waitOver) override;

private:
    ui::Handler *FPrevious;
};

// Runs action on the first modal widget that becomes active within timeoutMs (polled from the event
// loop), e.g. to fill in and accept a dialog that the code under test shows with exec(). The action
// runs at most once.
void whenModalShown(const std::function<void(QWidget *)> &action, int timeoutMs = 5000);

// Reads back an RTF file written by rtf::Write: for each paragraph, its runs with their text, bold
// and italic type and colour.
std::vector<std::vector<word::Run>> readRtfParagraphs(const QString &fileName);
// Just the texts of the paragraphs.
QStringList readRtfParagraphTexts(const QString &fileName);

// KALDO_PROGRAM_DIR and KALDO_SOURCE_DIR as ctest passes them.
QString programDir();
QString sourceDir();

} // namespace support
