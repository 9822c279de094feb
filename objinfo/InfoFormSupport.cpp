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
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The bars' colour, 0x00BBGGRR 16744448: a clear blue.
const QColor kBarColor(0, 128, 255);
// The value marks stand above the bars on the white plot: dark, or they cannot be read.
const QColor kMarkColor(Qt::black);
// Series up to this many bars grow in animated.
constexpr qsizetype kAnimatedBars = 100;
// Space kept between two texts of the chart, and between a text and what it belongs to, in pixels.
constexpr qreal kTextGap = 2;
// A value mark shows at most this many decimals; fewer when the marks are otherwise wider than the
// bars' spacing.
constexpr int kMarkDecimals = 2;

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

// The texts the chart writes itself: under each bar its date or number where there is room for it,
// over each bar its value where the mark fits. Qt's own bar marks and category labels cannot leave
// out single texts: crowded, they overlap each other and the frame, and the labels of the first and
// last bar are dropped first. The texts are laid out anew whenever the plot or its ranges change.
class ChartTexts : public QObject {
public:
    ChartTexts(QChart *chart, QBarSeries *series, QFont labelsFont, QFont marksFont)
        : QObject(series), FChart(chart), FSeries(series), FLabelsFont(labelsFont), FMarksFont(marksFont) {
        setObjectName(QStringLiteral("ChartTexts"));
        connect(chart, &QChart::plotAreaChanged, this, [this] { Layout(); });
    }

    static ChartTexts *of(QBarSeries *series) {
        return dynamic_cast<ChartTexts *>(series->findChild<QObject *>(QStringLiteral("ChartTexts")));
    }

    template <typename Axis> void WatchRange(Axis *axis) {
        connect(axis, &Axis::rangeChanged, this, [this] { Layout(); });
    }

    void ShowMarks(bool show) {
        FMarksShown = show;
        Layout();
    }

    // The bars changed: the room under the plot follows the longest label, then everything is laid out.
    void Refit(const QStringList &labels) {
        const QFontMetricsF metrics(FLabelsFont);
        qreal longest = 0;
        for (const QString &label : labels)
            longest = std::max(longest, metrics.horizontalAdvance(label));
        QMargins margins = FChart->margins();
        const int bottom =
            FBaseBottomMargin + (labels.isEmpty() ? 0 : int(std::ceil(longest + 2 * kTextGap)));
        if (margins.bottom() != bottom) {
            margins.setBottom(bottom);
            FChart->setMargins(margins);
        }
        Layout();
    }

    void SetBaseBottomMargin(int margin) { FBaseBottomMargin = margin; }

    const QList<QGraphicsSimpleTextItem *> &Labels() const { return FLabels; }
    const QList<QGraphicsSimpleTextItem *> &Marks() const { return FMarks; }

private:
    // The value marks' decimals: enough for three significant digits of the largest value, fewer when
    // the widest mark would not fit the bars' spacing.
    int markDecimals(const QList<qreal> &values, qreal spacing) const {
        qreal largest = 0;
        for (qreal v : values)
            largest = std::max(largest, std::abs(v));
        int decimals =
            largest > 0 ? std::clamp(2 - int(std::floor(std::log10(largest))), 0, kMarkDecimals) : 0;
        const QFontMetricsF metrics(FMarksFont);
        for (; decimals > 0; --decimals) {
            qreal widest = 0;
            for (qreal v : values)
                widest = std::max(widest, metrics.horizontalAdvance(markText(v, decimals)));
            if (widest + kTextGap <= spacing)
                break;
        }
        return decimals;
    }

    static QString markText(qreal value, int decimals) {
        QString text = QString::number(value, 'f', decimals);
        return text.replace(QLatin1Char('.'), numbers::DecimalSeparator());
    }

    // The text items, reused from layout to layout; the ones not needed are hidden.
    QGraphicsSimpleTextItem *item(QList<QGraphicsSimpleTextItem *> &items, qsizetype used,
                                  const QFont &font) {
        if (used == items.size()) {
            auto *text = new QGraphicsSimpleTextItem(FChart);
            text->setFont(font);
            text->setBrush(kMarkColor);
            text->setZValue(10);
            items << text;
        }
        items[used]->setVisible(true);
        return items[used];
    }

