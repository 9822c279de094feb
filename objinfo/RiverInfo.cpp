/*
 * Shows a river's information form and makes the map pictures that the information forms share.
 * ShowRiverInfo opens the form's own connection to the main database, fills the passport edits
 * from Table_2_2 and lists the indicators of About_Factors in the combo box. It then makes the
 * refitted river picture, loads the documents and runs the dialog. Afterwards it closes the
 * connection, frees the form and restores the view's scale. GoButtonClick turns the chosen
 * indicator into a Stvors column and charts its average per cross-section. MakeObjectPicture
 * frames the object in the view's print area and paints it, letting RefitObjectPicture pick the
 * print scale that fits the paint box.
 */
#include "RiverInfo.h"

#include "DocumentsF.h"
#include "InfoFormSupport.h"
#include "ui_RiverInfo.h"

#include "kit/view/mapobj.h"
#include "kit/render/picture.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "platform/numbers/numbers.h"
#include "platform/ui/ui.h"
#include "interfaces/door.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QValueAxis>

#include <algorithm>
#include <climits>

namespace {

// The paint box of the picture page as the form lays it out.
constexpr QSize kPaintBoxSize(563, 512);
// The picture is fitted to the paint box less this many pixels in width and height.
constexpr int kRefitBorder = 50;

// trunc(side * scale / target), kept a usable scale: a scale below 1 would ask for an endless picture.
int scaledPrintScale(int side, int scale, int target) {
    // The 64-bit product keeps a large side times a large scale from overflowing int. Example:
    // side 1000, scale 100000, target 513 gives 100000000 / 513 = 194931. Callers pass a target of
    // at least 1, so there is no division by zero.
    const qint64 value = qint64(side) * scale / target;
    return int(std::clamp<qint64>(value, 1, INT_MAX));
}

} // namespace

void TPaintBox::paintEvent(QPaintEvent *) {
    // With no painter function set, the box paints nothing.
    if (!OnPaint)
        return;
    QPainter painter(this);
    OnPaint(painter);
}

TObjectPictureParams ObjectPictureParams(TObjectPictureKind Kind, TMapObj *Obj, TMapView *View) {
    switch (Kind) {
    case opRiver:
        // A null Obj gives print scale 0, which MakeObjectPicture treats as "no picture".
        return {10, Obj ? Obj->TopScale() : 0, true};
    case opStvor:
        return {10, 100000, true};
    case opReservoir:
    case opPond:
        break;
    }
    // A null View likewise gives 0 and no picture.
    return {50, View ? View->ViewScale() : 0, false};
}

int RefitObjectPicture(QSize Bitmap, int PrintScale, QSize PaintBox, const std::function<QSize(int)> &Paint,
                       QSize &Size, int &Left, int &Top) {
    // With the 563 by 512 paint box this gives W 513 and H 462; the max keeps a tiny box from
    // giving 0 or less.
    const int W = std::max(1, PaintBox.width() - kRefitBorder);
    const int H = std::max(1, PaintBox.height() - kRefitBorder);
    // An empty first painting keeps the scale unchanged; Size is empty and the offsets point at
    // the box's centre.
    if (!Bitmap.isEmpty()) {
        // Always refitted, so a small picture is enlarged as well as a large one reduced.
        if (Bitmap.width() < Bitmap.height())
            PrintScale = scaledPrintScale(Bitmap.height(), PrintScale, H);
        else
            PrintScale = scaledPrintScale(Bitmap.width(), PrintScale, W);
        Bitmap = Paint(PrintScale);
        // These checks repaint when one side is still too large after the first fit. Example: a
        // 1000 by 950 picture fitted to width 513 comes out about 487 high, which is more than
        // 462, so it is fitted again by height.
        if (Bitmap.width() > W) {
            PrintScale = scaledPrintScale(Bitmap.width(), PrintScale, W);
            Bitmap = Paint(PrintScale);
        }
        if (Bitmap.height() > H) {
            PrintScale = scaledPrintScale(Bitmap.height(), PrintScale, H);
            Bitmap = Paint(PrintScale);
        }
    }
    Size = Bitmap;
    // Integer centring: a 513-wide picture in the 563-wide box gets Left = 281 - 256 = 25.
    Left = PaintBox.width() / 2 - Bitmap.width() / 2;
    Top = PaintBox.height() / 2 - Bitmap.height() / 2;
    return PrintScale;
}

