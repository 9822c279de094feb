// Filling an object property of the map from a database table: for every row of a chosen table of
// the main database, every map object whose identification property equals the row's
// identification value gets the row's data value in its data property.
#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class TADOConnection;
class TMapFind;
class TMapView;

namespace Ui {
class TGeoCodingForm;
}

class TGeoCodingForm : public QDialog {
    Q_OBJECT
public:
    explicit TGeoCodingForm(QWidget *parent = nullptr);
    ~TGeoCodingForm() override;

    // Binds the dialog to the view whose maps it fills, the search context that finds the objects
    // and the main database whose tables it reads, and fills the lists.
    void Setup(TMapView *MapView, TMapFind *Find, TADOConnection *Connection);

    // Event handlers bound by the form description.
    void DataSourceNameComboBoxChange();
    void ProcessButtonClick();
    void SaveDefaultBtnClick();

    // Selects the first item whose text is Text; an empty or unknown Text leaves the combo as it is.
    static void SelectComboItem(QComboBox *Combo, const QString &Text);
    void LoadDefaults();
    void SaveDefaults();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitToContents();
    // Sets the "=" and "→" marks level with the identification and data rows.
    void placeMarks();

    std::unique_ptr<Ui::TGeoCodingForm> ui;
    TMapView *FMapView = nullptr;
    TMapFind *FFind = nullptr;
    TADOConnection *FConnection = nullptr;
};

// Created at program start and kept to the end; the dialog itself is made anew for each use.
extern TGeoCodingForm *GeoCodingForm;

// Opens the dialog over Owner on the view's maps, the search context and the main database, shows it
// modally, frees it; the modal result.
int ShowGeoCodingForm(QWidget *Owner, TMapView *MapView, TMapFind *Find, TADOConnection *Connection);
// The same over the main window, its map view and shared search context, and the data module's
// main database connection.
int ShowGeoCodingForm();
