// A small framed rectangle filled with one colour; the thematic dialogs let the user pick colours
// by pressing on it.
#pragma once

#include <QColor>
#include <QFrame>

class ColorShape : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor)

public:
    explicit ColorShape(QWidget *parent = nullptr);

    QColor brushColor() const { return brush_; }
    void setBrushColor(const QColor &color);

signals:
    // Any mouse button pressed on the shape.
    void mouseDown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QColor brush_ = Qt::white;
};