    static void hideFrom(QList<QGraphicsSimpleTextItem *> &items, qsizetype used) {
        for (qsizetype i = used; i < items.size(); ++i)
            items[i]->setVisible(false);
    }

    void Layout() {
        QBarSet *bars = FSeries->barSets().value(0);
        QBarCategoryAxis *axis = categoryAxis(FSeries);
        const QStringList labels = axis ? axis->categories() : QStringList();
        const qsizetype count = bars ? std::min<qsizetype>(bars->count(), labels.size()) : 0;
        const QRectF plot = FChart->plotArea();
        qsizetype usedLabels = 0, usedMarks = 0;
        if (count > 0 && plot.isValid()) {
            // Bar i stands at x = i of the series' domain.
            auto centre = [&](qsizetype i) {
                return FChart->mapToPosition(QPointF(qreal(i), 0), FSeries).x();
            };
            const qreal spacing = count > 1 ? std::abs(centre(1) - centre(0)) : plot.width();
            layOutLabels(labels, count, centre, plot, usedLabels);
            if (FMarksShown) {
                QList<qreal> values;
                for (qsizetype i = 0; i < count; ++i)
                    values << bars->at(i);
                layOutMarks(values, centre, spacing, plot, usedMarks);
            }
        }
        hideFrom(FLabels, usedLabels);
        hideFrom(FMarks, usedMarks);
    }

    // Labels are written upwards, ending under the plot. The first and the last bar's labels come
    // first; the others are taken from left to right where they neither touch a label taken before
    // nor the last one.
    template <typename Centre>
    void layOutLabels(const QStringList &labels, qsizetype count, Centre centre, const QRectF &plot,
                      qsizetype &used) {
        const QFontMetricsF metrics(FLabelsFont);
        const qreal thickness = metrics.height();
        const QRectF room = FChart->rect();
        auto span = [&](qsizetype i) {
            const qreal x = centre(i);
            return std::pair{x - thickness / 2, x + thickness / 2};
        };
        auto fits = [&](qsizetype i) {
            const auto [left, right] = span(i);
            const qreal x = centre(i);
            return x >= plot.left() - 0.5 && x <= plot.right() + 0.5 && left >= room.left() &&
                   right <= room.right();
        };
        auto place = [&](qsizetype i) {
            QGraphicsSimpleTextItem *text = item(FLabels, used++, FLabelsFont);
            text->setText(labels.at(i));
            text->setRotation(-90);
            // Turned about its top-left corner, the text's start ends up at the bottom.
            text->setPos(span(i).first,
                         plot.bottom() + kTextGap + metrics.horizontalAdvance(labels.at(i)) + kTextGap);
        };
        qsizetype first = 0, last = count - 1;
        while (first < count && !fits(first))
            ++first;
        while (last > first && !fits(last))
            --last;
        if (first >= count)
            return;
        place(first);
        if (last == first)
            return;
        qreal takenRight = span(first).second;
        const qreal lastLeft = span(last).first;
        for (qsizetype i = first + 1; i < last; ++i) {
            const auto [left, right] = span(i);
            if (left >= takenRight + kTextGap && right + kTextGap <= lastLeft && fits(i)) {
                place(i);
                takenRight = right;
            }
        }
        if (lastLeft >= takenRight + kTextGap)
            place(last);
    }

