#include "ImageViewer.h"
#include "ui_ImageViewer.h"

#include "platform/ui/ui.h"
#include "interfaces/door.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWindow>

#include <cstdlib>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace {

constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 400;
// The largest side a metafile is drawn with.
constexpr int kMaxMetafileSide = 4096;

// The picture layer's formats by extension (lower case).
QByteArray formatOfExtension(const QString &extension) {
    const QString e = extension.toLower();
    if (e == QLatin1String("bmp"))
        return "bmp";
    if (e == QLatin1String("ico"))
        return "ico";
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg"))
        return "jpeg";
    if (e == QLatin1String("gif"))
        return "gif";
    if (e == QLatin1String("wmf"))
        return "wmf";
    if (e == QLatin1String("emf"))
        return "emf";
    return {};
}

QString extensionOf(const QString &FileName) {
    const QString name = QFileInfo(FileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// A Windows metafile (placeable or not) as SVG, through the metafile library's SVG device; empty
// when the library cannot read it.
QByteArray wmfAsSvg(QByteArray data) {
    wmfAPI *api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    // Its messages and debugging notes would go to the terminal; a file it cannot read is reported
    // here instead.
    if (wmf_api_create(&api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG,
                       &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return {};
    }
    QByteArray svg;
    if (wmf_mem_open(api, reinterpret_cast<unsigned char *>(data.data()), long(data.size())) == wmf_E_None) {
        wmfD_Rect frame{};
        if (wmf_scan(api, 0, &frame) == wmf_E_None) {
            wmf_svg_t *device = WMF_SVG_GetData(api);
            device->out = wmf_stream_create(api, nullptr);
            device->bbox = frame;
            // The picture's size on a screen of 96 dots per inch.
            unsigned int width = 0, height = 0;
            wmf_display_size(api, &width, &height, 96, 96);
            device->width = width;
            device->height = height;
            const bool played = wmf_play(api, 0, &frame) == wmf_E_None;
            char *text = nullptr;
            unsigned long length = 0;
            wmf_stream_destroy(api, device->out, &text, &length);
            if (played && text) {
                svg = QByteArray(text, qsizetype(length));
                // The device writes lines as polylines without a fill, which SVG fills black.
                svg.replace("<polyline ", "<polyline fill=\"none\" ");
            }
            if (text)
                wmf_free(api, text);
        }
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    return svg;
}

// An enhanced metafile as SVG; empty when the converter cannot read it.
QByteArray emfAsSvg(QByteArray data) {
    generatorOptions options{};
    char noNameSpace[] = "";
    options.nameSpace = noNameSpace;
    options.svgDelimiter = true;
    options.emfplus = true;
    char *text = nullptr;
    size_t length = 0;
    const bool converted = emf2svg(data.data(), size_t(data.size()), &text, &length, &options) == 1;
    const QByteArray svg = converted && text ? QByteArray(text, qsizetype(length)) : QByteArray();
    std::free(text);
    return svg;
}

// A metafile drawn at its own size on white paper: it is converted to SVG, which Qt draws.
QImage readMetafile(const QString &FileName, const QByteArray &format) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInvalidGraphic(
            QStringLiteral("Не вдалося прочитати зображення %1: %2").arg(FileName, file.errorString()));
    const QByteArray data = file.readAll();
    const QByteArray svg = format == "wmf" ? wmfAsSvg(data) : emfAsSvg(data);
    QSvgRenderer renderer(svg);
    // A metafile names its own size, which may be anything: one larger than a big screen is drawn
    // reduced, since the window shows it reduced anyway.
    QSize size = renderer.defaultSize();
    if (size.width() > kMaxMetafileSide || size.height() > kMaxMetafileSide)
        size.scale(kMaxMetafileSide, kMaxMetafileSide, Qt::KeepAspectRatio);
    QImage picture;
    if (renderer.isValid() && !size.isEmpty())
        picture = QImage(size, QImage::Format_RGB32); // null when the size cannot be held
    if (picture.isNull())
        throw EInvalidGraphic(
            QStringLiteral("Не вдалося прочитати зображення %1: файл не є метафайлом, який можна прочитати.")
                .arg(FileName));
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return picture;
}

QImage readPicture(const QString &FileName, const QByteArray &format) {
    if (format == "wmf" || format == "emf")
        return readMetafile(FileName, format);
    QImageReader reader(FileName, format);
    // A name without an extension: the format is told by the content, among the same formats.
    if (format.isEmpty()) {
        reader.setDecideFormatFromContent(true);
        const QByteArray found = reader.format();
        if (found != "bmp" && found != "ico" && found != "jpeg" && found != "gif")
            throw EInvalidGraphic(QStringLiteral("Невідомий формат зображення: %1").arg(FileName));
    }
    QImage picture = reader.read();
    if (picture.isNull())
        throw EInvalidGraphic(
            QStringLiteral("Не вдалося прочитати зображення %1: %2").arg(FileName, reader.errorString()));
    return picture;
}

} // namespace

EInvalidGraphic::EInvalidGraphic(const QString &message) : std::runtime_error(message.toStdString()) {}

TImage::TImage(QWidget *parent) : QWidget(parent) {}

void TImage::SetPicture(const QImage &picture) {
    FPicture = picture;
    update();
}

void TImage::SetBackground(const QColor &colour) {
    FBackground = colour;
    update();
}

QRect TImage::PictureRect() const {
    if (FPicture.isNull())
        return {};
    QSize size = FPicture.size();
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void TImage::paintEvent(QPaintEvent *) {
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect target = PictureRect();
    if (FBackground.isValid())
        painter.fillRect(target, FBackground);
    painter.drawImage(target, FPicture);
}

TGIFImage::TGIFImage(TImage *image) : QObject(image), FImage(image) {}

TGIFImage::~TGIFImage() = default;

void TGIFImage::LoadFromFile(const QString &FileName) {
    delete FMovie;
    FMovie = new QMovie(FileName, "gif", this);
    if (!FMovie->isValid() || !FMovie->jumpToFrame(0) || FMovie->currentImage().isNull())
        throw EInvalidGraphic(QStringLiteral("Не вдалося прочитати зображення GIF %1").arg(FileName));
    showFrame();
    connect(FMovie, &QMovie::frameChanged, this, [this] { showFrame(); });
    if (FMovie->frameCount() != 1)
        FMovie->start();
}

// Each frame over the background colour, so that transparent parts show that colour.
void TGIFImage::showFrame() {
    const QImage frame = FMovie->currentImage();
    QImage picture(frame.size(), QImage::Format_RGB32);
    picture.fill(BackgroundColor.isValid() ? BackgroundColor : QColor(Qt::white));
    QPainter painter(&picture);
    painter.drawImage(0, 0, frame);
    painter.end();
    FImage->SetPicture(picture);
}

TImageViewForm::TImageViewForm(QWidget *parent) : QDialog(parent) {
    Ui::TImageViewForm form;
    form.setupUi(this);
    setObjectName(QStringLiteral("ImageViewForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    Image = form.Image;
    FormCreate();
}

TImageViewForm::~TImageViewForm() {
    FormDestroy();
}

void TImageViewForm::FormCreate() {
    InitGifImage();
}

void TImageViewForm::FormDestroy() {
    // The picture owns the graphic; only the reference goes.
    FGifImage = nullptr;
}

void TImageViewForm::InitGifImage() {
    FGifImage = new TGIFImage(Image);
    FGifImage->BackgroundColor = palette().color(QPalette::Base);
}

bool TImageViewForm::IsGifFile(const QString &FileName) {
    return extensionOf(FileName) == QLatin1String("gif");
}

void TImageViewForm::LoadPicture(const QString &FileName) {
    if (IsGifFile(FileName)) {
        FGifImage->LoadFromFile(FileName);
    } else {
        const QString extension = extensionOf(FileName);
        const QByteArray format = formatOfExtension(extension);
        if (!extension.isEmpty() && format.isEmpty())
            throw EInvalidGraphic(
                QStringLiteral("Невідоме розширення файла зображення (.%1)").arg(extension));
        Image->SetPicture(readPicture(FileName, format));
    }

    // The sizes are the window's outer ones: the frame and caption come off the client area.
    winId();
    QMargins frame;
    if (QWindow *window = windowHandle())
        frame = window->frameMargins();
    // A window manager frames a window only once it is on the screen, and until then reports no frame;
    // the frame it gave the main window is the one this window gets.
    if (frame.isNull())
        if (TMainDoor *door = MainDoor(); door && door->Window() && door->Window()->windowHandle())
            frame = door->Window()->windowHandle()->frameMargins();
    resize(ImageViewClientSize(Image->Picture().size(), frame));
}

QSize ImageViewSize(const QSize &Picture) {
    return QSize(std::min(Picture.width(), kMaxWidth), std::min(Picture.height(), kMaxHeight));
}

QSize ImageViewClientSize(const QSize &Picture, const QMargins &Frame) {
    const QSize outer = ImageViewSize(Picture);
    return QSize(std::max(1, outer.width() - Frame.left() - Frame.right()),
                 std::max(1, outer.height() - Frame.top() - Frame.bottom()));
}

bool IsImageViewerFile(const QString &FileName) {
    return !formatOfExtension(extensionOf(FileName)).isEmpty();
}

int ShowImage(const QString &FileName, QWidget *Owner) {
    TImageViewForm form(Owner ? Owner->window() : nullptr);
    form.LoadPicture(FileName);
    // Centred on the main window.
    if (TMainDoor *door = MainDoor(); door && door->Window() && door->Window()->isVisible()) {
        const QRect owner = door->Window()->frameGeometry();
        form.move(owner.center() - QPoint(form.width() / 2, form.height() / 2));
    }
    const int result = form.exec();
    return result == QDialog::Rejected ? int(ui::mrCancel) : result;
}
