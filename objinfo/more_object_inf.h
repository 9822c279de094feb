// The object card: the information window of map objects of a kind without an information form of
// their own. What it shows is described beside the map, in the metadata database "data\admin.mdb":
// table Admin maps a classifier code to a card database and a metadata table, and the metadata table
// says which columns of the card's data table appear under which captions. The region's staff add a
// kind of object by adding rows there, without a new program.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

class QTabWidget;
class QTextEdit;
class QToolBar;
class QToolButton;
class TADOConnection;
class TADODataSet;
class TDocumentsFrame;
class TMapObj;

class TBigObjInf : public QDialog {
    Q_OBJECT
public:
    explicit TBigObjInf(QWidget *parent = nullptr);

    // The card of the object of classifier code ObjectCode whose record id (its property 340) is
    // RecordId.
    void SetKey(int ObjectCode, int RecordId);
    // The clicked object; used only during the next Fill (the caller frees it afterwards).
    void SetObject(TMapObj *MapObj);
    // Builds the card and loads the documents tab. True when the metadata marks at least one column to
    // be shown. False when the code has no card (the documents-only form has been shown instead) or
    // when no column is marked. Database errors raise EDatabaseError; the connection is then closed.
    bool Fill();

    // Event handlers.
    void FormCreate();
    void ToolButton2Click();
    void PritnMObjInfClick();

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QToolBar *ObjInfToolBar = nullptr;
    QToolButton *ToolButton2 = nullptr;
    QToolButton *PritnMObjInf = nullptr;
    QTextEdit *ObjInfRichEdit = nullptr;
    QWidget *DocsTabSheet = nullptr;
    TDocumentsFrame *DocumentsFrame1 = nullptr;
    TADOConnection *ObjInfADOConnection = nullptr;
    TADODataSet *ObjInfADODataSet = nullptr;

    int FObjectCode = 0;
    int FRecordId = 0;
    TMapObj *FMapObj = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Opens the data set on the whole of a table of the open database.
    void openTable(const QString &TableName);
    void addLine(const QString &Text);
    void appendFooter();
    bool FFirstLine = true;
};

// Created at program start and kept to the end.
extern TBigObjInf *BigObjInf;

// The moment of filling as the card's footer writes it: day.month.year, hour:minute:second, every
// number without leading zeros (7.3.2009, 9:5:7).
QString CardMomentText(const QDateTime &Moment);