void MakeObjectPicture(TMapObj *Obj, TMapView *view, int Margin, int InitialPrintScale, QWidget *PaintBox,
                       TObjectPicture &Picture) {
    // Resetting first means that an early return leaves an empty picture with ViewScaleSaved
    // false, which RestoreViewScale ignores.
    Picture = TObjectPicture();
    Obj->SetPlaceOut(PP_PICTURE);
    double left = 0, bottom = 0, right = 0, top = 0;
    // Frame reports whether the object has a frame at all; the coordinates are only used when it
    // does.
    const bool hasFrame = Obj->Frame(left, bottom, right, top);

    view->SetPlaceOut(PP_PICTURE);
    TMapSelect *area = view->PrintSelect();
    area->SetPlaceIn(PP_PICTURE);
    // Without the object's frame the print area would be the whole map: no picture then.
    if (!hasFrame || InitialPrintScale <= 0)
        return;
    // Each edge of the object's frame is shifted by Margin, in the frame's own units, to form the
    // print area.
    area->SetFrame(left - Margin, top - Margin, right + Margin, bottom + Margin);

    // Each painting is a request of its own: the view keeps showing what it showed.
    auto paint = [&](int printScale) {
        // The old image is released before the next painting is made, so two full pictures are not
        // held at once.
        Picture.Bitmap = QImage();
        Picture.Bitmap = kit::makePicture(view->PrintRequest(printScale));
        return Picture.Bitmap.size();
    };
    int printScale = InitialPrintScale;
    paint(printScale);
    // The view scale is saved only when a refit happens. So RestoreViewScale touches the view only
    // after refitted pictures.
    if (PaintBox && !Picture.Bitmap.isNull()) {
        Picture.SavedViewScale = view->ViewScale();
        Picture.ViewScaleSaved = true;
        QSize size;
        // The local size is discarded, because every repaint has already stored its image in
        // Picture.Bitmap.
        printScale = RefitObjectPicture(Picture.Bitmap.size(), InitialPrintScale, PaintBox->size(), paint, size,
                                        Picture.ImageLeft, Picture.ImageTop);
    }
    // The end state of the painting: the print scale it was made at.
    view->SetPrintScale(printScale);
}

// When the kind asks for no refit, the paint box is dropped, so the picture is left as painted.
void MakeObjectPicture(TObjectPictureKind Kind, TMapObj *Obj, TMapView *View, QWidget *PaintBox,
                       TObjectPicture &Picture) {
    const TObjectPictureParams params = ObjectPictureParams(Kind, Obj, View);
    MakeObjectPicture(Obj, View, params.Margin, params.InitialPrintScale, params.Refit ? PaintBox : nullptr,
                      Picture);
}

void RestoreViewScale(TMapView *View, const TObjectPicture &Picture) {
    if (!Picture.ViewScaleSaved)
        return;
    // Setting the view scale only when it differs keeps the view from being redrawn for nothing;
    // the print scale is always set back.
    if (View->ViewScale() != Picture.SavedViewScale)
        View->SetViewScale(Picture.SavedViewScale);
    View->SetPrintScale(Picture.SavedViewScale);
}

