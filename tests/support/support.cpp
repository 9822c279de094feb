/*
 * Gives the test helpers their behaviour: fixture files and SQLite databases written under a
 * temporary program folder, the user-scope QSettings path pointed at a temporary folder, a ui
 * handler that records every request and answers from queues, a timer that waits for a modal
 * widget, a small RTF reader, and guards that cap file sizes or make a path unwritable. ScriptedUi
 * and RegistryRedirect change process-wide state in their constructors and restore it in their
 * destructors. Each guard must outlive the code it is meant to affect. FileSizeLimit and ReadOnly
 * work only on Linux, through rlimit and inode flags.
 */
#include "support.h"

#include "platform/db/ado.h"
#include "platform/desktop/desktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace support {

// --- program folder --------------------------------------------------------------------------------

TempProgramFolder::TempProgramFolder() {}

QString TempProgramFolder::path() const {
    // The trailing slash lets callers append a file name directly, e.g. path() + "Info.sit".
    return FDir.path() + QLatin1Char('/');
}

QString TempProgramFolder::filePath(const QString &relative) const {
    // Lookups go through desktop::ResolvePath, while writes go through exactPath, so a test can
    // read back whatever spelling the program would find on disk.
    return desktop::ResolvePath(FDir.path(), relative);
}

// Fixtures are written under exactly the spelling given, so that a test can lay out "Info.sit" and
// "info.sit" side by side; only the separators are turned.
static QString exactPath(const QTemporaryDir &dir, const QString &relative) {
    // Only backslashes are turned: "Maps\200000\DATA\main_db8.mdb" becomes
    // "<dir>/Maps/200000/DATA/main_db8.mdb", and the letter case stays as given.
    QString r = relative;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return dir.path() + QLatin1Char('/') + r;
}

void TempProgramFolder::makeLayout() const {
    // mkpath also creates "Maps" and "Maps/200000" on the way, and a folder that already exists is
    // not an error.
    for (const char *folder : {"Maps/200000/DATA", "Materials", "legend"})
        QDir(FDir.path()).mkpath(QString::fromLatin1(folder));
}

bool TempProgramFolder::mkpath(const QString &relative) const {
    return QDir().mkpath(filePath(relative));
}

QString TempProgramFolder::writeFile(const QString &relative, const QByteArray &content) const {
    const QString file = exactPath(FDir, relative);
    // QFile::open does not create missing folders, so the parent folder is made first.
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    // A short write counts as a failure too, and qFatal ends the whole test process rather than
    // the current test function.
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write test file %s", qPrintable(file));
    return file;
}

QString TempProgramFolder::createDatabase(const QString &relative, const QStringList &statements) const {
    const QString file = exactPath(FDir, relative);
    QDir().mkpath(QFileInfo(file).path());
    // The SQL work is done by the free function; this method only decides where the file goes and
    // makes sure its folder exists.
    support::createDatabase(file, statements);
    return file;
}

QString TempProgramFolder::connectionString(const QString &databasePath) {
    // The path is quoted by the same TADOConnection::ConnectionStringQuote the program uses, so a
    // test can compare the whole string exactly.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
           TADOConnection::ConnectionStringQuote(databasePath);
}

void createDatabase(const QString &fileName, const QStringList &statements) {
    // Each call gets its own Qt connection name ("kaldo-test-fixture-1", then "-2", and so on),
    // because addDatabase with a name already in use replaces that connection. The counter is
    // atomic, so calls from different threads still get different names.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("kaldo-test-fixture-%1").arg(++counter);
    QString failure;
    {
        // The inner block makes sure db and query are destroyed before removeDatabase, which Qt
        // requires so that no handle to the connection is still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            for (const QString &statement : statements) {
                // The loop stops at the first failing statement, so later statements are never
                // run; the failure text names that statement along with the driver's error.
                if (!query.exec(statement)) {
                    failure = statement + QStringLiteral(": ") + query.lastError().text();
                    break;
                }
            }
            // finish releases the last statement's result before the connection is closed.
            query.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // The failure is only reported after the connection has been removed, so it is not left open
    // when qFatal ends the process.
    if (!failure.isEmpty())
        qFatal("fixture database %s: %s", qPrintable(fileName), qPrintable(failure));
}

