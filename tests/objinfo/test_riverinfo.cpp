// The river information form: the refit of the object picture, the passport, the indicator chart,
// the picture page and the view scale put back when the form closes.
#include "objinfofixture.h"

#include "objinfo/DocumentsF.h"
#include "objinfo/InfoClick.h"
#include "objinfo/RiverInfo.h"
#include "platform/numbers/numbers.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGraphicsSimpleTextItem>
#include <QTabWidget>

#include <cmath>

using objinfofixture::Program;

namespace {

QList<qreal> bars(TRiverInfoForm *form) {
    QList<qreal> values;
    QBarSet *set = form->Series1->barSets().value(0);
    for (int i = 0; i < set->count(); ++i)
        values << set->at(i);
    return values;
}

QStringList barLabels(TRiverInfoForm *form) {
    auto *axis = qobject_cast<QBarCategoryAxis *>(form->HydroChart->chart()->axes(Qt::Horizontal).value(0));
    return axis ? axis->categories() : QStringList();
}

// The contrast ratio of two colours as readability guidelines define it: 1 for equal colours, 21
// for black on white; 4.5 is the least for normal text.
double contrastRatio(const QColor &a, const QColor &b) {
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void chooseIndicator(TRiverInfoForm *form, const QString &name) {
    form->QFComboBox->setCurrentIndex(form->QFComboBox->findText(name));
    QTest::mouseClick(form->GoButton, Qt::LeftButton);
}

// Picks the object at a place into a component of the main view.
bool pick(TMapObj &obj, const objinfofixture::Place &place) {
    obj.SetMapView(MainForm->MapView());
    const QPoint at = objinfofixture::windowPoint(place);
    return obj.PickObject(at.x(), at.y());
}

} // namespace

class TestRiverInfo : public QObject {
    Q_OBJECT
private slots:
    // The picture is fitted to the paint box less 50 pixels: by its width when it is at least as wide
    // as tall, else by its height, then held inside both; small pictures are enlarged.
    void refit_data() {
        QTest::addColumn<QSize>("bitmap");
        QTest::addColumn<int>("printScale");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("paints");
        QTest::newRow("wider") << QSize(1000, 400) << 100000 << 194931 << QSize(513, 205) << QPoint(25, 154)
                               << 1;
        QTest::newRow("taller") << QSize(300, 900) << 50000 << 97402 << QSize(154, 462) << QPoint(204, 25)
                                << 1;
        QTest::newRow("square") << QSize(400, 400) << 100000 << 86579 << QSize(462, 462) << QPoint(50, 25)
                                << 2;
        QTest::newRow("small") << QSize(20, 10) << 200000 << 7797 << QSize(513, 256) << QPoint(25, 128) << 1;
        QTest::newRow("large") << QSize(5000, 3000) << 10000 << 97465 << QSize(513, 307) << QPoint(25, 103)
                               << 1;
        QTest::newRow("empty") << QSize(0, 0) << 10000 << 10000 << QSize(0, 0) << QPoint(281, 256) << 0;
    }
    void refit() {
        QFETCH(QSize, bitmap);
        QFETCH(int, printScale);
        QFETCH(int, scale);
        QFETCH(QSize, size);
        QFETCH(QPoint, offset);
        QFETCH(int, paints);
        // The same ground at any print scale: the bitmap's sides shrink as the scale grows.
        const qint64 groundW = qint64(bitmap.width()) * printScale,
                     groundH = qint64(bitmap.height()) * printScale;
        int painted = 0;
        auto paint = [&](int s) {
            ++painted;
            return QSize(int(groundW / s), int(groundH / s));
        };
        QSize result;
        int left = 0, top = 0;
        QCOMPARE(RefitObjectPicture(bitmap, printScale, QSize(563, 512), paint, result, left, top), scale);
        QCOMPARE(result, size);
        QCOMPARE(QPoint(left, top), offset);
        QCOMPARE(painted, paints);
    }

    void init() {
        if (QString(QTest::currentTestFunction()) == "refit")
            return;
        FProgram = std::make_unique<Program>();
        QVERIFY(FProgram->start());
        FProgram->ui.messages.clear();
    }
    void cleanup() { FProgram.reset(); }

