/*
 * Paints a framed rectangle in the stored brush colour, with a black outline or the palette's
 * disabled text colour when disabled, and turns any mouse press into the mouseDown signal.
 */
#include "colorshape.h"

#include <QMouseEvent>
#include <QPainter>

ColorShape::ColorShape(QWidget *parent) : QFrame(parent) {}

void ColorShape::setBrushColor(const QColor &color) {
    brush_ = color;
    update();
}

void ColorShape::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QColor pen =
        isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::WindowText);
    p.setPen(pen);
    p.setBrush(brush_);
    // Shrinking the rectangle by one pixel at the right and bottom keeps the outline's far edges
    // inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColorShape::mousePressEvent(QMouseEvent *event) {
    event->accept();
    emit mouseDown();
}
