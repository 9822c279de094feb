// TMapView: the map window. It shows a map document (the main map, its user maps, matrices and
// rasters) at a display scale, scrolls over the whole map picture, converts between plane metres
// and picture pixels, reports mouse events in window pixels, and paints its print area into bitmaps.
//
// Coordinates: the whole map picture at scale n has one pixel per 0.264583 mm of the sheet
// (96 dpi), i.e. n * 0.000264583 metres of ground. Picture x grows eastwards (plane Y), picture y
// downwards (plane X decreasing). The scroll position (MapLeft, MapTop) is the picture pixel at the
// window's top-left corner; a window point (X, Y) is the picture point (MapLeft + X, MapTop + Y).
#pragma once

#include "mapconst.h"
#include "maplists.h"
#include "mapselect.h"

#include "kit/gisacces.h"

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPen>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace kit {
class MapDocument;
class ViewGeometry;
struct Highlight;
struct PictureRequest;
struct RenderRequest;
enum class ImageFileFormat;
} // namespace kit

class TMapObj;

// What the caller draws straight onto the view after a repaint (the rubber rectangle of a region
// capture). It lasts until the next repaint of the view.
class TMapCanvas {
public:
    explicit TMapCanvas(QWidget *owner) : owner_(owner) {}

    QPen &Pen() { return pen_; }
    void SetPen(const QPen &pen) { pen_ = pen; }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Clear();

    const std::vector<std::pair<QLine, QPen>> &Lines() const { return lines_; }

private:
    QWidget *owner_;
    QPen pen_{Qt::black, 1};
    QPoint pos_;
    std::vector<std::pair<QLine, QPen>> lines_;
};

class TMapView : public QWidget {
    Q_OBJECT
public:
    explicit TMapView(QWidget *parent = nullptr);
    ~TMapView() override;

    // --- the open map -------------------------------------------------------------------------
    // The full path of the open main map; '' without one (also after a failed open).
    QString MapFileName() const;
    // Closes the open map with everything attached, then opens the named file (a full path). ''
    // just closes.
    void SetMapFileName(const QString &fileName);
    bool MapOpen(const QString &fileName, bool show);
    void MapClose();

    // Whether the open map is shown; false without a map.
    bool MapView() const;
    void SetMapView(bool show);

    // A map file name as the view's lists take it: a relative name lies in the main map's folder.
    QString MapFolderPath(const QString &fileName) const;
    // Whether the file is one the view has open: its main map, a user map, a matrix or a raster.
    // Writing a new file under that name would replace what the view shows. A relative name is
    // taken from the current folder, as a file written under it would be.
    bool HasOpenFile(const QString &fileName) const;

    kit::MapDocument *Document() const;
    // The handle the core calls take for this view's map; 0 without a map.
    HMAP MapHandle() const;

    // --- scale, picture and scroll --------------------------------------------------------------
    int ViewScale() const;
    void SetViewScale(int scale); // limited to what the view supports; read it back
    // The whole picture at the current scale, pixels: it spans the main map and the shown user maps.
    int MapWidth() const;
    int MapHeight() const;
    int MapLeft() const; // scroll position, picture pixels
    int MapTop() const;
    void SetMapLeft(int left); // clamped to [0, MapWidth() - width()]
    void SetMapTop(int top);   // clamped to [0, MapHeight() - height()]

    int PlaceOut() const { return placeOut_; }
    void SetPlaceOut(int kind) { placeOut_ = kind; }

    void PlaneToPicture(double x, double y, double &px, double &py) const;
    void PictureToPlane(double px, double py, double &x, double &y) const;
    // Sets the scale and scrolls so that the plane point lies at the window centre (held back by
    // the picture's edges).
    void SetViewScaleAbout(double planeX, double planeY, int scale);
    // The same with the point given in picture pixels at the current scale.
    void SetViewScaleAboutPicture(double px, double py, int scale);

