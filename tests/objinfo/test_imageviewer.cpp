// The picture viewer: the window's size for a picture, the two ways a GIF is read, the formats it
// refuses, the round trip of a GIF written by the demo region's writer, and the metafiles it draws.
#include "demo/writers.h"
#include "objinfo/ImageViewer.h"
#include "support/support.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A picture with a transparent top-left pixel over a green field.
QImage fieldWithHole(int w, int h) {
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(QColor(0, 170, 0));
    picture.setPixelColor(0, 0, Qt::transparent);
    return picture;
}

} // namespace

class TestImageViewer : public QObject {
    Q_OBJECT
private slots:
    void init() { FUi = std::make_unique<support::ScriptedUi>(); }
    void cleanup() { FUi.reset(); }

    // The outer size follows the picture up to 640 x 400; the picture is centred and reduced to fit
    // the client area (the window less its frame) with its proportions kept, so even a small picture
    // is reduced slightly.
    void windowSize_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("window");
        QTest::newRow("wide") << QSize(1000, 300) << QSize(640, 300);
        QTest::newRow("small") << QSize(200, 100) << QSize(200, 100);
        QTest::newRow("large") << QSize(1280, 1000) << QSize(640, 400);
    }
    void windowSize() {
        QFETCH(QSize, picture);
        QFETCH(QSize, window);
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString file = FDir.filePath("picture.bmp");
        QVERIFY(image.save(file, "BMP"));
        QCOMPARE(ImageViewSize(picture), window);
        // With the frame a window manager adds (borders and a caption) the outer size stays the same.
        QCOMPARE(ImageViewClientSize(picture, QMargins(4, 23, 5, 6)), window - QSize(9, 29));

        QSize shownWindow, shownPicture, client;
        QRect rect;
        support::whenModalShown([&](QWidget *d) {
            auto *form = qobject_cast<TImageViewForm *>(d);
            QVERIFY(form);
            QCOMPARE(form->windowTitle(), QString("Image Viewer"));
            shownWindow = form->frameGeometry().size();
            shownPicture = form->Image->Picture().size();
            rect = form->Image->PictureRect();
            client = form->Image->size();
            form->close();
        });
        QCOMPARE(ShowImage(file), int(ui::mrCancel));
        QCOMPARE(shownWindow, window);
        QCOMPARE(shownPicture, picture);
        QVERIFY(client.width() < window.width() && client.height() < window.height());
        QCOMPARE(rect.size(), picture.scaled(client, Qt::KeepAspectRatio));
        QVERIFY(qAbs(rect.center().x() - client.width() / 2) <= 1);
        QVERIFY(qAbs(rect.center().y() - client.height() / 2) <= 1);
    }

    // "gif" in lower case goes to the prepared GIF graphic, transparent parts over the window colour;
    // "GIF" is read by the picture layer, its transparent parts kept transparent.
    void gifByLetterCase_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("gif") << "field.gif" << true;
        QTest::newRow("GIF") << "field.GIF" << false;
    }
    void gifByLetterCase() {
        QFETCH(QString, name);
        QFETCH(bool, prepared);
        QCOMPARE(TImageViewForm::IsGifFile(name), prepared);
        const QString file = FDir.filePath(name);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(demo::gifBytes(fieldWithHole(300, 120)));
        out.close();

        TImageViewForm form;
        form.LoadPicture(file);
        const QImage shown = form.Image->Picture();
        QCOMPARE(shown.size(), QSize(300, 120));
        QCOMPARE(shown.pixelColor(5, 5), QColor(0, 170, 0));
        if (prepared)
            QCOMPARE(shown.pixelColor(0, 0), form.palette().color(QPalette::Base));
        else
            QCOMPARE(shown.pixelColor(0, 0).alpha(), 0);
    }

    // Other extensions and unreadable files (also a picture of another kind named as a metafile) are refused
    // through the default error box, and no window is shown; a name without an extension is read by its
    // content.
    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("message");
        QTest::newRow("tif") << "a.tif" << QByteArray("BMP") << "Невідоме розширення файла зображення (.tif)";
        QTest::newRow("png") << "a.png" << QByteArray("PNG") << "Невідоме розширення файла зображення (.png)";
        QTest::newRow("not a wmf") << "a.wmf" << QByteArray("BMP") << "Не вдалося прочитати зображення";
        QTest::newRow("not an emf") << "a.emf" << QByteArray("BMP") << "Не вдалося прочитати зображення";
        QTest::newRow("not a jpeg") << "a.jpg" << QByteArray() << "Не вдалося прочитати зображення";
        QTest::newRow("missing") << "none.bmp" << QByteArray("-") << "Не вдалося прочитати зображення";
        QTest::newRow("no extension, png") << "picture" << QByteArray("PNG") << "Невідомий формат зображення";
    }
    void refusals() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QString, message);
        const QString file = FDir.filePath(name);
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        if (format.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("text, not a picture");
        } else if (format != "-") {
            QVERIFY(image.save(file, format.constData()));
        }
        // A window shown in spite of the error would be closed here and counted.
        auto shown = std::make_shared<bool>(false);
        QTimer::singleShot(100, qApp, [shown] {
            if (QWidget *modal = QApplication::activeModalWidget())
                *shown = true, modal->close();
        });
        QVERIFY(!ui::Guarded([&] { ShowImage(file); }));
        QTest::qWait(200);
        QVERIFY(!*shown);
        QCOMPARE(FUi->messages.size(), 1);
        QVERIFY2(FUi->messages.first().text.startsWith(message), qPrintable(FUi->messages.first().text));
        QCOMPARE(FUi->messages.first().icon, ui::iconError);
    }

    // A metafile, WMF or EMF whatever the letter case, is drawn at its own size on white: the window
    // shows its figures where the metafile puts them.
    void metafiles_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("wmf") << "drawing.wmf";
        QTest::newRow("emf") << "drawing.emf";
        QTest::newRow("EMF") << "DRAWING.EMF";
    }
    void metafiles() {
        QFETCH(QString, name);
        using F = demo::MetaFigure;
        const QSize size(200, 100);
        const std::vector<F> figures = {
            {F::Rectangle, {{20, 20}, {79, 59}}, QColor(Qt::red), QColor(Qt::black), 1},
            {F::Ellipse, {{100, 10}, {179, 89}}, QColor(Qt::blue), {}, 1},
            {F::Polygon, {{10, 65}, {90, 65}, {50, 99}}, QColor(Qt::green), {}, 1},
            {F::Polyline, {{100, 97}, {150, 72}, {199, 97}}, {}, QColor(Qt::black), 2},
        };
        QFile out(FDir.filePath(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(name.endsWith("wmf") ? demo::wmfBytes(size, figures) : demo::emfBytes(size, figures));
        out.close();

        QImage shown;
        QRect rect;
        QSize picture;
        support::whenModalShown([&](QWidget *d) {
            auto *form = qobject_cast<TImageViewForm *>(d);
            QVERIFY(form);
            picture = form->Image->Picture().size();
            rect = form->Image->PictureRect();
            shown = form->Image->grab().toImage();
            form->close();
        });
        QCOMPARE(ShowImage(out.fileName()), int(ui::mrCancel));
        QVERIFY(qAbs(picture.width() - size.width()) <= 1 && qAbs(picture.height() - size.height()) <= 1);
        // A point of the metafile's drawing as the window shows it.
        auto at = [&](int x, int y) {
            return shown.pixelColor(rect.left() + x * rect.width() / picture.width(),
                                    rect.top() + y * rect.height() / picture.height());
        };
        auto near = [](QColor c, QColor expected) {
            return qAbs(c.red() - expected.red()) < 40 && qAbs(c.green() - expected.green()) < 40 &&
                   qAbs(c.blue() - expected.blue()) < 40;
        };
        QVERIFY2(near(at(50, 40), Qt::red), qPrintable(at(50, 40).name()));
        QVERIFY2(near(at(140, 50), Qt::blue), qPrintable(at(140, 50).name()));
        QVERIFY2(near(at(50, 75), Qt::green), qPrintable(at(50, 75).name()));
        QVERIFY2(near(at(90, 40), Qt::white), qPrintable(at(90, 40).name()));
        QVERIFY2(near(at(10, 10), Qt::white), qPrintable(at(10, 10).name()));
        // A line is not filled.
        QVERIFY2(near(at(150, 93), Qt::white), qPrintable(at(150, 93).name()));
    }

    void noExtensionReadByContent() {
        const QString file = FDir.filePath("picture");
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(file, "BMP"));
        TImageViewForm form;
        form.LoadPicture(file);
        QCOMPARE(form.Image->Picture().size(), QSize(20, 10));
    }

private:
    std::unique_ptr<support::ScriptedUi> FUi;
    QTemporaryDir FDir;
};

QTEST_MAIN(TestImageViewer)
#include "test_imageviewer.moc"
