// Entry points of information windows that are not built yet. Each accepts the click and shows
// nothing; the window's own module replaces its entry point here when it is added.
#include "InfoForms.h"

#include "platform/ui/ui.h"

int ShowReservoirInfo(const QString &, TMapObj *, TMapView *) {
    return ui::mrCancel;
}

int ShowPondInfo(int, TMapObj *, TMapView *) {
    return ui::mrCancel;
}

int ShowStvorInfo(const QString &, TMapObj *, TMapView *) {
    return ui::mrCancel;
}

int ShowDistrictInfo(const QString &, TMapObj *, TMapView *) {
    return ui::mrCancel;
}

int ShowDocInfo(const QString &, TMapObj *, TMapView *) {
    return ui::mrCancel;
}

int ShowSoilInfo(const QString &, TMapObj *, TMapView *) {
    return ui::mrCancel;
}

int ShowAllObjectsInfo(TMapObj *, TMapView *) {
    return ui::mrCancel;
}
