// The picture viewer "Image Viewer": one picture file in a small modal window sized to the picture
// (never larger than 640 x 400 with its frame), centred and reduced to fit with its proportions kept.
#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QString>

#include <stdexcept>

class QMovie;

// The picture layer's refusal: a file it cannot read or an extension no format of it knows.
class EInvalidGraphic : public std::runtime_error {
public:
    explicit EInvalidGraphic(const QString &message);
};

// A picture centred in the widget; one larger than the widget is reduced to fit, keeping its
// proportions, a smaller one keeps its size. Transparent parts show the background colour when one is
// set.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);
    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return FPicture; }
    void SetBackground(const QColor &colour);
    // Where the picture is drawn in the widget.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FPicture;
    QColor FBackground;
};

// A GIF picture (animated when the file holds several frames) shown by a TImage over the colour
// BackgroundColor.
class TGIFImage : public QObject {
    Q_OBJECT
public:
    explicit TGIFImage(TImage *image);
    ~TGIFImage() override;
    // Raises EInvalidGraphic when the file is not a GIF picture that can be read.
    void LoadFromFile(const QString &FileName);
    QColor BackgroundColor;

private:
    void showFrame();
    TImage *FImage;
    QMovie *FMovie = nullptr;
};

class TImageViewForm : public QDialog {
    Q_OBJECT
public:
    explicit TImageViewForm(QWidget *parent = nullptr);
    ~TImageViewForm() override;

    void FormCreate();
    void FormDestroy();
    void InitGifImage();
    // True when the extension is "gif" in lower case.
    static bool IsGifFile(const QString &FileName);
    // Loads the picture (the prepared GIF graphic for IsGifFile, else the format the extension names)
    // and sizes the window to it. Raises EInvalidGraphic.
    void LoadPicture(const QString &FileName);

    TImage *Image = nullptr;
    TGIFImage *FGifImage = nullptr;
};

// The outer size of the viewer's window for a picture: each side the picture's, at most 640 x 400.
QSize ImageViewSize(const QSize &Picture);
// The client size that gives that outer size with a window frame of these margins.
QSize ImageViewClientSize(const QSize &Picture, const QMargins &Frame);
// Whether the viewer reads pictures of this file's extension (letter case aside).
bool IsImageViewerFile(const QString &FileName);
// Shows the picture modally, above the window it is opened from (Owner, any widget of it); returns
// the window's modal result. Raises EInvalidGraphic (no window is shown) when the picture cannot be
// read.
int ShowImage(const QString &FileName, QWidget *Owner = nullptr);
