// The documents of map objects: the "Матеріали" tab of every information form, and the helpers of the
// documents database (tables InfoObjects and Documents) that the information click and the attach
// dialog share.
//
// An information object (an InfoObjects row) names a map object by the file name of its map, without
// the folder, and its key; so the rows stay valid when the program folder is moved or copied.
#pragma once

#include <QFrame>
#include <QString>

#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TADOConnection;

namespace Ui {
class TDocumentsFrame;
}

class TDocumentsFrame : public QFrame {
    Q_OBJECT
public:
    explicit TDocumentsFrame(QWidget *parent = nullptr);
    ~TDocumentsFrame() override;

    // Ties the frame to one map object (the file name of its map as the kit reports it, and its key
    // in decimal) and lists its documents. Called once by the form before it is shown.
    void Load(const QString &SiteFileName, const QString &ObjectKey);
    // The id of the object's own InfoObjects row (one that no information point carries), made when
    // there is none.
    void FindOrCreateInfoObject(QString &Id);

    // Event handlers bound by the form description.
    void OpenButtonClick();
    void AddDocumentButtonClick();
    void DeleteDocumentButtonClick();
    void CloseButtonClick();
    void FrameResize();

    QTreeWidget *ColumnListBox = nullptr;
    QFrame *Panel1 = nullptr;
    QPushButton *OpenButton = nullptr;
    QPushButton *AddDocumentButton = nullptr;
    QPushButton *DeleteDocumentButton = nullptr;
    QPushButton *CloseButton = nullptr;

    QString FObjectKey;
    QString FSiteFileName; // without its folder

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appendItem(const QString &Description, const QString &FileName, const QString &Author,
                    const QString &Id);
    QTreeWidgetItem *selectedItem() const;

    std::unique_ptr<Ui::TDocumentsFrame> ui;
};

// The name InfoObjects.filename holds for a map: its file name without the folder.
QString InfoObjectFileName(const QString &SiteFileName);

// The number of the information site: the first of sites 0..count of the main map view whose stored
// name is "Інформація про об'єкти"; -1 when there is none.
int FindInfoSite();
// Whether an information point (code 94100011, point, property 340 = Id) carries the InfoObjects row
// Id on the site (-1: on any site). Uses the shared search context of the main window.
bool InfoPointExists(int Site, const QString &Id);

// The largest id plus 1 read by a "SELECT MAX(id) FROM ..." statement through DM->DocsADOQuery; an
// empty table or a null maximum counts as 0.
int NextDocsId(const QString &Statement);

// Holds the documents database for a read of a new id and the insert of its row, so that two
// programs writing one database cannot take the same id. Rolled back unless committed.
class TDocsTransaction {
public:
    explicit TDocsTransaction(TADOConnection *Connection);
    ~TDocsTransaction();
    TDocsTransaction(const TDocsTransaction &) = delete;
    TDocsTransaction &operator=(const TDocsTransaction &) = delete;
    void Commit();

private:
    void exec(const QString &sql);
    TADOConnection *FConnection;
    bool FDone = false;
};