TRiverInfoForm::TRiverInfoForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TRiverInfoForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("RiverInfoForm"));
    PageControl = ui->PageControl;
    HydroNetTabSheet = ui->HydroNetTabSheet;
    GeneralInfoTabSheet = ui->GeneralInfoTabSheet;
    NetTabSheet = ui->NetTabSheet;
    HydroTabSheet = ui->HydroTabSheet;
    WaterExpTabSheet = ui->WaterExpTabSheet;
    SubjectsTabSheet = ui->SubjectsTabSheet;
    MapTabSheet = ui->MapTabSheet;
    DocsTabSheet = ui->DocsTabSheet;
    HydroMainRiverNameEdit = ui->HydroMainRiverNameEdit;
    HydroRiverAddNameEdit = ui->HydroRiverAddNameEdit;
    HydroParentRiverNameEdit = ui->HydroParentRiverNameEdit;
    HydroLeftRightRiverEdit = ui->HydroLeftRightRiverEdit;
    HydroRiverLengthEdit = ui->HydroRiverLengthEdit;
    HydroRiverCodeOVGEdit = ui->HydroRiverCodeOVGEdit;
    HydroRiverVodoSquareEdit = ui->HydroRiverVodoSquareEdit;
    HydroRiverOblastLengthEdit = ui->HydroRiverOblastLengthEdit;
    HydroRiverDistanceVpadEdit = ui->HydroRiverDistanceVpadEdit;
    HydroRiverPassportYearEdit = ui->HydroRiverPassportYearEdit;
    QFComboBox = ui->QFComboBox;
    GoButton = ui->GoButton;
    HydroRiverNameEdit = ui->HydroRiverNameEdit;
    HydroChartShowMarksCheckBox = ui->HydroChartShowMarksCheckBox;
    HydroChart = ui->HydroChart;
    RiverMapImage = ui->RiverMapImage;
    DocumentsFrame1 = ui->DocumentsFrame1;

    // Pages kept in the form but never shown.
    for (QWidget *page : {GeneralInfoTabSheet, NetTabSheet, WaterExpTabSheet, SubjectsTabSheet})
        PageControl->setTabVisible(PageControl->indexOf(page), false);
    PageControl->setCurrentWidget(HydroNetTabSheet);

    // The chart: one bar series, no legend, no title shown; a drawn rectangle zooms in.
    Series1 = SetUpInfoChart(HydroChart);

    // The refit in ShowRiverInfo reads this box's size, so the picture is fitted to kPaintBoxSize.
    RiverMapImage->resize(kPaintBoxSize);
    RiverMapImage->OnPaint = [this](QPainter &painter) { RiverMapImagePaint(painter); };

    // The connection and the four data sets are children of the form, and every data set uses this
    // one connection. The login prompt is off.
    ADOConnection = new TADOConnection(this);
    ADOConnection->setObjectName(QStringLiteral("ADOConnection"));
    ADOConnection->SetLoginPrompt(false);
    RiversADOQuery = new TADOQuery(this);
    RiversADOQuery->setObjectName(QStringLiteral("RiversADOQuery"));
    RiversADOQuery->SetConnection(ADOConnection);
    FactorsADOTable = new TADOTable(this);
    FactorsADOTable->setObjectName(QStringLiteral("FactorsADOTable"));
    FactorsADOTable->SetConnection(ADOConnection);
    FactorsADOTable->SetTableName(QStringLiteral("About_Factors"));
    FactorsADOQuery = new TADOQuery(this);
    FactorsADOQuery->setObjectName(QStringLiteral("FactorsADOQuery"));
    FactorsADOQuery->SetConnection(ADOConnection);
    // The statement is fixed here; GoButtonClick only sets its parameter.
    FactorsADOQuery->SetSQL(QStringLiteral("SELECT * FROM About_Factors WHERE FactorUkr = :NameUkr"));
    HydroADOQuery = new TADOQuery(this);
    HydroADOQuery->setObjectName(QStringLiteral("HydroADOQuery"));
    HydroADOQuery->SetConnection(ADOConnection);

    connect(GoButton, &QPushButton::clicked, this, [this] { ui::Guarded([this] { GoButtonClick(); }); });
    connect(HydroChartShowMarksCheckBox, &QCheckBox::toggled, this,
            [this] { HydroChartShowMarksCheckBoxClick(); });

    // From here on resizeEvent passes each size through FormCanResize.
    FResizeRule.Start(this);
}

TRiverInfoForm::~TRiverInfoForm() {
    // Data sets go before their connection.
    delete HydroADOQuery;
    delete FactorsADOQuery;
    delete FactorsADOTable;
    delete RiversADOQuery;
    delete ADOConnection;
}

void TRiverInfoForm::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    FResizeRule.Resized(this, event, [this](int w, int h, bool &accept) { FormCanResize(w, h, accept); });
}

void TRiverInfoForm::FormCanResize(int NewWidth, int NewHeight, bool &Resize) {
    Resize = InfoChartCanResize(NewWidth, NewHeight);
}

void TRiverInfoForm::HydroChartShowMarksCheckBoxClick() {
    ShowInfoChartMarks(Series1, HydroChartShowMarksCheckBox->isChecked());
}

void TRiverInfoForm::RiverMapImagePaint(QPainter &Canvas) {
    DrawFramedPicture(Canvas, FMapBitmap, FImageLeft, FImageTop);
}

void TRiverInfoForm::GoButtonClick() {
    // With no item chosen (index -1) the current text is empty and normally matches no row.
    FactorsADOQuery->Parameters()->ParamByName(QStringLiteral("NameUkr"))->Value = QFComboBox->currentText();
    FactorsADOQuery->Open();
    // An unknown indicator leaves the chart as it was.
    if (FactorsADOQuery->Eof()) {
        FactorsADOQuery->Close();
        return;
    }
    const QString factor = FactorsADOQuery->FieldByName(QStringLiteral("FactorEng"))->AsString();

    // The indicator names a column of Stvors; it goes into the statement only when the table has
    // that column, written as the table spells it and quoted.
    const QString column = IndicatorColumn(ADOConnection, QStringLiteral("Stvors"), factor);
    if (column.isEmpty()) {
        FactorsADOQuery->Close();
        return;
    }
    const QString F = QStringLiteral("Stvors.") + column;

    HydroADOQuery->Close();
    // The average of the indicator per cross-section of this river, skipping empty values, ordered
    // from the largest Distance down; %1 stands in both the AVG and the IS NOT NULL test.
    HydroADOQuery->SetSQL(
        QStringLiteral("SELECT Stvors.Num_stvor AS Num_stvor, About_Stvors.Distance AS Distance, "
                       "AVG(%1) AS QFVal "
                       "FROM (Stvors INNER JOIN About_Stvors ON Stvors.Num_stvor = About_Stvors.Num_stvor) "
                       "INNER JOIN Table_2_2 ON About_Stvors.Object = Table_2_2.NameR "
                       "WHERE Table_2_2.NameR = :NameR AND %1 IS NOT NULL "
                       "GROUP BY Stvors.Num_stvor, About_Stvors.Distance "
                       "ORDER BY About_Stvors.Distance DESC")
            .arg(F));
    // The river name comes from the edit that ShowRiverInfo filled from Table_2_2.
    HydroADOQuery->Parameters()->ParamByName(QStringLiteral("NameR"))->Value = HydroRiverNameEdit->text();
    HydroADOQuery->Open();

    // With no rows the old bars stay; the chart is cleared only when there are new bars to show.
    if (HydroADOQuery->RecordCount() > 0) {
        QList<qreal> values;
        QStringList labels;
        for (HydroADOQuery->First(); !HydroADOQuery->Eof(); HydroADOQuery->Next()) {
            values << HydroADOQuery->FieldByName(QStringLiteral("QFVal"))->AsFloat();
            labels << HydroADOQuery->FieldByName(QStringLiteral("Num_stvor"))->AsString();
        }
        ClearInfoChart(Series1);
        AddInfoChartBars(Series1, values, labels);
    }
    HydroADOQuery->Close();
    FactorsADOQuery->Close();
}

