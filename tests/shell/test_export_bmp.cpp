// The export window and the main window's region capture: the designed defaults, fragments marked
// with two clicks, the ground a fragment covers at another scale, the display selection, the file
// formats by name, and the refusals (a bad scale, a file that cannot be written).
#include "search_export_fixture.h"

#include "shell/ExportBMP.h"

#include "kit/render/viewgeometry.h"
#include "kit/render/picture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include <optional>

using namespace searchfixture;

namespace {

QColor townColour() {
    return QColor(int(kTownFill & 0xFF), int((kTownFill >> 8) & 0xFF), int((kTownFill >> 16) & 0xFF));
}

int townPixels(const QImage &img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += qAbs(c.red() - townColour().red()) < 12 && qAbs(c.green() - townColour().green()) < 12 &&
                 qAbs(c.blue() - townColour().blue()) < 12;
        }
    return n;
}

// The whole map's picture size at a scale.
QSize wholeMapSize(int scale) {
    kit::PictureRequest r;
    r.doc = MainForm->MapView()->Document();
    r.scale = scale;
    return kit::pictureArea(r).size();
}

// The window point of a plane point in the main view.
QPoint windowPoint(double x, double y) {
    TMapView *view = MainForm->MapView();
    double px, py;
    view->PlaneToPicture(x, y, px, py);
    return QPoint(int(std::lround(px)) - view->MapLeft(), int(std::lround(py)) - view->MapTop());
}

void click(const QPoint &at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(MainForm->MapView(), button, {}, at);
}

QByteArray head(const QString &file, int bytes) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}

} // namespace

class TestExportBMP : public QObject {
    Q_OBJECT
    std::unique_ptr<Program> FProgram;
    TExportBMPForm *f = nullptr;

    // The town at the centre of the main map, the view at 1:200 000 centred on it, the export shown.
    void start() {
        FProgram = startProgram([](const Folder &folder) {
            rewriteMap(folder, "Admin.sit",
                       {square(kVillage, kCentreX + 3000, kCentreY + 3000, 200, "Sadky"),
                        square(kTown, kCentreX, kCentreY, 1000, "Lozova")});
        });
        centreOn(kCentreX, kCentreY, 200000);
        f = ExportBMPForm;
        MainForm->Component<QAction>("ExportMenuItem")->trigger();
        QVERIFY(f->isVisible());
        QVERIFY(!MainForm->isEnabled());
    }

    QString mapFile(const QString &name) const { return FProgram->folder.mapFolder() + name; }

    // Marks a fragment by its two corners (plane points), clicked with the given buttons. The export
    // window, kept above the main window, is out of the way while the corners are taken, and back above
    // the main window and in front after the second.
    void capture(const kit::PointD &first, const kit::PointD &second, Qt::MouseButton firstButton,
                 Qt::MouseButton secondButton) {
        f->FragmentRadioButton->click();
        f->GetRegionButton->click();
        QVERIFY(MainForm->isEnabled());
        QVERIFY(!f->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(MainForm));
        QCOMPARE(MainForm->FCaptureState, int(csFirstCorner));
        click(windowPoint(first.x, first.y), firstButton);
        QCOMPARE(MainForm->FCaptureState, int(csSecondCorner));
        QVERIFY(!f->isVisible());
        click(windowPoint(second.x, second.y), secondButton);
        QCOMPARE(MainForm->FCaptureState, int(csIdle));
        QVERIFY(f->isVisible());
        QCOMPARE(f->windowHandle()->transientParent(), MainForm->windowHandle());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(f));
        QVERIFY(!MainForm->isEnabled());
    }

    void exportTo(const QString &name, const QString &scale) {
        f->FileNameEdit->setText(name);
        f->ScaleComboBox->setEditText(scale);
        f->ExportButton->click();
    }