    // Repaints at once / on the next turn of the event loop. Both redraw the map picture.
    void Refresh();
    void Repaint();

    // --- mouse and canvas ---------------------------------------------------------------------
    TMapCanvas *Canvas() { return &canvas_; }

    // --- lists ---------------------------------------------------------------------------------
    TMapSites *MapSites() { return &sites_; }
    TMapMtrs *MapMtrs() { return &mtrs_; }
    TMapRsts *MapRsts() { return &rsts_; }
    TMapLists *MapLists() { return &lists_; }
    TMapLayers *MapLayers() { return &layers_; }
    TMapSemantics *MapSemantics() { return &semantics_; }

    // --- display and print selection -------------------------------------------------------------
    TMapSelect *ViewSelect() { return &viewSelect_; }
    bool ViewFilter() const { return viewFilter_; } // draw only what ViewSelect() passes
    void SetViewFilter(bool on);

    TMapSelect *PrintSelect(); // made on first use
    int PrintScale() const { return printScale_; }
    void SetPrintScale(int scale) { printScale_ = scale; }

    // The print area in pixels at the print scale: the whole picture when the print selection
    // has no frame, else its ground frame.
    QSize PrintFrameSize();
    // Paints the print area at the print scale into the image (sized to the area), applying the
    // print selection to every site; the view's scale and display selection are left as they were.
    // Throws std::runtime_error when the picture is too large to be held in memory.
    void PaintPrint(QImage &image);
    // The request behind PaintPrint at a given scale: the print area's ground, its choice of objects
    // and the held objects. kit::makePicture() paints it without touching the view.
    kit::PictureRequest PrintRequest(int scale);
    // The same picture written to a Windows bitmap file in strips, so that pictures larger than
    // memory can be written. false when the file cannot be written.
    bool PaintPrintToBmp(const QString &fileName);
    // The same in any of the picture file formats; a file that could not be written in full is
    // removed, and `error` tells why. Throws std::runtime_error when the picture is too large for
    // the format or for a strip to be held in memory. `progress`, when given, hears after each strip
    // how many of how many are written; its false stops the writing, which then leaves no file (an
    // older file of that name stays as it was) and returns false with `error` empty.
    using PrintProgress = std::function<bool(int done, int total)>;
    bool PaintPrintToFile(const QString &fileName, kit::ImageFileFormat format, QString *error = nullptr,
                          const PrintProgress &progress = {});

    // --- the components held on this view ---------------------------------------------------------
    void registerObject(TMapObj *obj);
    void unregisterObject(TMapObj *obj);
    const std::vector<TMapObj *> &heldObjects() const { return held_; }

    // Geometry of the picture at the current scale.
    const kit::ViewGeometry &Geometry() const;
    // The window's picture as the view draws it (map and highlights), without the caller's canvas.
    QImage grabPicture();

signals:
    void OnMouseUp(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(QObject *sender, Qt::KeyboardModifiers shift, int x, int y);
    void OnMapChanged(); // a map was opened or closed

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Brings the window's picture up to date for the area (picture pixels) it shows.
    void updatePicture(const QRect &area);
    const kit::ViewGeometry &pictureGeometry() const;
    kit::RenderRequest renderRequest(const kit::ViewGeometry &g, const QRect &area, TMapSelect *filter,
                                     bool highlights) const;
    std::vector<kit::Highlight> highlights() const;
    struct Impl;
    std::unique_ptr<Impl> d;
    int placeOut_ = PP_PLANE;
    bool viewFilter_ = false;
    int printScale_ = 100000;
    TMapCanvas canvas_{this};
    TMapSites sites_{this};
    TMapMtrs mtrs_{this};
    TMapRsts rsts_{this};
    TMapLists lists_{this};
    TMapLayers layers_{this};
    TMapSemantics semantics_{this};
    TMapSelect viewSelect_{this};
    std::unique_ptr<TMapSelect> printSelect_;
    std::vector<TMapObj *> held_;
};
