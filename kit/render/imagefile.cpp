/*
 * Writes a picture to a BMP, PNG or JPEG file one band at a time, so only one band is ever in
 * memory. StripImageWriter::create picks the writer; the caller then calls open(), writeStrip()
 * once per band in the order bottomUp() asks for, and finish(), or abandon() after any failure.
 * Every writer shares FileWriter, which owns the SafeFile and stores the first failure's text in
 * error_ whenever a step returns false. PNG and JPEG keep their encoder's state across strips, so
 * one writer serves exactly one picture.
 */
#include "imagefile.h"

#include "common/safefile.h"

#include <QFile>

#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace kit {

namespace {

// A bitmap's header; its sizes are 32-bit, so the whole file stays below 4 GiB.
constexpr qint64 kBmpHeader = 54;
// The largest value a 32-bit unsigned size field can hold; checkPictureFileSize keeps header plus
// pixel rows within it for every format.
constexpr qint64 kMaxBmpFile = 0xFFFFFFFFll;
constexpr int kMaxJpegSide = 65500; // the format's limit

// Never returns: the message carries width, height and format name and is thrown as a
// std::runtime_error holding the text's UTF-8 bytes.
[[noreturn]] void tooLarge(QSize size, const char *format) {
    throw std::runtime_error(QStringLiteral("Рисунок %1 x %2 точек слишком велик для файла %3")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(QLatin1String(format))
                                 .toStdString());
}

// Copies one row of a 32-bit picture into 8-bit R, G, B triples.
void toRgb(const QImage &strip, int y, uint8_t *dst) {
    // The strip is read as 32-bit QRgb pixels and its alpha is dropped; dst must have room for 3 ×
    // width bytes.
    const QRgb *src = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
    for (int x = 0; x < strip.width(); ++x) {
        *dst++ = uint8_t(qRed(src[x]));
        *dst++ = uint8_t(qGreen(src[x]));
        *dst++ = uint8_t(qBlue(src[x]));
    }
}

// The part the writers share: the file, replaced only once it is complete (a failed or abandoned
// export leaves an existing file of that name as it was), and the text of the first failure.
class FileWriter : public StripImageWriter {
public:
    // file_ is null until create() has run, so abandoning a writer that never opened does nothing.
    void abandon() override {
        if (file_)
            file_->cancel();
    }

protected:
    // Called from open(); a second call would replace the earlier SafeFile.
    bool create(const QString &fileName) {
        file_ = std::make_unique<safefile::SafeFile>(fileName);
        if (file_->open())
            return true;
        error_ = file_->errorString();
        return false;
    }
    bool write(const char *data, qint64 size) {
        if (file_->write(data, size))
            return true;
        error_ = file_->errorString();
        return false;
    }
    bool close() {
        // commit() is the step that gives the finished file its name; before it an existing file
        // of that name is untouched.
        if (file_->commit())
            return true;
        error_ = file_->errorString();
        return false;
    }
    std::unique_ptr<safefile::SafeFile> file_;
};

// --- Windows bitmap ----------------------------------------------------------------------------------

class BmpWriter : public FileWriter {
public:
    // Bands arrive bottom band first and writeStrip() reverses the rows inside each band, so the
    // whole file runs from the bottom row up.
    bool bottomUp() const override { return true; }

    bool open(const QString &fileName, QSize size) override {
        // Throws before the file is created, so an oversized picture leaves no file behind.
        checkPictureFileSize(size, ImageFileFormat::Bmp);
        // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, (15 + 3) & ~3 = 16.
        rowBytes_ = (qint64(size.width()) * 3 + 3) & ~qint64(3);
        // Fits in 32 bits because checkPictureFileSize has already bounded it.
        const qint64 fileSize = kBmpHeader + rowBytes_ * size.height();
        if (!create(fileName))
            return false;
        // BITMAPFILEHEADER + BITMAPINFOHEADER, 24 bits, rows stored bottom-up.
        QByteArray header(54, '\0');
        // Stores v little-endian, as every field of the bitmap header is.
        const auto put32 = [&](int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                header[at + i] = char((v >> (8 * i)) & 0xFF);
        };
        header[0] = 'B';
        header[1] = 'M';
        // Offsets 2 file size, 10 pixel data start, 14 info header size, 18 and 22 width and
        // height; a positive height means bottom-up rows, and the compression field at 30 stays 0
        // for uncompressed data.
        put32(2, quint32(fileSize));
        put32(10, 54);
        put32(14, 40);
        put32(18, quint32(size.width()));
        put32(22, quint32(size.height()));
        header[26] = 1;
        header[28] = 24;
        put32(34, quint32(rowBytes_ * size.height()));
        put32(38, 3780); // 96 dpi in pixels per metre
        put32(42, 3780);
        // The padding bytes at the end of row_ are never written to, so they stay zero in every
        // row.
        row_ = QByteArray(int(rowBytes_), '\0');
        return write(header.constData(), header.size());
    }

