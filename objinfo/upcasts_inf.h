// The emissions window of an enterprise (a map object of code 51131000): its card and the pollutants
// it puts into the air, with the potential emissions, the actual ones of a year and the thresholds.
// The data is read from the emissions database that [DataSources] of DATA\KALDO.ini names.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTabWidget;
class QWidget;
class TADOConnection;
class TADODataSet;
class TMapObj;

class TUpcasts : public QDialog {
    Q_OBJECT
public:
    explicit TUpcasts(QWidget *parent = nullptr);

    // Fills the window for the enterprise the object shows (its property 340, compared as text) and
    // returns true; it does not show the window. One year's rows are listed: the year of the
    // enterprise's first row, which titles the actual emissions column. Database errors raise
    // EDatabaseError with both data sets closed.
    bool LoadEmissions(TMapObj *MapObj);

    QTabWidget *UpcatsPageControl = nullptr;
    QWidget *Inf = nullptr;
    QGroupBox *infGroupBox = nullptr;
    QLabel *NameObjL = nullptr, *CodeObjL = nullptr, *Label1 = nullptr, *Label2 = nullptr;
    QLineEdit *NameObjE = nullptr, *CodeObjE = nullptr, *AddressObjE = nullptr, *CityObjE = nullptr;
    QWidget *LimitsnUpcats = nullptr;
    QGroupBox *limitsGroupBox = nullptr;
    QTableWidget *ListView = nullptr;
    TADOConnection *ADOConnection = nullptr;
    TADODataSet *ADODataSet = nullptr;  // the emission rows
    TADODataSet *HADODataSet = nullptr; // the lookups

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Sizes the value columns to their numbers and to the longest word of their captions, which wrap
    // over several lines, so that the numbers are seen at the window's size.
    void fitValueColumns();
    bool FPlaced = false;
};

// Created at program start and kept to the end.
extern TUpcasts *Upcasts;
