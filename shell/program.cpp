#include "program.h"

#include "About.h"
#include "Authors.h"
#include "ExportBMP.h"
#include "interfaces/datamodule.h"
#include "find_byname_form.h"
#include "main.h"
#include "options.h"

#include "objinfo/CreateInfoDoc.h"
#include "objinfo/HydropostInfo.h"
#include "objinfo/PrepareWork.h"
#include "objinfo/more_object_inf.h"
#include "objinfo/upcasts_inf.h"
#include "thematic/GeoCoding.h"
#include "thematic/GeoCodingWater.h"

#include "kit/gisacces.h"
#include "platform/ui/application.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <exception>

namespace {

QString g_programFolder;
QList<QObject *> g_startupObjects;

template <class T> void create(T *&global) {
    global = new T();
    g_startupObjects.append(global);
}

template <class T> void release(T *&global) {
    delete global;
    global = nullptr;
}

// Under a test-only environment variable the program photographs its main window once it has
// settled and then closes, so that the look of the window can be checked without a screen grabber.
void scheduleScreenshot() {
    const QString target = qEnvironmentVariable("KALDO_SCREENSHOT");
    if (target.isEmpty())
        return;
    QTimer::singleShot(2500, MainForm, [target] {
        MainForm->grab().save(target);
        MainForm->close();
    });
}

} // namespace

QString ProgramFolder() {
    if (!g_programFolder.isEmpty())
        return g_programFolder;
    return QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
}

void SetProgramFolder(const QString &folder) {
    g_programFolder = folder.isEmpty() ? QString() : QDir(folder).absolutePath() + QLatin1Char('/');
}

void CreateStartupObjects() {
    g_startupObjects.clear();
    try {
        // The window makes itself the global main window before its creation handler runs.
        g_startupObjects.append(new TMainForm());
    } catch (...) {
        MainForm = nullptr;
        throw;
    }
    create(AboutBox);
    create(OptionsForm);
    create(DM);
    create(FindByNameForm);
    create(ExportBMPForm);
    create(BigObjInf);
    create(Upcasts);
    create(GeoCodingForm);
    create(GeoCodingWaterForm);
    create(AuthorsForm);
    create(HydropostInfoForm);
    create(CreateInfoDocForm);
    create(PrepareWorkForm);
}

QList<QObject *> StartupObjects() {
    return g_startupObjects;
}

void FreeStartupObjects() {
    release(MainForm);
    release(AboutBox);
    release(OptionsForm);
    release(DM);
    release(FindByNameForm);
    release(ExportBMPForm);
    release(BigObjInf);
    release(Upcasts);
    release(GeoCodingForm);
    release(GeoCodingWaterForm);
    release(AuthorsForm);
    release(HydropostInfoForm);
    release(CreateInfoDocForm);
    release(PrepareWorkForm);
    g_startupObjects.clear();
}

int RunProgram() {
    try {
        CreateStartupObjects();
    } catch (const std::exception &error) {
        // Nothing of the start catches this on its way: the run ends with the message.
        ui::ShowException(error);
        FreeStartupObjects();
        return 1;
    }
    // Closing the main window ends the program, whatever other window is still shown.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(MainForm, &TMainForm::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    MainForm->show();
    scheduleScreenshot();
    const int code = QApplication::exec();
    FreeStartupObjects();
    return code;
}

namespace {

int g_kitMessagesShown = 0;

// The kit speaks up while the program works (opening the map at start, storing a run's changes):
// its box belongs to the window the user works in, and before any window is active (the main window
// is shown, but the window manager has not made it active yet) to the main window.
QWidget *kitBoxOwner() {
    if (QApplication::activeModalWidget() || QApplication::activeWindow())
        return nullptr;
    return MainForm && MainForm->isVisible() ? MainForm : nullptr;
}

} // namespace

void ShowKitMessagesInBoxes() {
    mapSetMessageHook([](const char *text) {
        ++g_kitMessagesShown;
        ui::MessageBox(QString::fromUtf8(text), QString(), ui::iconError, ui::mbOK, kitBoxOwner());
    });
    mapSetWaitHook([](const char *text, KITWAITOVER waitOver, void *context) {
        ui::WaitNotice(
            QString::fromUtf8(text), [waitOver, context] { return waitOver(context) != 0; }, kitBoxOwner());
    });
}

int KitMessagesShown() {
    return g_kitMessagesShown;
}

int ProgramMain(int argc, char **argv) {
    // The kit speaks Russian in its own messages.
    mapSetMapAccessLanguage(2);
    ShowKitMessagesInBoxes();
    TApplication application(argc, argv);
    return RunProgram();
}
