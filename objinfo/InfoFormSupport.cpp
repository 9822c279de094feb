#include "InfoFormSupport.h"

#include "DocumentsF.h"

#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "platform/numbers/numbers.h"
#include "platform/ui/ui.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QValueAxis>

#include <algorithm>
#include <memory>

namespace {

// The bars' colour, 0x00BBGGRR 16744448: a clear blue.
const QColor kBarColor(0, 128, 255);
// The value marks stand above the bars on the white plot: dark, or they cannot be read.
const QColor kMarkColor(Qt::black);
// Series up to this many bars grow in animated.
constexpr qsizetype kAnimatedBars = 100;

QBarCategoryAxis *categoryAxis(QBarSeries *series) {
    for (QAbstractAxis *axis : series->attachedAxes())
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            return categories;
    return nullptr;
}

QValueAxis *valueAxis(QBarSeries *series) {
    for (QAbstractAxis *axis : series->attachedAxes())
        if (auto *values = qobject_cast<QValueAxis *>(axis))
            return values;
    return nullptr;
}

QString quotedIdentifier(QString name) {
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QBarSeries *SetUpInfoChart(QChartView *Chart) {
    auto *chart = new QChart();
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::SeriesAnimations);
    auto *series = new QBarSeries(chart);
    series->setObjectName(QStringLiteral("Series1"));
    auto *bars = new QBarSet(QString());
    bars->setColor(kBarColor);
    bars->setPen(Qt::NoPen);
    bars->setLabelColor(kMarkColor);
    series->append(bars);
    series->setBarWidth(0.5);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsVisible(false);
    chart->addSeries(series);
    auto *axisX = new QBarCategoryAxis(chart);
    // Dates and numbers under narrow bars stay whole when written upwards, a little smaller than the
    // chart's other texts; the axis would otherwise cut each to "..." by the width of its bar.
    axisX->setLabelsAngle(-90);
    axisX->setTruncateLabels(false);
    QFont labelsFont = axisX->labelsFont();
    labelsFont.setPointSizeF(7);
    axisX->setLabelsFont(labelsFont);
    auto *axisY = new QValueAxis(chart);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    // The view lets go of the chart it made for itself without freeing it.
    std::unique_ptr<QChart> viewsOwn(Chart->chart());
    Chart->setChart(chart);
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setRubberBand(QChartView::RectangleRubberBand);
    return series;
}

void ClearInfoChart(QBarSeries *Series) {
    QBarSet *bars = Series->barSets().value(0);
    bars->remove(0, bars->count());
    if (QBarCategoryAxis *axis = categoryAxis(Series))
        axis->clear();
}

void AddInfoChartBars(QBarSeries *Series, const QList<qreal> &Values, const QStringList &Labels) {
    QBarSet *bars = Series->barSets().value(0);
    // A long series (years of daily values) would take many seconds to grow bar by bar.
    if (QChart *chart = Series->chart())
        chart->setAnimationOptions(bars->count() + Values.size() > kAnimatedBars ? QChart::NoAnimation
                                                                                 : QChart::SeriesAnimations);
    bars->append(Values);
    if (QBarCategoryAxis *axis = categoryAxis(Series))
        axis->append(Labels);
    // From zero (or the lowest value below it) to a tenth above the highest, so marks fit above it.
    qreal low = 0, high = 0;
    for (int i = 0; i < bars->count(); ++i) {
        low = std::min(low, bars->at(i));
        high = std::max(high, bars->at(i));
    }
    if (QValueAxis *axis = valueAxis(Series))
        axis->setRange(low, high > low ? high * 1.1 : low + 1);
}

void AddInfoChartBar(QBarSeries *Series, qreal Value, const QString &Label) {
    AddInfoChartBars(Series, {Value}, {Label});
}

QList<qreal> InfoChartValues(QBarSeries *Series) {
    QList<qreal> values;
    QBarSet *bars = Series->barSets().value(0);
    for (int i = 0; i < bars->count(); ++i)
        values << bars->at(i);
    return values;
}

QStringList InfoChartLabels(QBarSeries *Series) {
    QBarCategoryAxis *axis = categoryAxis(Series);
    return axis ? axis->categories() : QStringList();
}

void ShowInfoChartMarks(QBarSeries *Series, bool Show) {
    Series->setLabelsVisible(Show);
}

bool InfoChartCanResize(int NewWidth, int NewHeight) {
    return NewWidth > 660 && NewHeight > 480;
}

void TResizeRule::Start(QWidget *Form) {
    FAcceptedSize = Form->size();
}

void TResizeRule::Resized(QWidget *Form, QResizeEvent *Event,
                          const std::function<void(int, int, bool &)> &CanResize) {
    if (FRestoring)
        return;
    bool accept = true;
    CanResize(Event->size().width(), Event->size().height(), accept);
    if (accept) {
        FAcceptedSize = Event->size();
    } else if (Event->size() != FAcceptedSize) {
        FRestoring = true;
        Form->resize(FAcceptedSize);
        FRestoring = false;
    }
}

void MakeChartFormData(QObject *Form, TADOConnection *&Connection, TADOQuery *&Query, TADOTable *&Factors) {
    Connection = new TADOConnection(Form);
    Connection->setObjectName(QStringLiteral("ADOConnection"));
    Connection->SetLoginPrompt(false);
    Query = new TADOQuery(Form);
    Query->setObjectName(QStringLiteral("ADOQuery"));
    Query->SetConnection(Connection);
    Factors = new TADOTable(Form);
    Factors->setObjectName(QStringLiteral("FactorsADOTable"));
    Factors->SetConnection(Connection);
    Factors->SetTableName(QStringLiteral("About_Factors"));
}

void FreeChartFormData(TADOConnection *&Connection, TADOQuery *&Query, TADOTable *&Factors) {
    delete Factors;
    delete Query;
    delete Connection;
    Factors = nullptr;
    Query = nullptr;
    Connection = nullptr;
}

bool SetFormConnection(TADOConnection *Connection, const QString &ConnectionString, QWidget *Form) {
    Connection->SetConnectionString(ConnectionString);
    if (!Connection->ConnectionString().isEmpty())
        return true;
    ui::MessageBox(QStringLiteral("Вкажіть коректну строку підключення до бази!"), QString(), ui::iconError,
                   ui::mbOK, Form);
    return false;
}

int WithFormConnection(TADOConnection *Connection, const QString &ConnectionString, QWidget *Form,
                       const std::function<int()> &Fill) {
    if (!SetFormConnection(Connection, ConnectionString, Form))
        return ui::mrCancel;
    int result = ui::mrCancel;
    try {
        Connection->Open();
        result = Fill();
    } catch (...) {
        Connection->Close();
        throw;
    }
    Connection->Close();
    return result;
}

void FillIndicators(TADOTable *Factors, QComboBox *Names, QComboBox *Columns, QPushButton *Go) {
    Factors->Open();
    Go->setEnabled(Factors->RecordCount() > 0);
    for (Factors->First(); !Factors->Eof(); Factors->Next()) {
        Names->addItem(Factors->FieldByName(QStringLiteral("FactorUkr"))->AsString());
        Columns->addItem(Factors->FieldByName(QStringLiteral("FactorEng"))->AsString());
    }
    Factors->Close();
    if (Go->isEnabled()) {
        Names->setCurrentIndex(0);
        Columns->setCurrentIndex(0);
    }
}

QString IndicatorColumn(TADOConnection *Connection, const QString &Table, const QString &Name) {
    if (Name.isEmpty())
        return QString();
    QStringList fields;
    Connection->GetFieldNames(Table, fields);
    const auto column = std::find_if(fields.cbegin(), fields.cend(), [&](const QString &field) {
        return field.compare(Name, Qt::CaseInsensitive) == 0;
    });
    return column == fields.cend() ? QString() : quotedIdentifier(*column);
}

void ShowIndicatorOverDates(TADOQuery *Query, QBarSeries *Series, const QString &Table,
                            const QString &KeyColumn, const QString &Key, const QString &DateColumn,
                            const QString &Indicator) {
    ClearInfoChart(Series);
    const QString column = IndicatorColumn(Query->Connection(), Table, Indicator);
    if (column.isEmpty())
        return;
    // Table and key and date columns are the form's own names; the indicator passed the check above.
    Query->Close();
    Query->SetSQL(QStringLiteral("SELECT %1 AS QFVal, %2 AS QFDate FROM %3 WHERE %4 = :Key ORDER BY %2")
                      .arg(column, DateColumn, Table, KeyColumn));
    Query->Parameters()->ParamByName(QStringLiteral("Key"))->Value = Key;
    Query->Open();
    QList<qreal> values;
    QStringList labels;
    for (Query->First(); !Query->Eof(); Query->Next()) {
        values << Query->FieldByName(QStringLiteral("QFVal"))->AsFloat();
        labels << DateLabel(Query->FieldByName(QStringLiteral("QFDate")));
    }
    Query->Close();
    AddInfoChartBars(Series, values, labels);
}

QString DateLabel(TField *Field) {
    const QDate date = Field->AsDateTime();
    return date.isValid() ? numbers::DateToStr(date) : Field->AsString();
}

void SetFieldText(QLineEdit *Edit, const QString &Text) {
    Edit->setText(Text);
    Edit->setCursorPosition(0);
    // A value longer than its field (a list of users, an organisation's full name) is read whole on
    // hover.
    Edit->setToolTip(Text);
}

void LoadObjectDocuments(TDocumentsFrame *Frame, TMapObj *Obj, TMapView *View) {
    const QString siteFileName = View->MapSites()->FileName(Obj->SiteNumber());
    Frame->Load(siteFileName, QString::number(Obj->Key()));
}

void ShowPictureInImage(QLabel *Image, const QImage &Picture, QSize Box) {
    Image->setAlignment(Qt::AlignCenter);
    if (Picture.isNull()) {
        Image->clear();
        return;
    }
    QImage shown = Picture;
    if (Picture.width() > Box.width() || Picture.height() > Box.height())
        shown = Picture.scaled(Box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Image->setPixmap(QPixmap::fromImage(shown));
}

void DrawFramedPicture(QPainter &Canvas, const QImage &Picture, int Left, int Top) {
    Canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    const int x = Left, y = Top;
    const int w = Picture.width(), h = Picture.height();
    if (!Picture.isNull())
        Canvas.drawImage(x, y, Picture);
    Canvas.drawLine(x, y, x + w, y);
    Canvas.drawLine(x + w, y, x + w, y + h);
    Canvas.drawLine(x + w, y + h, x, y + h);
    Canvas.drawLine(x, y + h, x, y);
}