    // A click on a river opens its form: the passport, the indicators, the bars of the chosen
    // indicator farthest cross-section first, the framed picture, the documents; afterwards the view
    // is at the map's scale and its old scroll position.
    void riverClick() {
        const objinfofixture::Region &region = FProgram->region;
        MainForm->Component<QToolButton>("MObjInf")->setChecked(true);
        TMapView *view = MainForm->MapView();
        view->SetViewScale(150000);
        view->SetMapLeft(view->MapLeft() + 30);
        const int left = view->MapLeft(), top = view->MapTop();

        bool shown = false;
        support::whenModalShown([&](QWidget *w) {
            auto *form = qobject_cast<TRiverInfoForm *>(w);
            QVERIFY(form);
            shown = true;
            QCOMPARE(form->windowTitle(), QString("Інформація про річку"));
            QCOMPARE(form->PageControl->currentWidget(), form->HydroNetTabSheet);
            QVERIFY(!form->PageControl->isTabVisible(form->PageControl->indexOf(form->GeneralInfoTabSheet)));
            QCOMPARE(form->HydroMainRiverNameEdit->text(), QString("Рось"));
            QCOMPARE(form->HydroRiverAddNameEdit->text(), QString("Рсь"));
            QCOMPARE(form->HydroParentRiverNameEdit->text(), QString("Дніпро"));
            QCOMPARE(form->HydroLeftRightRiverEdit->text(), QString("права"));
            QCOMPARE(form->HydroRiverLengthEdit->text(), QString("346"));
            QCOMPARE(form->HydroRiverCodeOVGEdit->text(), QString("0123"));
            QCOMPARE(form->HydroRiverOblastLengthEdit->text(), numbers::FloatToStr(120.5));
            QCOMPARE(form->HydroRiverPassportYearEdit->text(), QString("2004"));
            QCOMPARE(form->HydroRiverNameEdit->text(), QString("Рось"));
            QCOMPARE(form->FChartTitle, QStringList({"Якість води у річці \"Рось\" за даний період"}));

            QCOMPARE(form->QFComboBox->count(), 3);
            QCOMPARE(form->QFComboBox->currentText(), QString("Азот амонійний"));
            QVERIFY(form->GoButton->isEnabled());
            QTest::mouseClick(form->GoButton, Qt::LeftButton);
            QCOMPARE(barLabels(form), QStringList({"2", "1", "3"}));
            QCOMPARE(bars(form), QList<qreal>({1.0, 0.5, 2.0}));
            // An indicator without values along the river, and one that names no column, keep the bars.
            chooseIndicator(form, "Фосфати");
            chooseIndicator(form, "Хибний показник");
            QCOMPARE(bars(form), QList<qreal>({1.0, 0.5, 2.0}));
            QVERIFY(FProgram->ui.messages.isEmpty());

            QCOMPARE(form->Series1->barWidth(), 0.5);
            QCOMPARE(form->Series1->barSets().value(0)->color(), QColor(0, 128, 255));
            form->PageControl->setCurrentWidget(form->HydroTabSheet);
            QTest::qWait(50);
            QVERIFY(InfoChartShownMarks(form->Series1).isEmpty());
            form->HydroChartShowMarksCheckBox->setChecked(true);
            QCOMPARE(InfoChartShownMarks(form->Series1).size(), 3);
            // The values above the bars must be readable on the chart's background.
            const QColor labels = InfoChartShownMarks(form->Series1).value(0)->brush().color();
            // The background as drawn (the theme paints it with a gradient): above the plot area.
            QChart *chart = form->HydroChart->chart();
            const QPoint above(int(chart->plotArea().center().x()), int(chart->plotArea().top() / 2));
            const QColor background = form->HydroChart->grab().toImage().pixelColor(above);
            QVERIFY2(contrastRatio(labels, background) >= 4.5,
                     qPrintable(labels.name() + " on " + background.name()));
            form->HydroChartShowMarksCheckBox->setChecked(false);
            QVERIFY(InfoChartShownMarks(form->Series1).isEmpty());

            // The picture lies inside the paint box with its black frame; the river is highlighted.
            QVERIFY(!form->FMapBitmap.isNull());
            QVERIFY(form->FMapBitmap.width() <= 563 - 50 && form->FMapBitmap.height() <= 512 - 50);
            form->PageControl->setCurrentWidget(form->MapTabSheet);
            const QImage painted = form->RiverMapImage->grab().toImage();
            const int x = form->FImageLeft, y = form->FImageTop;
            QCOMPARE(painted.pixelColor(x + form->FMapBitmap.width(), y + form->FMapBitmap.height() / 2),
                     QColor(Qt::black));
            QCOMPARE(painted.pixelColor(x + form->FMapBitmap.width() / 2, y), QColor(Qt::black));
            bool highlighted = false;
            for (TMapObj *held : MainForm->MapView()->heldObjects())
                highlighted = highlighted || (held->Style() == OS_SELECT && held->Key() == region.rosKey);
            QVERIFY(highlighted);

            QCOMPARE(form->DocumentsFrame1->FSiteFileName, QString("Gidrograf.sit"));
            QCOMPARE(form->DocumentsFrame1->FObjectKey, QString::number(region.rosKey));
            form->reject();
        });
        const QPoint at = objinfofixture::windowPoint(region.ros);
        InfoClickMouseUp(view, Qt::LeftButton, {}, at.x(), at.y());
        QVERIFY(shown);
        QCOMPARE(MainForm->Component<QLineEdit>("TypeObjectLabeledEdit")->text(), QString("Річка"));
        QCOMPARE(view->ViewScale(), 200000);
        QCOMPARE(view->MapLeft(), left);
        QCOMPARE(view->MapTop(), top);
    }

