// Picture files written band by band: a picture larger than memory can still be written, because
// only one band of it is held at a time. Windows bitmaps (24 bits, rows bottom-up), PNG (8-bit RGB,
// deflated as it goes) and JPEG (baseline, quality 90).
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace kit {

enum class ImageFileFormat { Bmp, Png, Jpeg };

class StripImageWriter {
public:
    static std::unique_ptr<StripImageWriter> create(ImageFileFormat format);
    virtual ~StripImageWriter() = default;

    // Whether the bands must come from the bottom of the picture up (a bitmap stores its rows so).
    virtual bool bottomUp() const { return false; }
    // Creates the file for a picture of this size. false, with error() set, when it cannot.
    virtual bool open(const QString &fileName, QSize size) = 0;
    // The next band: full width, its rows top-down; the bands in the order bottomUp() asks for.
    virtual bool writeStrip(const QImage &strip) = 0;
    // Writes what is left and closes the file. false when any step failed.
    virtual bool finish() = 0;
    // Closes and removes a file that could not be written in full.
    virtual void abandon() = 0;

    // Why the last step failed, as the file system or the encoder put it.
    QString error() const { return error_; }

protected:
    QString error_;
};

} // namespace kit
