// What the information forms share: the bar chart of an indicator, the indicator lists, the check of
// an indicator's column, the form's own connection, the documents tab of the clicked object, the
// picture of the object in an image box, and the can-resize rule of the chart forms.
#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QBarSeries;
class QChartView;
class QComboBox;
class QGraphicsSimpleTextItem;
class QImage;
class QLabel;
class QObject;
class QLineEdit;
class QPainter;
class QPushButton;
class QResizeEvent;
class QWidget;
class TADOConnection;
class TADOQuery;
class TADOTable;
class TDocumentsFrame;
class TField;
class TMapObj;
class TMapView;

// The chart of one indicator: one bar series (clear blue cylinders at half width, no outline), each bar's
// label under it where there is room, its value marks dark on the white plot and hidden until asked
// for, no legend, no title shown, a drawn rectangle zooms in. Returns the series (`Series1`).
QBarSeries *SetUpInfoChart(QChartView *Chart);
// Removes every bar and its label; the axes are left without a range of their own until bars come.
void ClearInfoChart(QBarSeries *Series);
// Appends bars with their labels, in order; the value axis is fitted to all bars shown.
void AddInfoChartBars(QBarSeries *Series, const QList<qreal> &Values, const QStringList &Labels);
void AddInfoChartBar(QBarSeries *Series, qreal Value, const QString &Label);
// The bars and labels shown, for readers of the chart.
QList<qreal> InfoChartValues(QBarSeries *Series);
QStringList InfoChartLabels(QBarSeries *Series);
// The marks check box: the values are written over the bars exactly while it is ticked, each where it
// fits (with fewer decimals when the bars are narrow).
void ShowInfoChartMarks(QBarSeries *Series, bool Show);
// The texts shown under the bars (their dates or numbers) and over them (the marks), for readers of
// the chart; items of the chart, in its coordinates.
QList<QGraphicsSimpleTextItem *> InfoChartShownLabels(QBarSeries *Series);
QList<QGraphicsSimpleTextItem *> InfoChartShownMarks(QBarSeries *Series);

// The chart forms accept a new size only when it is wider than 660 and higher than 480 pixels.
bool InfoChartCanResize(int NewWidth, int NewHeight);

// Keeps a form at its last accepted size when its can-resize rule refuses a new one. The form calls
// Resized from its resizeEvent.
class TResizeRule {
public:
    void Start(QWidget *Form);
    void Resized(QWidget *Form, QResizeEvent *Event, const std::function<void(int, int, bool &)> &CanResize);

private:
    QSize FAcceptedSize;
    bool FRestoring = false;
};

// The data components of a chart form on its own connection, owned by Form: the connection (no login
// prompt), a query on it and the table of indicators About_Factors. Freed by FreeChartFormData, the
// data sets before their connection.
void MakeChartFormData(QObject *Form, TADOConnection *&Connection, TADOQuery *&Query, TADOTable *&Factors);
void FreeChartFormData(TADOConnection *&Connection, TADOQuery *&Query, TADOTable *&Factors);

// Sets the connection string of a form's own connection. Without one the form tells the user
// ("Вкажіть коректну строку підключення до бази!", error icon, owned by the form) and returns false.
bool SetFormConnection(TADOConnection *Connection, const QString &ConnectionString, QWidget *Form);

// Sets and opens a form's own connection, runs Fill and closes the connection on every way out, also
// when Fill fails. Returns Fill's result, or 2 (cancel) without a connection string.
int WithFormConnection(TADOConnection *Connection, const QString &ConnectionString, QWidget *Form,
                       const std::function<int()> &Fill);

// Fills the indicator lists from the table of indicators: the shown names (FactorUkr) into Names,
// their column names (FactorEng) into Columns at the same positions. Go is enabled exactly when the
// table has a row; the first indicator is then selected.
void FillIndicators(TADOTable *Factors, QComboBox *Names, QComboBox *Columns, QPushButton *Go);
// The indicator's column as it may stand in a statement: the table's own spelling of the column,
// quoted; empty when Name is not a column of Table.
QString IndicatorColumn(TADOConnection *Connection, const QString &Table, const QString &Name);
// One indicator over the sampling dates of one place: the chart is cleared, then shows a bar of column
// Indicator of Table for each row whose KeyColumn equals Key, in ascending DateColumn order, labelled
// with the date; an empty value is a bar of 0. An indicator that is not a column of Table leaves the
// chart empty.
void ShowIndicatorOverDates(TADOQuery *Query, QBarSeries *Series, const QString &Table,
                            const QString &KeyColumn, const QString &Key, const QString &DateColumn,
                            const QString &Indicator);
// A date field as a bar label: the program's date (numbers::DateToStr) when it holds one, else its text.
QString DateLabel(TField *Field);

// Fills a read-only edit with a field's text, its beginning in view and the whole of it on hover.
void SetFieldText(QLineEdit *Edit, const QString &Text);

// Loads the documents tab with the clicked object's map file name and its key in decimal.
void LoadObjectDocuments(TDocumentsFrame *Frame, TMapObj *Obj, TMapView *View);

// An image box of the given size: the picture centred, shrunk proportionally when larger than the box.
void ShowPictureInImage(QLabel *Image, const QImage &Picture, QSize Box);
// The object picture of a picture page: drawn at its offsets with a black frame along its outline.
void DrawFramedPicture(QPainter &Canvas, const QImage &Picture, int Left, int Top);
