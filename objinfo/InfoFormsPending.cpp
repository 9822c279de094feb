// Entry points of information windows that are not built yet. Each accepts the click and shows
// nothing; the window's own module replaces its entry point here when it is added.
#include "InfoForms.h"

#include "platform/ui/ui.h"

int ShowDocInfo(const QString &, TMapObj *, TMapView *) {
    return ui::mrCancel;
}
