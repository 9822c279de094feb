#include "platform/ui/application.h"

#include "platform/ui/ui.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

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
