// The pond information form: the pond's picture cut out of the main map, its perimeter and area
// measured on the map, its row of the monitoring database and its documents.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDocumentsFrame;
class TMapObj;
class TMapView;

namespace Ui {
class TPondInfoForm;
}

class TPondInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TPondInfoForm(QWidget *parent = nullptr);
    ~TPondInfoForm() override;

    QTabWidget *PageControl1 = nullptr;
    QWidget *MainTabSheet = nullptr;
    QWidget *DocsTabSheet = nullptr;
    QLineEdit *TownNameEdit = nullptr;
    QLineEdit *PondTownNumberEdit = nullptr;
    QLineEdit *TownCodeEdit = nullptr;
    QLineEdit *CountyNameEdit = nullptr;
    QLineEdit *PondNameEdit = nullptr;
    QLineEdit *AdmEdit = nullptr;
    QLineEdit *PondUserEdit = nullptr;
    QLineEdit *PondRenterEdit = nullptr;
    QLineEdit *PondSquareEdit = nullptr;
    QLineEdit *PerimeterEdit = nullptr;
    QLineEdit *PondRiversEdit = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
           *Label11 = nullptr;
    QWidget *PondImagePanel = nullptr;
    QLabel *PondImage = nullptr;
    QPushButton *OKButton = nullptr;
    TDocumentsFrame *DocumentsFrame1 = nullptr;

private:
    std::unique_ptr<Ui::TPondInfoForm> ui;
};

// A map measure as the pond form shows it: rounded half up to two decimals, in the general number
// format (10.006 -> "10.01", 10.004 -> "10").
QString PondMeasureText(double Value);

// Creates the form over the main window, fills it for the pond numbered PondNumber (-1: the object
// has no number; the clicked object held by Obj on View), shows it modally and frees it; the modal
// result.
int ShowPondInfo(int PondNumber, TMapObj *Obj, TMapView *View);