    bool writeStrip(const QImage &strip) override {
        // The strip's last row goes first to keep the bottom-up order within the band.
        for (int y = strip.height() - 1; y >= 0; --y) {
            const QRgb *src = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
            char *dst = row_.data();
            // Pixels are stored blue, green, red.
            for (int x = 0; x < strip.width(); ++x) {
                *dst++ = char(qBlue(src[x]));
                *dst++ = char(qGreen(src[x]));
                *dst++ = char(qRed(src[x]));
            }
            if (!write(row_.constData(), row_.size()))
                return false;
        }
        return true;
    }

    bool finish() override { return close(); }

private:
    qint64 rowBytes_ = 0;
    QByteArray row_;
};

// --- PNG -----------------------------------------------------------------------------------------------

// 8-bit RGB, each row with the "up" filter (the difference to the row above, which flat map areas
// turn into zeros), deflated as the rows come and written in IDAT chunks of at most 64 KiB.
class PngWriter : public FileWriter {
public:
    // deflating_ is set only after deflateInit succeeds, so a writer that failed to open, or never
    // opened, does not end a stream it never began.
    ~PngWriter() override {
        if (deflating_)
            deflateEnd(&z_);
    }

    bool open(const QString &fileName, QSize size) override {
        checkPictureFileSize(size, ImageFileFormat::Png);
        if (!create(fileName))
            return false;
        width_ = size.width();
        // above_ starts as zeros, so the first row's "up" filter stores its bytes unchanged;
        // filtered_ has one extra leading byte for the filter type.
        raw_.assign(size_t(width_) * 3, 0);
        above_.assign(raw_.size(), 0);
        filtered_.assign(raw_.size() + 1, 0);
        // Deflated bytes gather in out_; each time it fills it goes out as one IDAT chunk, which
        // is what caps a chunk at 64 KiB.
        out_.resize(kChunk);
        if (deflateInit(&z_, 6) != Z_OK) {
            error_ = QStringLiteral("zlib");
            return false;
        }
        deflating_ = true;
        z_.next_out = out_.data();
        z_.avail_out = uInt(out_.size());

        if (!write("\x89PNG\r\n\x1a\n", 8))
            return false;
        // Bytes 10 to 12 stay zero: deflate compression, the standard filter method, no
        // interlacing.
        uint8_t ihdr[13] = {};
        put32(ihdr, uint32_t(size.width()));
        put32(ihdr + 4, uint32_t(size.height()));
        ihdr[8] = 8; // bits per sample
        ihdr[9] = 2; // RGB
        return chunk("IHDR", ihdr, sizeof ihdr);
    }

    bool writeStrip(const QImage &strip) override {
        for (int y = 0; y < strip.height(); ++y) {
            toRgb(strip, y, raw_.data());
            // Bytes wrap modulo 256: 200 above 190 gives 10, 190 above 200 gives 246.
            filtered_[0] = 2; // up
            for (size_t i = 0; i < raw_.size(); ++i)
                filtered_[i + 1] = uint8_t(raw_[i] - above_[i]);
            // The row just converted becomes the one above the next; the old contents left in raw_
            // are overwritten in full by toRgb. above_ also carries over from one strip to the
            // next.
            raw_.swap(above_);
            z_.next_in = filtered_.data();
            z_.avail_in = uInt(filtered_.size());
            // deflateStep flushes out_ whenever it fills, so the input always drains.
            while (z_.avail_in > 0)
                if (!deflateStep(Z_NO_FLUSH))
                    return false;
        }
        return true;
    }

    bool finish() override {
        // Z_FINISH is repeated until the stream ends; Z_BUF_ERROR only means that call could make
        // no progress, and the next one follows a flush.
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            rc = deflate(&z_, Z_FINISH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                error_ = QStringLiteral("zlib");
                return false;
            }
            // Flushes when out_ is full and once more at the end for the last, partly filled
            // chunk.
            if ((z_.avail_out == 0 || rc == Z_STREAM_END) && !flushOut())
                return false;
        }
        // IEND closes the PNG before the file is committed.
        return chunk("IEND", nullptr, 0) && close();
    }

private:
    static constexpr size_t kChunk = 64 * 1024;