// --- registry --------------------------------------------------------------------------------------

RegistryRedirect::RegistryRedirect() {
    // This is process-wide: every QSettings in native format and user scope created from now on
    // keeps its files under FDir.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.path());
}

RegistryRedirect::~RegistryRedirect() {
    // The destructor restores the standard generic config location.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

// --- scripted ui -----------------------------------------------------------------------------------

ScriptedUi::ScriptedUi() : FPrevious(ui::setHandler(this)) {}

ScriptedUi::~ScriptedUi() {
    // The previous handler is put back, so nested ScriptedUi objects must be destroyed in the
    // reverse order of their creation.
    ui::setHandler(FPrevious);
}

QStringList ScriptedUi::messageTexts() const {
    QStringList texts;
    for (const ui::MessageRequest &m : messages)
        texts.append(m.text);
    return texts;
}

int ScriptedUi::messageBox(const ui::MessageRequest &request) {
    // The request is recorded and the callback runs before any answer is chosen, so onMessage sees
    // the state at the moment the box comes up.
    messages.append(request);
    if (onMessage)
        onMessage(request);
    // Answers are taken in this order: the queue, then defaultMessageAnswer, then one answer
    // chosen from the buttons. For example, mbRetryCancel with both empty gives mrRetry, and mbOk
    // gives mrOk.
    if (!messageAnswers.isEmpty())
        return messageAnswers.takeFirst();
    if (defaultMessageAnswer)
        return *defaultMessageAnswer;
    switch (request.buttons) {
    case ui::mbYesNo:
    case ui::mbYesNoCancel:
        return ui::mrYes;
    case ui::mbRetryCancel:
        return ui::mrRetry;
    default:
        return ui::mrOk;
    }
}

bool ScriptedUi::fileDialog(const ui::FileDialogRequest &request, QStringList &files) {
    fileDialogs.append(request);
    // An empty queue and a queued nullopt both act as a cancel, and in both cases files is left
    // untouched.
    if (fileAnswers.isEmpty())
        return false;
    const std::optional<QStringList> answer = fileAnswers.takeFirst();
    if (!answer)
        return false;
    files = *answer;
    return true;
}

bool ScriptedUi::colorDialog(const ui::ColorRequest &request, QColor &color) {
    colorDialogs.append(request);
    // Same rule as fileDialog: an empty queue or a queued nullopt is a cancel, and color is not
    // changed.
    if (colorAnswers.isEmpty())
        return false;
    const std::optional<QColor> answer = colorAnswers.takeFirst();
    if (!answer)
        return false;
    color = *answer;
    return true;
}

bool ScriptedUi::shellOpen(const QString &path) {
    // The path is recorded even when shellOpenResult says the open failed.
    shellOpened.append(path);
    return shellOpenResult;
}

void ScriptedUi::waitNotice(const ui::MessageRequest &request, const std::function<bool()> &waitOver) {
    notices.append(request);
    if (onNotice)
        onNotice(request);
    // The notice is recorded and the callback runs first; the wait itself is left to the base
    // Handler.
    ui::Handler::waitNotice(request, waitOver);
}

// --- modal dialogs ---------------------------------------------------------------------------------

void whenModalShown(const std::function<void(QWidget *)> &action, int timeoutMs) {
    // The timer's parent is qApp rather than the caller, so it keeps polling after this function
    // returns; deleteLater removes it once it is done.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    // Number of 10 ms polls, rounded up by one: 5000 ms gives 501 polls. It sits in a shared_ptr
    // because the lambda's captured copies are const and the count has to change between ticks.
    auto remaining = std::make_shared<int>(timeoutMs / 10 + 1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, remaining]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            // The timer stops before action runs, so an action that opens another event loop (an
            // exec) cannot fire this timer a second time.
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
            // A timeout only logs a warning; the test goes on, and the action never runs.
            qWarning("whenModalShown: no modal widget appeared");
        }
    });
    timer->start();
}

// --- rtf -------------------------------------------------------------------------------------------