    // A river without a passport: empty edits, the indicators listed but none chosen, no query; the
    // picture and the documents as usual. The view scale comes back when the form closes.
    void riverWithoutPassport() {
        TMapView *view = MainForm->MapView();
        view->SetViewScale(120000);
        TMapObj obj;
        QVERIFY(pick(obj, FProgram->region.unnamedRiver));
        bool shown = false;
        support::whenModalShown([&](QWidget *w) {
            auto *form = qobject_cast<TRiverInfoForm *>(w);
            QVERIFY(form);
            shown = true;
            QVERIFY(form->HydroMainRiverNameEdit->text().isEmpty());
            QVERIFY(form->HydroRiverNameEdit->text().isEmpty());
            QCOMPARE(form->QFComboBox->count(), 3);
            QCOMPARE(form->QFComboBox->currentIndex(), -1);
            QVERIFY(!form->GoButton->isEnabled());
            QVERIFY(!form->FMapBitmap.isNull());
            QCOMPARE(form->DocumentsFrame1->FObjectKey, QString::number(FProgram->region.unnamedRiverKey));
            QTest::mouseClick(form->DocumentsFrame1->CloseButton, Qt::LeftButton);
        });
        QCOMPARE(ShowRiverInfo("Безіменна", &obj, MainForm->MapView()), 0);
        QVERIFY(shown);
        QCOMPARE(view->ViewScale(), 120000);
        QCOMPARE(view->PrintScale(), 120000);
    }

    // Without a connection string the form says so and the map view is not touched.
    void noConnectionString() {
        TMapView *view = MainForm->MapView();
        view->SetViewScale(120000);
        view->SetPrintScale(50000);
        TMapObj obj;
        QVERIFY(pick(obj, FProgram->region.ros));
        MainForm->FMainDbConnStr.clear();
        QCOMPARE(ShowRiverInfo("Рось", &obj, MainForm->MapView()), 2);
        QCOMPARE(FProgram->ui.messageTexts(), QStringList({"Вкажіть коректну строку підключення до бази!"}));
        QCOMPARE(FProgram->ui.messages.first().icon, ui::iconError);
        QCOMPARE(view->ViewScale(), 120000);
        QCOMPARE(view->PrintScale(), 50000);
    }

    // The object picture of each form: margin, starting print scale, refit.
    void pictureParameters() {
        TMapObj obj;
        QVERIFY(pick(obj, FProgram->region.ros));
        MainForm->MapView()->SetViewScale(120000);
        const TObjectPictureParams river = ObjectPictureParams(opRiver, &obj, MainForm->MapView());
        QCOMPARE(river.Margin, 10);
        QCOMPARE(river.InitialPrintScale, obj.TopScale());
        QVERIFY(river.Refit);
        const TObjectPictureParams stvor = ObjectPictureParams(opStvor, &obj, MainForm->MapView());
        QCOMPARE(stvor.Margin, 10);
        QCOMPARE(stvor.InitialPrintScale, 100000);
        QVERIFY(stvor.Refit);
        for (TObjectPictureKind kind : {opReservoir, opPond}) {
            const TObjectPictureParams p = ObjectPictureParams(kind, &obj, MainForm->MapView());
            QCOMPARE(p.Margin, 50);
            QCOMPARE(p.InitialPrintScale, 120000);
            QVERIFY(!p.Refit);
        }
        // Without a refit the picture is the object's frame widened by the margin at the view scale,
        // and the print scale stays at it.
        TObjectPicture picture;
        QLabel box;
        MakeObjectPicture(opPond, &obj, MainForm->MapView(), &box, picture);
        QVERIFY(!picture.ViewScaleSaved);
        QCOMPARE(MainForm->MapView()->PrintScale(), 120000);
        double l = 0, b = 0, r = 0, t = 0;
        QVERIFY(obj.Frame(l, b, r, t));
        QVERIFY(std::abs(picture.Bitmap.width() - (r - l + 100)) <= 2);
        QVERIFY(std::abs(picture.Bitmap.height() - (b - t + 100)) <= 2);
    }

private:
    std::unique_ptr<Program> FProgram;
};

QTEST_MAIN(TestRiverInfo)
#include "test_riverinfo.moc"
