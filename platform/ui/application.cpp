/*
 * Starts the Qt application with Qt's own Ukrainian translations installed, and shows exceptions
 * thrown during event delivery instead of letting them leave the event loop.
 */
#include "platform/ui/application.h"

#include "platform/ui/ui.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {
    InstallQtTranslations();
}

bool InstallQtTranslations() {
    // "qt" names the catalogue that gathers the translations of every Qt module installed.
    auto *translator = new QTranslator(qApp);
    if (!translator->load(QLocale(QLocale::Ukrainian, QLocale::Ukraine), QStringLiteral("qt"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ui::ShowException(error);
    } catch (...) {
        ui::ShowUnknownException();
    }
    // An event whose handler threw counts as not handled.
    return false;
}