std::vector<std::vector<word::Run>> readRtfParagraphs(const QString &fileName) {
    QFile file(fileName);
    // A file that cannot be opened gives an empty result, the same as a file with no text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray rtf = file.readAll();
    std::vector<std::vector<word::Run>> paragraphs;
    std::vector<word::Run> current;
    // Each '{' group gets a copy of the state around it, so formatting set inside a group is
    // dropped at its '}'.
    struct State {
        bool bold = false;
        bool italic = false;
        int color = 0;       // index into the colour table, 0: automatic
        bool skip = false;   // a destination such as the font table
        bool colors = false; // inside the colour table
    };
    std::vector<QColor> colorTable;
    // The channels build up over several control words and become one table entry at the next ';'.
    int red = 0, green = 0, blue = 0;
    bool colorSeen = false;
    std::vector<State> stack{State{}};
    int ucSkip = 1;
    int pendingSkip = 0;
    // Text joins the last run when bold, italic and colour all match, so "\b a\b0 b" gives two
    // runs. Text inside skipped destinations or the colour table is dropped.
    auto append = [&](const QString &text) {
        const State &st = stack.back();
        if (st.skip || st.colors || text.isEmpty())
            return;
        const QColor color =
            st.color > 0 && st.color < int(colorTable.size()) ? colorTable[size_t(st.color)] : QColor();
        if (!current.empty() && current.back().bold == st.bold && current.back().italic == st.italic &&
            current.back().color == color)
            current.back().text += text;
        else
            current.push_back(word::Run{.text = text, .bold = st.bold, .italic = st.italic, .color = color});
    };
    qsizetype i = 0;
    const qsizetype n = rtf.size();
    while (i < n) {
        const char c = rtf[i];
        if (c == '{') {
            // The new group starts as a copy of the enclosing group's state.
            stack.push_back(stack.back());
            ++i;
        } else if (c == '}') {
            // The base state is never popped, so a stray '}' cannot empty the stack and
            // stack.back() always stays valid.
            if (stack.size() > 1)
                stack.pop_back();
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i >= n)
                break;
            const char d = rtf[i];
            if (d == '\\' || d == '{' || d == '}') {
                if (pendingSkip > 0)
                    --pendingSkip;
                else
                    append(QString(QLatin1Char(d)));
                ++i;
                continue;
            }
            if (d == '\'') {
                // \'hh: a byte of the document's code page
                const QByteArray hex = rtf.mid(i + 1, 2);
                i += 3;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                append(QString::fromLocal8Bit(QByteArray(1, char(hex.toInt(nullptr, 16)))));
                continue;
            }
            qsizetype j = i;
            while (j < n && isalpha(static_cast<unsigned char>(rtf[j])))
                ++j;
            const QByteArray word = rtf.mid(i, j - i);
            qsizetype k = j;
            if (k < n && (rtf[k] == '-' || isdigit(static_cast<unsigned char>(rtf[k])))) {
                ++k;
                while (k < n && isdigit(static_cast<unsigned char>(rtf[k])))
                    ++k;
            }
            const bool hasParam = k > j;
            const int param = hasParam ? rtf.mid(j, k - j).toInt() : 0;
            // A single space after a control word is its delimiter and is not text.
            if (k < n && rtf[k] == ' ')
                ++k;
            i = k;
            // No letters after the backslash makes this a control symbol such as "\~" or "\*", and
            // the character after the backslash is skipped.
            if (word.isEmpty()) {
                ++i; // a control symbol we do not need
                continue;
            }
            if (word == "par") {
                // Every \par closes a paragraph, so an empty paragraph comes out as an empty list
                // of runs.
                paragraphs.push_back(current);
                current.clear();
            } else if (word == "b") {
                // "\b" and "\b1" turn bold on and "\b0" turns it off; \i works the same way.
                stack.back().bold = !hasParam || param != 0;
            } else if (word == "i") {
                stack.back().italic = !hasParam || param != 0;
            } else if (word == "cf") {
                stack.back().color = param;
            } else if (word == "plain") {
                stack.back().bold = stack.back().italic = false;
                stack.back().color = 0;
            } else if (word == "red" || word == "green" || word == "blue") {
                (word == "red" ? red : word == "green" ? green : blue) = param;
                colorSeen = true;
            } else if (word == "tab") {
                append(QStringLiteral("\t"));
            } else if (word == "uc") {
                ucSkip = param;
            } else if (word == "u") {
                append(QString(QChar(char16_t(quint16(qint16(param))))));
                pendingSkip = ucSkip;
            } else if (word == "colortbl") {
                // The flag is held by the group's state, so the colour table ends with the '}'
                // that pops its group.
                stack.back().colors = true;
            } else if (word == "fonttbl" || word == "stylesheet" || word == "info") {
                // Nested groups inherit skip, so all text inside these destinations is dropped.
                stack.back().skip = true;
            }
        } else if (c == '\r' || c == '\n') {
            // Raw line breaks in RTF source are formatting, not text.
            ++i;
        } else if (stack.back().colors) {
            // ";" ends a colour entry; an empty one is the automatic colour.
            if (c == ';') {
                // An entry with no \red, \green or \blue becomes an invalid QColor, so the usual
                // leading ";" makes index 0 the automatic colour.
                colorTable.push_back(colorSeen ? QColor(red, green, blue) : QColor());
                red = green = blue = 0;
                colorSeen = false;
            }
            ++i;
        } else {
            if (pendingSkip > 0)
                --pendingSkip;
            else
                append(QString(QLatin1Char(c)));
            ++i;
        }
    }
    // Text after the last \par is kept as a final paragraph, but a trailing \par adds no extra
    // empty one.
    if (!current.empty())
        paragraphs.push_back(current);
    return paragraphs;
}

