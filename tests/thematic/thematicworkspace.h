// The thematic dialog as the tests drive it: a map view opened on a fixture with the search context
// the dialog walks, and the dialog shown modally with an action run once it is active.
#pragma once

#include "kit/view/mapobj.h"
#include "kit/core/document.h"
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

// The kit's picture of the whole region at 1:500 000 with the legend of `legendRows` rows that the
// writers put below its south-west corner (sizes in millimetres of the main map's 1:200 000 sheet).
inline QImage paintRegionAndLegend(Workspace &ws, int legendRows) {
    const kit::Frame region = ws.view.Document()->frame();
    const double s = 200.0; // ground metres of a sheet millimetre at 1:200 000
    ws.view.SetPrintScale(500000);
    ws.view.PrintSelect()->Clear();
    ws.view.PrintSelect()->SetFrame(region.y1 - 100 * s, region.x2 + 5 * s, region.y2 + 5 * s,
                                    region.x1 - (10 + legendRows * 12 + 10) * s);
    QImage picture;
    ws.view.PaintPrint(picture);
    return picture;
}

// The colours that cover at most 100 pixels of the picture, described; '' when each covers more.
inline QString coloursNotShown(const QImage &picture, const std::vector<TColor> &colors) {
    QStringList missing;
    const QMap<QRgb, int> pixels = countColours(picture, colors);
    for (auto it = pixels.cbegin(); it != pixels.cend(); ++it)
        if (it.value() <= 100)
            missing << QString("%1 pixels of #%2").arg(it.value()).arg(it.key(), 0, 16);
    return missing.join(", ");
}

} // namespace thematicfixture
