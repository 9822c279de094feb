// The program's application object: every exception that leaves an event handler reaches the default
// error handling (an error box titled with the application's title) and the program goes on.
#pragma once

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    // Also loads Qt's own Ukrainian texts (InstallQtTranslations).
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Loads Qt's own translations into Ukrainian, the language of the program's windows, so that the
// standard dialogs and buttons (file dialogs, "Скасувати") speak it too. The kit's dialogs keep the
// kit's own language. false when the system has no such translations installed.
bool InstallQtTranslations();
