// The thematic dialog as the tests drive it: a map view opened on a fixture with the search context
// the dialog walks, and the dialog shown modally with an action run once it is active.
#pragma once

#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "tests/support/support.h"
#include "thematic/thematic.h"
#include "thematic/thematic_diag.h"

#include <QDialog>
#include <QImage>
#include <QMap>
#include <QTest>

#include <functional>

namespace thematicfixture {

template <class T> T *child(QWidget *form, const char *name) {
    T *w = form->findChild<T *>(name);
    if (!w)
        qWarning("no child %s", name);
    return w;
}

struct Workspace {
    TMapView view;
    TMapObj obj;
    TMapFind find;
    explicit Workspace(const QString &mainPath) {
        view.resize(600, 400);
        view.MapOpen(mainPath, true);
        obj.SetMapView(&view);
        find.SetMapView(&view);
        find.SetMapObj(&obj);
    }
};

// Shows the dialog modally and runs the action once it is active (its lists filled); the dialog is
// cancelled afterwards unless the action closed it. Returns the dialog's result.
template <class Form> void whenFormActive(const std::function<void(Form *)> &action) {
    support::whenModalShown([action](QWidget *modal) {
        auto *form = qobject_cast<Form *>(modal);
        if (form && QTest::qWaitForWindowActive(form))
            action(form);
        else
            qWarning("the dialog did not become active");
        if (modal->isVisible())
            static_cast<QDialog *>(modal)->reject();
    });
}

inline int runDialog(Workspace &ws, const std::function<void(TThematicForm *)> &action) {
    whenFormActive(action);
    return ShowThematicForm(nullptr, &ws.view, &ws.find, &ws.obj);
}

// The same for the cartodiagram dialog.
inline int runDiagramDialog(Workspace &ws, const std::function<void(TThematicDiagramsForm *)> &action) {
    whenFormActive(action);
    return ShowThematicDiagramsForm(nullptr, &ws.view, &ws.find, &ws.obj);
}

// How many pixels of the picture have each of the colours.
inline QMap<QRgb, int> countColours(const QImage &picture, const std::vector<TColor> &colors) {
    QMap<QRgb, int> pixels;
    for (TColor c : colors)
        pixels.insert(qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c)), 0);
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            auto it = pixels.find(line[x] | 0xFF000000u);
            if (it != pixels.end())
                ++*it;
        }
    }
    return pixels;
}

} // namespace thematicfixture
