#include "platform/ui/application.h"

#include "platform/ui/ui.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

// Handlers catch their own exceptions (ui::Guarded) before Qt's event dispatch could see them; this is
// the last-chance net for one that slipped through, so that the program still goes on.
bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ui::ShowException(error);
    } catch (...) {
        ui::ShowUnknownException();
    }
    return false;
}
