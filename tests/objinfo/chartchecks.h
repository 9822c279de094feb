// A check of the information charts' own texts, shared by the tests of the forms and of the chart.
#pragma once

#include "objinfo/InfoFormSupport.h"

#include <QBarSeries>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QTest>

// Where the chart's texts stand: the first and last bar's labels are written, no two labels touch, and
// the marks touch neither each other nor the plot's frame.
inline void checkChartTexts(QBarSeries *series) {
    const QRectF plot = series->chart()->plotArea();
    const QStringList labels = InfoChartLabels(series);
    QVERIFY(!labels.isEmpty());
    QStringList written;
    QList<QRectF> labelRects, markRects;
    for (QGraphicsSimpleTextItem *text : InfoChartShownLabels(series)) {
        written << text->text();
        labelRects << text->mapRectToParent(text->boundingRect());
    }
    for (QGraphicsSimpleTextItem *text : InfoChartShownMarks(series))
        markRects << text->mapRectToParent(text->boundingRect());
    QVERIFY2(written.contains(labels.first()) && written.contains(labels.last()),
             qPrintable(written.join(' ')));
    for (const QList<QRectF> &rects : {labelRects, markRects})
        for (qsizetype i = 0; i < rects.size(); ++i)
            for (qsizetype j = i + 1; j < rects.size(); ++j)
                QVERIFY2(!rects[i].intersects(rects[j]), qPrintable(QString("%1 and %2").arg(i).arg(j)));
    for (const QRectF &mark : markRects)
        QVERIFY(plot.adjusted(0.5, 0.5, -0.5, -0.5).contains(mark));
    for (const QRectF &label : labelRects)
        QVERIFY(label.top() > plot.bottom() && series->chart()->rect().contains(label));
}
