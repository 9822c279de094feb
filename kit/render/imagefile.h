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

// Throws std::runtime_error naming the size when a picture of this size cannot be written in the
// format: larger than a bitmap can hold (4 GiB) or, for JPEG, a side beyond the format's limit. The
// writers check it when they open; a caller checks it before it draws anything.
void checkPictureFileSize(QSize size, ImageFileFormat format);

class StripImageWriter {
public:
    static std::unique_ptr<StripImageWriter> create(ImageFileFormat format);
    virtual ~StripImageWriter() = default;

    // Whether the bands must come from the bottom of the picture up (a bitmap stores its rows so).
    virtual bool bottomUp() const { return false; }
    // Starts the file for a picture of this size (checkPictureFileSize). false, with error() set,
    // when it cannot. The file takes its name only when finish() succeeds.
    virtual bool open(const QString &fileName, QSize size) = 0;
    // The next band: full width, its rows top-down; the bands in the order bottomUp() asks for.
    virtual bool writeStrip(const QImage &strip) = 0;
    // Writes what is left and closes the file. false when any step failed.
    virtual bool finish() = 0;
    // Drops a file that could not be written in full; a file of that name that was there before
    // stays as it was.
    virtual void abandon() = 0;

    // Why the last step failed, as the file system or the encoder put it.
    QString error() const { return error_; }

protected:
    QString error_;
};

} // namespace kit