    // A mark stands over the end of its bar (under it for a value below zero), inside the bar's end
    // when there is no room beyond it; it may move sideways by less than half its width to stay inside
    // the frame. A mark that would touch the frame or a mark taken before is left out.
    template <typename Centre>
    void layOutMarks(const QList<qreal> &values, Centre centre, qreal spacing, const QRectF &plot,
                     qsizetype &used) {
        const int decimals = markDecimals(values, spacing);
        const QFontMetricsF metrics(FMarksFont);
        const QRectF inside = plot.adjusted(1, 1, -1, -1);
        QList<QRectF> taken;
        qreal widest = 0;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QString text = markText(values[i], decimals);
            const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
            const qreal x = centre(i);
            if (x < plot.left() || x > plot.right())
                continue;
            const qreal end = FChart->mapToPosition(QPointF(qreal(i), values[i]), FSeries).y();
            const bool below = values[i] < 0;
            QRectF rect(
                QPointF(x - size.width() / 2, below ? end + kTextGap : end - kTextGap - size.height()), size);
            if (rect.top() < inside.top() || rect.bottom() > inside.bottom())
                rect.moveTop(below ? end - kTextGap - size.height() : end + kTextGap);
            if (rect.left() < inside.left())
                rect.moveLeft(inside.left());
            if (rect.right() > inside.right())
                rect.moveRight(inside.right());
            if (!inside.contains(rect) || std::abs(rect.center().x() - x) >= size.width() / 2)
                continue;
            bool clear = true;
            for (qsizetype j = taken.size() - 1; j >= 0 && taken[j].left() > rect.left() - widest - kTextGap;
                 --j)
                if (taken[j].adjusted(-kTextGap, -kTextGap, kTextGap, kTextGap).intersects(rect)) {
                    clear = false;
                    break;
                }
            if (!clear)
                continue;
            taken << rect;
            widest = std::max(widest, size.width());
            QGraphicsSimpleTextItem *mark = item(FMarks, used++, FMarksFont);
            mark->setText(text);
            // The item's own box is the font's line box, as measured above.
            mark->setPos(rect.topLeft());
        }
    }

    QChart *FChart;
    QBarSeries *FSeries;
    QFont FLabelsFont, FMarksFont;
    int FBaseBottomMargin = 0;
    bool FMarksShown = false;
    QList<QGraphicsSimpleTextItem *> FLabels, FMarks;
};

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
    series->append(bars);
    series->setBarWidth(0.5);
    // The marks and the bars' labels are the chart's own texts (ChartTexts).
    series->setLabelsVisible(false);
    chart->addSeries(series);
    auto *axisX = new QBarCategoryAxis(chart);
    axisX->setLabelsVisible(false);
    auto *axisY = new QValueAxis(chart);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    // Dates and numbers under narrow bars stay whole when written upwards, a little smaller than the
    // chart's other texts.
    QFont labelsFont = axisY->labelsFont();
    labelsFont.setPointSizeF(7);
    auto *texts = new ChartTexts(chart, series, labelsFont, axisY->labelsFont());
    texts->SetBaseBottomMargin(chart->margins().bottom());
    texts->WatchRange(axisX);
    texts->WatchRange(axisY);
    // The view lets go of the chart it made for itself without freeing it.
    std::unique_ptr<QChart> viewsOwn(Chart->chart());
    Chart->setChart(chart);
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setRubberBand(QChartView::RectangleRubberBand);
    return series;
}

void ClearInfoChart(QBarSeries *Series) {
    // The next series brings its own axes: no zoom into the last one, no range of its values.
    if (QChart *chart = Series->chart(); chart && chart->isZoomed())
        chart->zoomReset();
    QBarSet *bars = Series->barSets().value(0);
    bars->remove(0, bars->count());
    if (QBarCategoryAxis *axis = categoryAxis(Series))
        axis->clear();
    if (QValueAxis *axis = valueAxis(Series))
        axis->setRange(0, 1);
    if (ChartTexts *texts = ChartTexts::of(Series))
        texts->Refit({});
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
    if (ChartTexts *texts = ChartTexts::of(Series))
        texts->Refit(InfoChartLabels(Series));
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
    if (ChartTexts *texts = ChartTexts::of(Series))
        texts->ShowMarks(Show);
}

namespace {

// The visible ones of a chart's labels or marks.
QList<QGraphicsSimpleTextItem *> shownTexts(const QList<QGraphicsSimpleTextItem *> &texts) {
    QList<QGraphicsSimpleTextItem *> shown;
    for (QGraphicsSimpleTextItem *text : texts)
        if (text->isVisible())
            shown << text;
    return shown;
}

} // namespace

QList<QGraphicsSimpleTextItem *> InfoChartShownLabels(QBarSeries *Series) {
    const ChartTexts *texts = ChartTexts::of(Series);
    return texts ? shownTexts(texts->Labels()) : QList<QGraphicsSimpleTextItem *>();
}

QList<QGraphicsSimpleTextItem *> InfoChartShownMarks(QBarSeries *Series) {
    const ChartTexts *texts = ChartTexts::of(Series);
    return texts ? shownTexts(texts->Marks()) : QList<QGraphicsSimpleTextItem *>();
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
