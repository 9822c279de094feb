// The documents of map objects: the "Матеріали" tab of every information form.
#pragma once

#include <QFrame>
#include <QString>

#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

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
