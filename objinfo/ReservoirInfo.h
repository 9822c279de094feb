// The reservoir information form: the reservoir's picture cut out of the main map, its row of the
// monitoring database and its documents.
#pragma once

#include "RiverInfo.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDocumentsFrame;
class TMapObj;
class TMapView;

namespace Ui {
class TReservoirInfoForm;
}

class TReservoirInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TReservoirInfoForm(QWidget *parent = nullptr);
    ~TReservoirInfoForm() override;

    QTabWidget *PageControl1 = nullptr;
    QWidget *MainTabSheet = nullptr;
    QWidget *DocsTabSheet = nullptr;
    QLineEdit *CityNameEdit = nullptr;
    QLineEdit *ReservoirCodeEdit = nullptr;
    QLineEdit *ReservoirNumberEdit = nullptr;
    QLineEdit *ReservoirNameEdit = nullptr;
    QLineEdit *ReservoirRiverNameEdit = nullptr;
    QLineEdit *ReservoirTypeEdit = nullptr;
    QLineEdit *ReservoirUsersEdit = nullptr;
    QLineEdit *ReservoirLengthEdit = nullptr;
    QLineEdit *ReservoirDepthEdit = nullptr;
    QLineEdit *ReservoirSquareEdit = nullptr;
    QLineEdit *ReservoirLevelEdit = nullptr;
    QLineEdit *ReservoirPrizEdit = nullptr;
    QLineEdit *ReservoirOhoronSquareEdit = nullptr;
    QLineEdit *ReservoirVolumeEdit = nullptr;
    QWidget *ReservoirImagePanel = nullptr;
    QLabel *ReservoirImage = nullptr;
    QPushButton *OKButton = nullptr;
    TDocumentsFrame *DocumentsFrame1 = nullptr;

private:
    std::unique_ptr<Ui::TReservoirInfoForm> ui;
};

// The picture of the reservoir and pond forms: cut out of View around the object (margin 50, the
// view's scale, no refit) and shown in the image box of Panel. Returns the picture.
QImage ShowObjectPictureIn(TObjectPictureKind Kind, TMapObj *Obj, TMapView *View, QLabel *Image,
                           QWidget *Panel);

// Runs Fill with the data module's shared query (on the monitoring database opened with the map),
// leaving the query closed also when Fill fails.
void WithSharedQuery(const std::function<void(class TADOQuery *)> &Fill);

// Creates the form over the main window, fills it for the reservoir named Name (the clicked object
// held by Obj on View), shows it modally and frees it; the modal result.
int ShowReservoirInfo(const QString &Name, TMapObj *Obj, TMapView *View);
