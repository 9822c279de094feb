// The program's application object: every exception that leaves an event handler reaches the default
// error handling (an error box titled with the application's title) and the program goes on.
#pragma once

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