private slots:
    void cleanup() {
        if (f && f->isVisible())
            f->close();
        if (MainForm)
            MainForm->FCaptureState = csIdle;
        f = nullptr;
        FProgram.reset();
    }

    // As designed: the whole map at 1:3 000 000 into "default.bmp" in the current folder, then the
    // message naming the file.
    void defaultsWriteTheWholeMap() {
        start();
        QCOMPARE(f->FileNameEdit->text(), QString("default.bmp"));
        QCOMPARE(f->ScaleComboBox->currentText(), QString("3000000"));
        QCOMPARE(f->SelectAreaItemIndex(), 0);
        QVERIFY(!f->GetRegionButton->isEnabled());
        f->ExportButton->click();
        const QString file = mapFile("default.bmp");
        QCOMPARE(QDir::current().absoluteFilePath("default.bmp"), file);
        QCOMPARE(head(file, 2), QByteArray("BM"));
        QCOMPARE(QImage(file, "BMP").size(), wholeMapSize(3000000));
        QCOMPARE(FProgram->dialogs.messageTexts(), QStringList{"Карту успішно збережено в файл default.bmp"});
        QCOMPARE(FProgram->dialogs.messages.last().icon, ui::iconNone);
        QVERIFY(f->isVisible());
        f->CloseButton->click();
        QVERIFY(MainForm->isEnabled());
    }

    // Before any capture a fragment is the stored rectangle: all zeros at first, the whole picture
    // after "Вся карта". A rectangle without width or height (none marked yet, or both corners on one
    // point) frames no ground: the picture is the whole map, never a single pixel.
    void fragmentBeforeAnyCapture() {
        start();
        f->FragmentRadioButton->click();
        QVERIFY(f->GetRegionButton->isEnabled());
        exportTo("zero.bmp", "3000000");
        QCOMPARE(QImage(mapFile("zero.bmp")).size(), wholeMapSize(3000000));
        QCOMPARE(FProgram->dialogs.messageTexts(), QStringList{"Карту успішно збережено в файл zero.bmp"});

        capture({kCentreX, kCentreY}, {kCentreX, kCentreY}, Qt::LeftButton, Qt::LeftButton);
        exportTo("point.bmp", "3000000");
        QCOMPARE(QImage(mapFile("point.bmp")).size(), wholeMapSize(3000000));

        f->WholeMapRadioButton->click();
        QVERIFY(!f->GetRegionButton->isEnabled());
        TMapView *view = MainForm->MapView();
        QCOMPARE(MainForm->FCaptureRect.left(), 0);
        QCOMPARE(MainForm->FCaptureRect.right(), view->MapWidth());
        QCOMPARE(MainForm->FCaptureRect.bottom(), view->MapHeight());
        f->FragmentRadioButton->click();
        exportTo("whole.bmp", "3000000");
        const QSize size = QImage(mapFile("whole.bmp")).size();
        const QSize whole = wholeMapSize(3000000);
        QVERIFY2(qAbs(size.width() - whole.width()) <= 1 && qAbs(size.height() - whole.height()) <= 1,
                 qPrintable(QString("%1x%2").arg(size.width()).arg(size.height())));
    }

    // A fragment marked at 1:200 000 and the same ground marked at 1:400 000 (corners the other way
    // round, other buttons) give the same picture at 1:100 000.
    void sameGroundAtAnotherScale() {
        start();
        const kit::PointD northWest{kCentreX + 1500, kCentreY - 1500},
            southEast{kCentreX - 1500, kCentreY + 1500};
        capture(northWest, southEast, Qt::LeftButton, Qt::RightButton);
        exportTo("first.bmp", "100000");
        const QImage first(mapFile("first.bmp"));
        const double side = 3000 / (100000 * kit::ViewGeometry::kPixelMetresOfSheet); // 113 px
        QVERIFY2(qAbs(first.width() - side) <= 3 && qAbs(first.height() - side) <= 3,
                 qPrintable(QString("%1x%2").arg(first.width()).arg(first.height())));

        f->CloseButton->click();
        centreOn(kCentreX, kCentreY, 400000);
        MainForm->Component<QAction>("ExportMenuItem")->trigger();
        capture(southEast, northWest, Qt::MiddleButton, Qt::LeftButton);
        exportTo("second.bmp", "100000");
        const QImage second(mapFile("second.bmp"));
        QVERIFY(qAbs(second.width() - first.width()) <= 4 && qAbs(second.height() - first.height()) <= 4);
        const int a = townPixels(first), b = townPixels(second);
        QVERIFY2(a > 3000 && qAbs(a - b) < a / 10, qPrintable(QString("%1 / %2").arg(a).arg(b)));
        QCOMPARE(second.pixelColor(second.width() / 2, second.height() / 2), townColour());
    }

    // A fragment shows what the view shows; the whole map is drawn with a cleared selection.
    void displaySelection() {
        start();
        TMapSelect *display = MainForm->MapView()->ViewSelect();
        display->SetMapNumber(-1);
        display->SetLocal(kPolygon, false);
        QVERIFY(MainForm->MapView()->ViewFilter());
        capture({kCentreX + 1500, kCentreY - 1500}, {kCentreX - 1500, kCentreY + 1500}, Qt::LeftButton,
                Qt::LeftButton);
        exportTo("fragment.bmp", "100000");
        QCOMPARE(townPixels(QImage(mapFile("fragment.bmp"))), 0);

        f->WholeMapRadioButton->click();
        exportTo("whole.bmp", "200000");
        QVERIFY(townPixels(QImage(mapFile("whole.bmp"))) > 500);
    }

    // Closing the window while a capture waits (it is brought back from the menu) leaves the capture
    // armed: the next clicks are corners and do not reach the router; "Вибрати фрагмент" again starts
    // over; the cross stays until the second corner.
    void captureStaysArmed() {
        start();
        f->FragmentRadioButton->click();
        f->GetRegionButton->click();
        MainForm->Component<QAction>("ExportMenuItem")->trigger();
        QVERIFY(f->isVisible());
        f->CloseButton->click();
        QVERIFY(!f->isVisible());
        QVERIFY(MainForm->isEnabled());
        QCOMPARE(MainForm->FCaptureState, int(csFirstCorner));
        QVERIFY(!MainForm->MapView()->testAttribute(Qt::WA_SetCursor));

        const QPoint town = windowPoint(kCentreX, kCentreY);
        click(town);
        QCOMPARE(MainForm->FCaptureState, int(csSecondCorner));
        QCOMPARE(MainForm->MapView()->cursor().shape(), Qt::CrossCursor);
        QTest::mouseMove(MainForm->MapView(), town + QPoint(40, 30));
        QCOMPARE(MainForm->MapView()->Canvas()->Lines().size(), size_t(4));

        MainForm->Component<QAction>("ExportMenuItem")->trigger();
        f->GetRegionButton->click();
        QVERIFY(!f->isVisible());
        QCOMPARE(MainForm->FCaptureState, int(csFirstCorner));
        QCOMPARE(MainForm->MapView()->cursor().shape(), Qt::CrossCursor);
        click(town + QPoint(-20, -20), Qt::RightButton);
        click(town + QPoint(20, 20));
        QCOMPARE(MainForm->FCaptureState, int(csIdle));
        QVERIFY(!MainForm->MapView()->testAttribute(Qt::WA_SetCursor));
        QVERIFY(MainForm->MapView()->Canvas()->Lines().empty());
        QVERIFY(f->isVisible());
        QVERIFY(!MainForm->isEnabled());
        QCOMPARE(MainForm->FCaptureRect, QRect(QPoint(town.x() - 20, town.y() - 20), town + QPoint(20, 20)));
        QCOMPARE(MainForm->FCaptureMapLeft, MainForm->MapView()->MapLeft());
        // Not one of the clicks was taken as an information click; once the capture is over, they are.
        QVERIFY(MainForm->Component<QLineEdit>("TypeObjectLabeledEdit")->text().isEmpty());
        f->CloseButton->click();
        click(town);
        QCOMPARE(MainForm->Component<QLineEdit>("TypeObjectLabeledEdit")->text(), QString("Town"));
    }

    // A file that cannot be written: the error names the file and the reason in a whole sentence, no
    // success message, the window stays. "<maps>" stands for the map folder.
    void unwritableFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such folder")
            << "no/such/folder/x.bmp"
            << "Не вдалося зберегти карту в файл \"<maps>no/such/folder/x.bmp\": теки "
               "\"<maps>no/such/folder\" не існує.";
        QTest::newRow("folder that takes no files")
            << "/proc/x.bmp"
            << "Не вдалося зберегти карту в файл \"/proc/x.bmp\": у теці \"/proc\" не можна "
               "створювати файли.";
        QTest::newRow("name of a folder")
            << "old.bmp"
            << "Не вдалося зберегти карту в файл \"<maps>old.bmp\": так названо теку.";
        QTest::newRow("no name") << ""
                                 << "Не вказано ім'я файла, в який зберегти карту.";
    }
    void unwritableFile() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        start();
        QVERIFY(QDir().mkpath(mapFile("old.bmp")));
        exportTo(name, "3000000");
        QCOMPARE(FProgram->dialogs.messageTexts(),
                 QStringList{QString(message).replace("<maps>", FProgram->folder.mapFolder())});
        QCOMPARE(FProgram->dialogs.messages[0].icon, ui::iconError);
        QVERIFY(f->isVisible());
        QVERIFY(!QFile::exists("/proc/x.bmp"));
    }

    // The name of a map the program has open, however it is written, is refused before anything is
    // drawn: the map stays as it was and no success is told.
    void refusesAnOpenMapsName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("the main map") << "Admin.sit";
        QTest::newRow("by its full path") << "%1Admin.sit";
        QTest::newRow("round about") << "../200000/./Admin.sit";
    }
    void refusesAnOpenMapsName() {
        QFETCH(QString, name);
        start();
        const QString map = mapFile("Admin.sit");
        const QByteArray before = head(map, 1 << 30);
        exportTo(name.arg(FProgram->folder.mapFolder()), "3000000");
        const QStringList texts = FProgram->dialogs.messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains("є відкритою картою") && texts[0].contains("Admin.sit"),
                 qPrintable(texts[0]));
        QCOMPARE(FProgram->dialogs.messages[0].icon, ui::iconError);
        QCOMPARE(head(map, 1 << 30), before);
        QVERIFY(f->isVisible());
    }

    // An export cancelled half-way, from its progress window, leaves no file and tells of no success:
    // what was written so far goes, and a file the export was to replace stays as it was.
    void cancelledHalfWay_data() {
        QTest::addColumn<QByteArray>("before"); // empty: no file there
        QTest::newRow("new file") << QByteArray();
        QTest::newRow("replacing a file") << QByteArray("kept");
    }
    void cancelledHalfWay() {
        QFETCH(QByteArray, before);
        start();
        const QString file = mapFile("big.bmp");
        if (!before.isEmpty()) {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write(before) == before.size());
        }
        // A picture of some 1200 rows, written in several strips, its progress shown at once.
        const int scale = int(3000000.0 * wholeMapSize(3000000).height() / 1200);
        f->ProgressDelay = 0;
        QStringList halfWritten;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *progress = f->findChild<QProgressDialog *>();
            if (!progress || progress->maximum() < 4 || progress->value() < progress->maximum() / 2)
                return;
            QVERIFY(progress->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), progress);
            halfWritten =
                QDir(FProgram->folder.mapFolder()).entryList({".big.bmp*"}, QDir::Files | QDir::Hidden);
            progress->cancel();
            watch.stop();
        });
        watch.start(0);
        exportTo("big.bmp", QString::number(scale));
        QCOMPARE(halfWritten.size(), 1); // the picture was on its way
        QCOMPARE(QDir(FProgram->folder.mapFolder()).entryList({"*big.bmp*"}, QDir::Files | QDir::Hidden),
                 before.isEmpty() ? QStringList() : QStringList{"big.bmp"});
        QCOMPARE(head(file, 100), before);
        QVERIFY(!FProgram->dialogs.messageTexts().join('\n').contains("успішно"));
        QVERIFY(f->isVisible());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // An existing file is replaced only when the user says so.
    void asksBeforeReplacing() {
        start();
        const QString file = FProgram->folder.mapFolder() + "old.bmp";
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept");
        old.close();
        FProgram->dialogs.messageAnswers = {ui::mrNo};
        exportTo("old.bmp", "3000000");
        QCOMPARE(FProgram->dialogs.messageTexts().size(), 1);
        QCOMPARE(FProgram->dialogs.messages[0].buttons, ui::mbYesNo);
        QVERIFY(FProgram->dialogs.messages[0].text.contains("old.bmp"));
        QCOMPARE(head(file, 100), QByteArray("kept"));

        FProgram->dialogs.messageAnswers = {ui::mrYes};
        exportTo("old.bmp", "3000000");
        QCOMPARE(head(file, 2), QByteArray("BM"));
        QCOMPARE(FProgram->dialogs.messageTexts().last(), QString("Карту успішно збережено в файл old.bmp"));
    }

    // A picture larger than any file can hold (the whole map at 1:1) is refused at once, before
    // anything is drawn or a file is made; so is one whose file the disk cannot take in full, and
    // the file that was there stays.
    void picturesThatCannotBeWritten_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<qint64>("diskLimit"); // -1: no limit
        QTest::newRow("bitmap at 1:1") << "huge.bmp"
                                       << "1" << qint64(-1);
        QTest::newRow("PNG at 1:1") << "huge.png"
                                    << "1" << qint64(-1);
        QTest::newRow("JPEG at 1:100") << "huge.jpg"
                                       << "100" << qint64(-1);
        QTest::newRow("full disk") << "full.bmp"
                                   << "1000000" << qint64(512);
    }
    void picturesThatCannotBeWritten() {
        QFETCH(QString, name);
        QFETCH(QString, scale);
        QFETCH(qint64, diskLimit);
        start();
        const QString file = mapFile(name);
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the earlier picture");
        old.close();
        {
            std::optional<support::FileSizeLimit> full;
            if (diskLimit >= 0)
                full.emplace(diskLimit);
            exportTo(name, scale);
        }
        const QStringList texts = FProgram->dialogs.messageTexts();
        QCOMPARE(texts.size(), 2); // the question to replace, then the error
        QCOMPARE(FProgram->dialogs.messages[1].icon, ui::iconError);
        QVERIFY(!texts.join('\n').contains("успішно"));
        QCOMPARE(head(file, 100), QByteArray("the earlier picture"));
        QCOMPARE(QDir(FProgram->folder.mapFolder()).entryList({"." + name + "*"}, QDir::Files | QDir::Hidden),
                 QStringList());
        QVERIFY(f->isVisible());
    }

    void badScale_data() {
        QTest::addColumn<QString>("scale");
        for (const char *text : {"", "abc", "0", "-5", "1.5", "100 000"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void badScale() {
        QFETCH(QString, scale);
        start();
        exportTo("bad.bmp", scale);
        QCOMPARE(FProgram->dialogs.messageTexts(), QStringList{"Масштаб має бути цілим додатним числом."});
        QCOMPARE(FProgram->dialogs.messages[0].icon, ui::iconError);
        QVERIFY(!QFile::exists(mapFile("bad.bmp")));
    }

    // PNG and JPEG data for those names; a Windows bitmap for any other.
    void fileFormatByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("signature");
        QTest::newRow("png") << "map.png" << QByteArray("\x89PNG");
        QTest::newRow("jpg") << "map.JPG" << QByteArray("\xFF\xD8\xFF");
        QTest::newRow("jpeg") << "map.jpeg" << QByteArray("\xFF\xD8\xFF");
        QTest::newRow("bmp") << "map.bmp" << QByteArray("BM");
        QTest::newRow("other") << "map.tif" << QByteArray("BM");
        QTest::newRow("none") << "map" << QByteArray("BM");
    }
    void fileFormatByName() {
        QFETCH(QString, name);
        QFETCH(QByteArray, signature);
        start();
        exportTo(name, "1000000");
        QCOMPARE(head(mapFile(name), signature.size()), signature);
        QCOMPARE(QImage(mapFile(name)).size(), wholeMapSize(1000000));
    }

    void browse() {
        start();
        FProgram->dialogs.answerFile("/tmp/chosen.png");
        f->BrowseButton->click();
        QCOMPARE(f->FileNameEdit->text(), QString("/tmp/chosen.png"));
        const ui::FileDialogRequest &request = FProgram->dialogs.fileDialogs.last();
        QCOMPARE(request.kind, ui::FileDialogRequest::Save);
        QCOMPARE(request.filter,
                 QString("Зображення PNG|*.png|Зображення JPEG|*.jpg;*.jpeg|Зображення BMP|*.bmp"));
        QCOMPARE(request.defaultExt, QString("png"));
        FProgram->dialogs.cancelFile();
        f->BrowseButton->click();
        QCOMPARE(f->FileNameEdit->text(), QString("/tmp/chosen.png"));
    }
};

QTEST_MAIN(TestExportBMP)
#include "test_export_bmp.moc"
