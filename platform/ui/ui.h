// The one seam between the program and the user's dialogs: every message box, file and colour dialog
// and shell "open" of the system goes through here. The default handler shows Qt dialogs; tests install
// their own handler (ui::setHandler) that records the requests and answers them without blocking.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QDialog;
class QWidget;

namespace ui {

enum Buttons { mbOK, mbOKCancel, mbYesNo, mbYesNoCancel, mbRetryCancel };
enum Icon { iconNone, iconError, iconWarning, iconInformation, iconQuestion };
// Results keep the classic numbers (OK 1, Cancel 2, Yes 6, No 7).
enum Result { mrNone = 0, mrOk = 1, mrCancel = 2, mrRetry = 4, mrYes = 6, mrNo = 7 };

struct MessageRequest {
    QString text;
    QString caption; // already defaulted to the application's title when the caller gave none
    Icon icon = iconNone;
    Buttons buttons = mbOK;
    QWidget *owner = nullptr;
};

struct FileDialogRequest {
    enum Kind { Open, Save };
    Kind kind = Open;
    QString title;
    // In the classic form "Name|*.ext;*.ext2|Other|*.*"; converted for Qt by the default handler.
    QString filter;
    int filterIndex = 1; // 1-based entry chosen first
    QString initialDir;  // '' for the working folder
    QString fileName;    // proposed name; with a folder, the dialog starts in that folder
    QString defaultExt;  // with or without the leading "."; added to a name typed without one
    bool overwritePrompt = false;
    bool multiSelect = false;
    QWidget *owner = nullptr;
};

struct ColorRequest {
    QColor initial;
    bool fullOpen = false;
    QWidget *owner = nullptr;
};

class Handler {
public:
    virtual ~Handler() = default;
    virtual int messageBox(const MessageRequest &request) = 0;
    // True when the user confirmed; files then holds the chosen names (one unless multiSelect).
    virtual bool fileDialog(const FileDialogRequest &request, QStringList &files) = 0;
    virtual bool colorDialog(const ColorRequest &request, QColor &color) = 0;
    virtual bool shellOpen(const QString &path) = 0;
    // A notice of a wait for something outside the program (the request's buttons are not used): it
    // stays up, the user cannot close it, until `waitOver` returns true, which the handler calls again
    // and again meanwhile. This one calls it in a row, showing nothing.
    virtual void waitNotice(const MessageRequest &request, const std::function<bool()> &waitOver);
};

// Installs a handler (not owned); nullptr restores the default Qt dialogs. Returns the previous one.
Handler *setHandler(Handler *handler);
Handler *handler();

// The application's title: the executable's file name without extension, every letter after the first
// in lower case ("KALDO" -> "Kaldo").
QString ApplicationTitle();
// The same rule for any executable path ("/opt/KALDO/KALDO.exe" -> "Kaldo").
QString TitleFromExecutable(const QString &executablePath);

// A message box; an empty caption becomes the application's title. Returns a Result. Without an
// owner, the box (like a file or colour dialog without one) belongs to the window the user works in:
// the active modal dialog, else the active window.
int MessageBox(const QString &text, const QString &caption = QString(), Icon icon = iconNone,
               Buttons buttons = mbOK, QWidget *owner = nullptr);
// A plain message with an OK button, titled with the application's title.
void ShowMessage(const QString &text, QWidget *owner = nullptr);
// A notice that the program waits for something outside it (another program that holds a file),
// titled with the application's title. It is modal like a message box, so the user starts nothing
// else meanwhile, but has no button: it goes away by itself once `waitOver`, which is called again and
// again from the notice's own event loop, returns true. Owned as a message box is.
void WaitNotice(const QString &text, const std::function<bool()> &waitOver, QWidget *owner = nullptr);

bool OpenFileDialog(const FileDialogRequest &request, QStringList &files);
// The single-file forms of the file dialogs; fileName is only changed on confirmation.
bool ExecuteOpenDialog(FileDialogRequest request, QString &fileName);
bool ExecuteSaveDialog(FileDialogRequest request, QString &fileName);
// color is the starting colour and, on confirmation, the chosen one.
bool ExecuteColorDialog(QColor &color, bool fullOpen = false, QWidget *owner = nullptr);
bool ShellOpen(const QString &path);

// Turns "Name|*.a;*.b|All|*.*" into the Qt form "Name (*.a *.b);;All (*.*)".
QString QtFilter(const QString &classicFilter);

// Makes a window the owner's transient: the window manager keeps it above its owner, while a window
// opened later (a modal dialog, a message box) comes up above both. Unlike a stays-on-top window it
// never hides the dialogs that the user must answer. Call before the window is shown; nothing when
// either has no window yet.
void KeepAboveOwner(QWidget *window, QWidget *owner);
// Shows a modal dialog above its owner's window (see KeepAboveOwner); returns its modal result.
int ExecAboveOwner(QDialog *dialog, QWidget *owner);

// The application's default error handling: an error box with the exception's message, titled with
// the application's title; the program then goes on.
void ShowException(const std::exception &error);
void ShowUnknownException();
// Runs an event handler body under the default error handling. True when it ended without exception.
bool Guarded(const std::function<void()> &body);

} // namespace ui