int ShowRiverInfo(const QString &RiverName, TMapObj *Obj, TMapView *View) {
    TMainDoor *door = MainDoor();
    auto form = std::make_unique<TRiverInfoForm>(door->Window());
    TMapView *view = View;
    TObjectPicture picture;
    // The connection is closed before the form that owns it is freed. The view scale is restored
    // last, both on a normal return and on an exception.
    auto finish = [&] {
        form->ADOConnection->Close();
        form.reset();
        RestoreViewScale(view, picture);
    };

    // Stays mrCancel when SetFormConnection fails and the dialog is never shown.
    int result = ui::mrCancel;
    try {
        if (SetFormConnection(form->ADOConnection, door->MainDbConnStr(), form.get())) {
            form->ADOConnection->Open();
            form->FRiverFound = false;

            TADOQuery *rivers = form->RiversADOQuery;
            rivers->Close();
            // When several rows have the same name, the one with the smallest rowid fills the
            // form.
            rivers->SetSQL(QStringLiteral("SELECT * FROM Table_2_2 WHERE NameR = :NameR ORDER BY rowid"));
            rivers->Parameters()->ParamByName(QStringLiteral("NameR"))->Value = RiverName;
            rivers->Open();
            if (!rivers->Eof()) {
                auto text = [&](const char *column) {
                    return rivers->FieldByName(QLatin1String(column))->AsString();
                };
                form->HydroRiverNameEdit->setText(text("NameR"));
                // Collected for the chart's title, which the chart does not show.
                form->FChartTitle.append(QStringLiteral("Якість води у річці \"") + text("NameR") +
                                         QStringLiteral("\" за даний період"));
                form->FRiverFound = true;
                form->HydroMainRiverNameEdit->setText(text("NameR"));
                form->HydroRiverAddNameEdit->setText(text("NameR2"));
                form->HydroParentRiverNameEdit->setText(text("Name_river"));
                form->HydroLeftRightRiverEdit->setText(text("P_or_L"));
                form->HydroRiverLengthEdit->setText(text("Length"));
                form->HydroRiverCodeOVGEdit->setText(text("CodeOBG"));
                form->HydroRiverVodoSquareEdit->setText(text("SquareObl"));
                form->HydroRiverOblastLengthEdit->setText(text("LengthObl"));
                form->HydroRiverDistanceVpadEdit->setText(text("Distance"));
                form->HydroRiverPassportYearEdit->setText(text("Year"));
                rivers->Close();
            }

            TADOTable *factors = form->FactorsADOTable;
            factors->Open();
            // Go works only when the river was found and at least one indicator exists.
            form->GoButton->setEnabled(form->FRiverFound && factors->RecordCount() > 0);
            for (factors->First(); !factors->Eof(); factors->Next())
                form->QFComboBox->addItem(factors->FieldByName(QStringLiteral("FactorUkr"))->AsString());
            factors->Close();
            // Index -1 leaves no indicator chosen when Go is disabled.
            form->QFComboBox->setCurrentIndex(form->GoButton->isEnabled() ? 0 : -1);

            // Refitted to RiverMapImage; picture also keeps the saved view scale that finish
            // restores.
            MakeObjectPicture(opRiver, Obj, view, form->RiverMapImage, picture);
            // The form's paint handler draws these copies at the centring offsets.
            form->FMapBitmap = picture.Bitmap;
            form->FImageLeft = picture.ImageLeft;
            form->FImageTop = picture.ImageTop;

            LoadObjectDocuments(form->DocumentsFrame1, Obj, view);

            result = form->exec();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}