    // PNG integers are big-endian.
    static void put32(uint8_t *at, uint32_t v) {
        at[0] = uint8_t(v >> 24), at[1] = uint8_t(v >> 16), at[2] = uint8_t(v >> 8), at[3] = uint8_t(v);
    }

    // Writes length, type, data and a CRC-32 taken over the type and data but not the length.
    bool chunk(const char *type, const uint8_t *data, size_t size) {
        uint8_t head[8];
        put32(head, uint32_t(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (size)
            crc = crc32(crc, data, uInt(size));
        uint8_t tail[4];
        put32(tail, uint32_t(crc));
        return write(reinterpret_cast<const char *>(head), 8) &&
               (size == 0 || write(reinterpret_cast<const char *>(data), qint64(size))) &&
               write(reinterpret_cast<const char *>(tail), 4);
    }

    // Only Z_STREAM_ERROR counts as failure; any other return carries on, with out_ written out
    // once it is full.
    bool deflateStep(int flush) {
        if (deflate(&z_, flush) == Z_STREAM_ERROR) {
            error_ = QStringLiteral("zlib");
            return false;
        }
        return z_.avail_out > 0 || flushOut();
    }

    // Writes the deflated bytes gathered so far as one IDAT chunk.
    bool flushOut() {
        // An empty buffer writes no chunk but is still reset.
        const size_t size = out_.size() - z_.avail_out;
        if (size && !chunk("IDAT", out_.data(), size))
            return false;
        z_.next_out = out_.data();
        z_.avail_out = uInt(out_.size());
        return true;
    }

    z_stream z_{};
    bool deflating_ = false;
    int width_ = 0;
    std::vector<uint8_t> raw_, above_, filtered_, out_;
};

// --- JPEG ----------------------------------------------------------------------------------------------

// The encoder reports its failures by a jump back into the call that failed; each call into it goes
// through guarded(), whose frame holds nothing that needs destroying.
struct JpegErrorManager {
    // mgr comes first, so the jpeg_error_mgr pointer the library holds can be cast back to the
    // whole struct, message and jump buffer included.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Takes the place of the library's error_exit: it formats the message into e->message and jumps
// back to the setjmp in guarded(), never returning into the library.
void jpegFail(j_common_ptr info) {
    auto *e = reinterpret_cast<JpegErrorManager *>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

class JpegWriter : public FileWriter {
public:
    static constexpr int kQuality = 90;

    ~JpegWriter() override { destroy(); }

    // The error manager is in place before start() runs, so a failure inside jpeg_create_compress
    // is caught too.
    bool open(const QString &fileName, QSize size) override {
        checkPictureFileSize(size, ImageFileFormat::Jpeg);
        if (!create(fileName))
            return false;
        row_.assign(size_t(size.width()) * 3, 0);
        out_.resize(kBuffer);
        info_.err = jpeg_std_error(&err_.mgr);
        err_.mgr.error_exit = jpegFail;
        width_ = size.width(), height_ = size.height();
        return guarded(&JpegWriter::start);
    }

    bool writeStrip(const QImage &strip) override {
        for (int y = 0; y < strip.height(); ++y) {
            toRgb(strip, y, row_.data());
            if (!guarded(&JpegWriter::writeRow))
                return false;
        }
        return true;
    }

    // The encoder is destroyed before the file is committed; a failed end leaves both to abandon()
    // or the destructor.
    bool finish() override {
        if (!guarded(&JpegWriter::end))
            return false;
        destroy();
        return close();
    }

    // The encoder goes first, then the file is cancelled; destroy() does nothing if it already
    // ran.
    void abandon() override {
        destroy();
        FileWriter::abandon();
    }

private:
    static constexpr size_t kBuffer = 64 * 1024;

    // The encoder's output goes to the writer's file a buffer at a time; a failed write stops the
    // encoder the way its own errors do.
    struct Destination {
        jpeg_destination_mgr mgr;
        JpegWriter *writer;
    };
    // info->dest points at dest_.mgr, the first member of Destination, so the cast reaches the
    // writer.
    static JpegWriter *writerOf(j_compress_ptr info) {
        return reinterpret_cast<Destination *>(info->dest)->writer;
    }
    static void initDestination(j_compress_ptr info) { writerOf(info)->resetBuffer(); }
    // Called when the buffer is full; the whole buffer is written, and a failed write sets error_
    // and then exits through jpegFail, so guarded() keeps the file system's text.
    static boolean emptyBuffer(j_compress_ptr info) {
        JpegWriter *w = writerOf(info);
        if (!w->write(reinterpret_cast<const char *>(w->out_.data()), qint64(w->out_.size())))
            ERREXIT(info, JERR_FILE_WRITE);
        w->resetBuffer();
        return TRUE;
    }
    // Runs inside jpeg_finish_compress and writes only the filled part of the last buffer.
    static void termDestination(j_compress_ptr info) {
        JpegWriter *w = writerOf(info);
        const size_t size = w->out_.size() - w->dest_.mgr.free_in_buffer;
        if (size && !w->write(reinterpret_cast<const char *>(w->out_.data()), qint64(size)))
            ERREXIT(info, JERR_FILE_WRITE);
    }
    void resetBuffer() {
        dest_.mgr.next_output_byte = out_.data();
        dest_.mgr.free_in_buffer = out_.size();
    }

    // setjmp returns nonzero when jpegFail jumps back; the step then counts as failed and error_
    // keeps whichever text came first.
    bool guarded(void (JpegWriter::*step)()) {
        if (setjmp(err_.jump)) {
            // A failed write has already said why; the encoder's text would only say that it failed.
            if (error_.isEmpty())
                error_ = QString::fromLocal8Bit(err_.message);
            return false;
        }
        (this->*step)();
        return true;
    }

    // created_ is set right after creation so destroy() still runs if any later call fails.
    void start() {
        jpeg_create_compress(&info_);
        created_ = true;
        dest_.mgr.init_destination = initDestination;
        dest_.mgr.empty_output_buffer = emptyBuffer;
        dest_.mgr.term_destination = termDestination;
        dest_.writer = this;
        info_.dest = &dest_.mgr;
        info_.image_width = JDIMENSION(width_);
        info_.image_height = JDIMENSION(height_);
        info_.input_components = 3;
        info_.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info_);
        // TRUE limits the quantization tables to baseline values.
        jpeg_set_quality(&info_, kQuality, TRUE);
        jpeg_start_compress(&info_, TRUE);
    }
    void writeRow() {
        JSAMPROW rows[1] = {row_.data()};
        // One row per call, filled beforehand by toRgb.
        jpeg_write_scanlines(&info_, rows, 1);
    }
    void end() { jpeg_finish_compress(&info_); }

    void destroy() {
        if (created_) {
            jpeg_destroy_compress(&info_);
            created_ = false;
        }
    }

    jpeg_compress_struct info_{};
    JpegErrorManager err_{};
    Destination dest_{};
    bool created_ = false;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> row_;
    std::vector<JOCTET> out_;
};

} // namespace

// Throws for an empty size, which also keeps the division by height below away from zero.
void checkPictureFileSize(QSize size, ImageFileFormat format) {
    const char *name = format == ImageFileFormat::Png    ? "PNG"
                       : format == ImageFileFormat::Jpeg ? "JPEG"
                                                         : "BMP";
    if (size.isEmpty())
        tooLarge(size, name);
    // Every format is held to the bitmap's bound (24 bits a pixel, rows padded to 4 bytes, within
    // 4 GiB), so no picture takes longer to write than the largest bitmap does.
    const qint64 rowBytes = (qint64(size.width()) * 3 + 3) & ~qint64(3);
    // Dividing the limit avoids an overflowing product: width 1000 gives 3000-byte rows and
    // (4294967295 − 54) / 1431655 = 3000, so height 1431655 passes and 1431656 throws.
    if (rowBytes > (kMaxBmpFile - kBmpHeader) / size.height())
        tooLarge(size, name);
    if (format == ImageFileFormat::Jpeg && (size.width() > kMaxJpegSide || size.height() > kMaxJpegSide))
        tooLarge(size, name);
}

// Bmp, and any value not listed, gets the bitmap writer.
std::unique_ptr<StripImageWriter> StripImageWriter::create(ImageFileFormat format) {
    switch (format) {
    case ImageFileFormat::Png:
        return std::make_unique<PngWriter>();
    case ImageFileFormat::Jpeg:
        return std::make_unique<JpegWriter>();
    case ImageFileFormat::Bmp:
        break;
    }
    return std::make_unique<BmpWriter>();
}

} // namespace kit