QStringList readRtfParagraphTexts(const QString &fileName) {
    QStringList texts;
    for (const auto &paragraph : readRtfParagraphs(fileName)) {
        QString text;
        // The runs are joined and their bold, italic and colour are dropped.
        for (const word::Run &run : paragraph)
            text += run.text;
        texts.append(text);
    }
    return texts;
}

QString programDir() {
    // Gives an empty string when the variable is not set.
    return qEnvironmentVariable("KALDO_PROGRAM_DIR");
}

QString sourceDir() {
    return qEnvironmentVariable("KALDO_SOURCE_DIR");
}

FileSizeLimit::FileSizeLimit(qint64 bytes) {
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead. The old handler is kept so it can be restored.
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // Only the soft limit changes and the hard limit is kept, so setrlimit fails when bytes
    // exceeds the hard limit, and QVERIFY then fails the test.
    getrlimit(RLIMIT_FSIZE, &limit);
    FOldLimit = qint64(limit.rlim_cur);
    limit.rlim_cur = rlim_t(bytes);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // The soft limit is restored before the signal handler, so no write between the two steps can
    // raise a signal that is still being ignored.
    limit.rlim_cur = rlim_t(FOldLimit);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, FOldHandler);
}

namespace {

// Sets or clears the immutable attribute of a file or folder; false when that is refused.
bool setImmutable(const QString &path, bool on) {
    // Opening read-only is enough for FS_IOC_GETFLAGS and FS_IOC_SETFLAGS, and it also works on
    // folders; O_NONBLOCK keeps the open from blocking on special files.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only the immutable bit changes; every other inode flag is written back as it was read.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

// The original permissions are saved before any change so that the destructor can put them back
// exactly.
ReadOnly::ReadOnly(const QString &path) : FPath(path), FPermissions(QFile::permissions(path)) {
    QFile::setPermissions(FPath, FPermissions & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                  QFileDevice::WriteGroup | QFileDevice::WriteOther));
    // The immutable attribute is only tried when removing the write bits did not already stop this
    // process, as happens for the superuser.
    if (!holds())
        FImmutable = setImmutable(FPath, true);
}

ReadOnly::~ReadOnly() {
    // The immutable flag has to be cleared first, because permissions cannot be changed on an
    // immutable file.
    if (FImmutable)
        setImmutable(FPath, false);
    QFile::setPermissions(FPath, FPermissions);
}

bool ReadOnly::holds() const {
    // access() asks the kernel itself, so it accounts for the superuser and the immutable flag;
    // nonzero means a write is refused.
    return ::access(QFile::encodeName(FPath).constData(), W_OK) != 0;
}

} // namespace support
