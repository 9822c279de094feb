/*
 * Routes every user dialog through a replaceable Handler. The public functions fill in a request:
 * an empty caption becomes the application's title, and an absent owner becomes the active modal
 * widget or else the active window. They then pass it to the installed handler, or to a
 * function-local QtHandler when none is installed. QtHandler maps each request onto QMessageBox,
 * QFileDialog, QColorDialog or QDesktopServices and turns Qt's answer back into a Result number, a
 * file list or a colour. The installed pointer is process-wide state that only setHandler changes.
 * Guarded and ShowException report errors as error boxes through this same path.
 */
#include "platform/ui/ui.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace ui {

namespace {

// The default handler: each method blocks in a modal Qt dialog or system call and converts its
// answer for the caller.
class QtHandler : public Handler {
public:
    int messageBox(const MessageRequest &request) override {
        QMessageBox box(request.owner);
        box.setWindowTitle(request.caption);
        box.setText(request.text);
        switch (request.icon) {
        case iconError:
            box.setIcon(QMessageBox::Critical);
            break;
        case iconWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case iconInformation:
            box.setIcon(QMessageBox::Information);
            break;
        case iconQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case iconNone:
            break;
        }
        // Each Qt button is paired with the Result it stands for, in display order, and the first
        // is made the default; for mbYesNo, Yes is the default, and clicking No returns mrNo (7).
        QList<std::pair<QMessageBox::StandardButton, int>> buttons;
        switch (request.buttons) {
        case mbOK:
            buttons = {{QMessageBox::Ok, mrOk}};
            break;
        case mbOKCancel:
            buttons = {{QMessageBox::Ok, mrOk}, {QMessageBox::Cancel, mrCancel}};
            break;
        case mbYesNo:
            buttons = {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}};
            break;
        case mbYesNoCancel:
            buttons = {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}, {QMessageBox::Cancel, mrCancel}};
            break;
        case mbRetryCancel:
            buttons = {{QMessageBox::Retry, mrRetry}, {QMessageBox::Cancel, mrCancel}};
            break;
        }
        QMessageBox::StandardButtons all;
        for (const auto &b : buttons)
            all |= b.first;
        box.setStandardButtons(all);
        box.setDefaultButton(buttons.first().first);
        // exec returns the clicked standard button's value, which is matched against the pairs to
        // find its Result.
        const int answer = box.exec();
        for (const auto &b : buttons)
            if (answer == b.first)
                return b.second;
        // Closed without a button: what Escape means for these buttons.
        if (all.testFlag(QMessageBox::Cancel))
            return mrCancel;
        // With mbOK the single button's mrOk is returned; with mbYesNo, which has no Cancel,
        // closing counts as mrNo.
        return buttons.size() == 1 ? buttons.first().second : mrNo;
    }

    // Save mode is set from the request's kind, and only an Open dialog gets a file mode, single
    // or multiple. The classic filter is converted by QtFilter before Qt sees it.
    bool fileDialog(const FileDialogRequest &request, QStringList &files) override {
        QFileDialog dialog(request.owner, request.title, request.initialDir);
        dialog.setAcceptMode(request.kind == FileDialogRequest::Save ? QFileDialog::AcceptSave
                                                                     : QFileDialog::AcceptOpen);
        if (request.kind == FileDialogRequest::Open)
            dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        // An empty classic filter yields no entries, and the dialog then keeps Qt's own filter
        // setting.
        const QStringList filters = QtFilter(request.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // filterIndex is 1-based and clamped to the list: with three filters, 0 selects the
            // first and 5 selects the third (qBound(1, 5, 3) - 1 = 2).
            dialog.selectNameFilter(filters.value(qBound(1, request.filterIndex, int(filters.size())) - 1));
        }
        // Qt's default suffix is given without the dot, so ".rtf" and "rtf" both end up as "rtf".
        QString ext = request.defaultExt;
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        if (!ext.isEmpty())
            dialog.setDefaultSuffix(ext);
        // QFileDialog asks before overwriting unless told not to, so only a request without
        // overwritePrompt turns the question off.
        if (!request.overwritePrompt)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        files = dialog.selectedFiles();
        // An accepted dialog that returns no names still counts as cancelled.
        return !files.isEmpty();
    }

    bool colorDialog(const ColorRequest &request, QColor &color) override {
        // getColor returns an invalid colour when the user cancels, and the caller's colour is
        // then left untouched.
        const QColor chosen = QColorDialog::getColor(request.initial, request.owner);
        if (!chosen.isValid())
            return false;
        color = chosen;
        return true;
    }

    bool shellOpen(const QString &path) override {
        // AssumeLocalFile makes a plain path, absolute or relative, into a file URL, so the system
        // opens it with its associated program; text that already has a scheme stays a URL.
        const QUrl url = QUrl::fromUserInput(path, QString(), QUrl::AssumeLocalFile);
        return QDesktopServices::openUrl(url);
    }

    // A timer inside the box's own event loop asks waitOver every kWaitNoticeTry ms and ends the
    // box on the first true. `over` remembers that true, so waitOver is never asked again after
    // it.
    void waitNotice(const MessageRequest &request, const std::function<bool()> &waitOver) override {
        // Without a button a message box refuses Escape and the window's close button.
        QMessageBox box(request.owner);
        box.setWindowTitle(request.caption);
        box.setText(request.text);
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::NoButton);
        bool over = false;
        QTimer tries;
        tries.setInterval(kWaitNoticeTry);
        QObject::connect(&tries, &QTimer::timeout, &box, [&] {
            if (!over && (over = waitOver()))
                box.done(0);
        });
        tries.start();
        box.exec();
        // The timer is stopped so that waitOver is no longer asked from it. If over is already
        // true, the following fallback returns at once; otherwise the base loop keeps asking
        // without a window.
        tries.stop();
        // Closed by other means than its end: the wait is not given up for that.
        Handler::waitNotice(request, [&] { return over || (over = waitOver()); });
    }

