// A picture of a map document, asked for without any widget: a document, the ground it shows, a
// scale and (optionally) a size in; a picture out. The information forms' map pictures and the
// view's print path both come through here, on the one painting path renderMap().
#pragma once

#include "renderer.h"

#include <QImage>
#include <QSize>

namespace kit {

struct PictureRequest {
    const MapDocument *doc = nullptr;
    Frame frame;   // the ground shown; an invalid frame shows the whole document
    int scale = 0; // the picture's scale (1:scale)
    QSize size;    // empty: the frame's size at the scale; else this size from the frame's top-left
    std::function<bool(int site, ObjectRef)> filter; // empty: every object
    std::vector<Highlight> highlights;
};

// The picture's rectangle in pixels of the whole map picture at the request's scale.
QRect pictureArea(const PictureRequest &request);

// Paints the picture. Throws std::runtime_error when it is too large to be held in memory; a
// request without a document gives a null image.
QImage makePicture(const PictureRequest &request);

// Throws std::runtime_error naming the size when a picture of this area cannot be held in memory.
void checkPictureSize(const QRect &area);

} // namespace kit