private:
    // Between the tries the notice takes its events (painting, moving).
    static constexpr int kWaitNoticeTry = 50;
};

// The window a dialog without a named owner comes from: the one the user works in. The window
// manager keeps a dialog above its owner; one without would be free to sink under the main window.
QWidget *ownerOrActive(QWidget *owner) {
    if (owner)
        return owner;
    // A modal dialog that is open comes before the active window. The result is null when neither
    // exists, and the dialog is then shown without an owner.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Function-local static: built on first use and kept until the program ends.
QtHandler &qtHandler() {
    static QtHandler handler;
    return handler;
}

// A reference to the shared pointer, so setHandler can replace it in place; it starts null.
Handler *&installed() {
    static Handler *current = nullptr;
    return current;
}

} // namespace

// Returning the previous handler lets a test put it back when it is done.
Handler *setHandler(Handler *handler) {
    Handler *previous = installed();
    installed() = handler;
    return previous;
}

Handler *handler() {
    return installed() ? installed() : &qtHandler();
}

// Backslashes become slashes so that QFileInfo finds the file name in a Windows-style path on any
// system. For example, "C:\Games\KALDO.EXE" gives "KALDO.EXE", which is cut at the dot at index 5
// to "KALDO" and becomes "K" + "aldo".
QString TitleFromExecutable(const QString &executablePath) {
    QString path = executablePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the first character cuts the name: ".profile" (dot at 0) and names without
    // a dot (-1) stay whole.
    if (dot > 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
    const QString path = QCoreApplication::applicationFilePath();
    // When the executable's path is empty, the application name goes through the same rule
    // instead.
    return TitleFromExecutable(path.isEmpty() ? QCoreApplication::applicationName() : path);
}

int MessageBox(const QString &text, const QString &caption, Icon icon, Buttons buttons, QWidget *owner) {
    MessageRequest request;
    request.text = text;
    request.caption = caption.isEmpty() ? ApplicationTitle() : caption;
    request.icon = icon;
    request.buttons = buttons;
    request.owner = ownerOrActive(owner);
    return handler()->messageBox(request);
}

void ShowMessage(const QString &text, QWidget *owner) {
    MessageBox(text, QString(), iconNone, mbOK, owner);
}

// The base form blocks the calling thread, asking every 20 ms and processing no events in between.
void Handler::waitNotice(const MessageRequest &, const std::function<bool()> &waitOver) {
    while (!waitOver())
        QThread::msleep(20);
}

// The request's buttons keep their default, since waitNotice does not use them.
void WaitNotice(const QString &text, const std::function<bool()> &waitOver, QWidget *owner) {
    MessageRequest request;
    request.text = text;
    request.caption = ApplicationTitle();
    request.icon = iconInformation;
    request.owner = ownerOrActive(owner);
    handler()->waitNotice(request, waitOver);
}

bool OpenFileDialog(const FileDialogRequest &request, QStringList &files) {
    // A copy, so the caller's request keeps its own owner and folder.
    FileDialogRequest owned = request;
    owned.owner = ownerOrActive(request.owner);
    // A dialog given no folder starts in the working folder (the map folder once a map is open), or in
    // the folder of the file it proposes. Qt's dialog would start in whatever folder the last dialog
    // of the run was left in.
    if (owned.initialDir.isEmpty())
        owned.initialDir = QDir::currentPath();
    // A separate list, so that files is changed only when the user confirms and at least one name
    // comes back.
    QStringList chosen;
    if (!handler()->fileDialog(owned, chosen) || chosen.isEmpty())
        return false;
    files = chosen;
    return true;
}

namespace {

// The request is taken by value, so forcing the kind and single selection does not touch the
// caller's copy; only the first name is returned.
bool executeSingleFileDialog(FileDialogRequest request, FileDialogRequest::Kind kind, QString &fileName) {
    request.kind = kind;
    request.multiSelect = false;
    QStringList files;
    if (!OpenFileDialog(request, files))
        return false;
    fileName = files.first();
    return true;
}

} // namespace

bool ExecuteOpenDialog(FileDialogRequest request, QString &fileName) {
    return executeSingleFileDialog(std::move(request), FileDialogRequest::Open, fileName);
}

bool ExecuteSaveDialog(FileDialogRequest request, QString &fileName) {
    return executeSingleFileDialog(std::move(request), FileDialogRequest::Save, fileName);
}

bool ExecuteColorDialog(QColor &color, bool fullOpen, QWidget *owner) {
    ColorRequest request;
    request.initial = color;
    request.fullOpen = fullOpen;
    request.owner = ownerOrActive(owner);
    // Starting from the current colour means that color changes only when the handler reports a
    // confirmation.
    QColor chosen = color;
    if (!handler()->colorDialog(request, chosen))
        return false;
    color = chosen;
    return true;
}

bool ShellOpen(const QString &path) {
    return handler()->shellOpen(path);
}

// Parts are read in name/patterns pairs, and an odd last part without patterns is dropped. For
// example, "Maps (*.map)|*.map;*.mp2|All|*.*" gives "Maps (*.map *.mp2);;All (*.*)", and "A|*.a|B"
// gives only "A (*.a)".
QString QtFilter(const QString &classicFilter) {
    const QStringList parts = classicFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QStringList trimmed;
        for (const QString &p : patterns)
            trimmed.append(p.trimmed());
        // A name that already shows its patterns, "Package of maps (*.psm)", keeps them only once.
        static const QRegularExpression shown(QStringLiteral(R"(\s*\([^()]*\)\s*$)"));
        name.remove(shown);
        filters.append(QStringLiteral("%1 (%2)").arg(name, trimmed.join(QLatin1Char(' '))));
    }
    return filters.join(QStringLiteral(";;"));
}

// what() is read as UTF-8, and the box takes the same defaulted owner as any message box.
void ShowException(const std::exception &error) {
    MessageBox(QString::fromUtf8(error.what()), ApplicationTitle(), iconError, mbOK);
}

void ShowUnknownException() {
    MessageBox(QStringLiteral("Unknown error"), ApplicationTitle(), iconError, mbOK);
}

void KeepAboveOwner(QWidget *window, QWidget *owner) {
    // Uses the owner's top-level window, which is null when no owner is given or its native window
    // does not exist yet.
    QWindow *ownerHandle = owner ? owner->window()->windowHandle() : nullptr;
    if (!window || !ownerHandle)
        return;
    window->winId(); // the native window, so that its transient parent can be set
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(ownerHandle);
}

int ExecAboveOwner(QDialog *dialog, QWidget *owner) {
    KeepAboveOwner(dialog, owner);
    return dialog->exec();
}

// std::exception is caught first so that its message is shown; anything else gets the generic box.
// In both cases the program goes on and false is returned.
bool Guarded(const std::function<void()> &body) {
    try {
        body();
        return true;
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        ShowUnknownException();
    }
    return false;
}

} // namespace ui
