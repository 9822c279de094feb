// Plotting water discharges and withdrawals on river lines: every selected record of the discharge
// and withdrawal tables of the main database becomes a point object on its river's line, at the
// record's distance from the mouth, with a run log "geocode.log" beside the program.
#pragma once

#include <QDialog>
#include <QFile>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class TMapObj;

namespace Ui {
class TGeoCodingWaterForm;
}

// A plane point, metres (X north, Y east).
struct TRiverPoint {
    double X = 0, Y = 0;
};

// The walk along a river line from its mouth end to a distance.
struct TRiverWalk {
    // The walked length L: the distance reached, or the whole line's length when it is shorter.
    double Length = 0;
    // The segment that holds the distance (A towards B); with a distance of 0 or less both are the
    // mouth point.
    TRiverPoint A, B;
    // Whether the distance lies on the line, and the point there.
    bool Reached = false;
    TRiverPoint Point;
};

// A river line made ready for walks: its points from the mouth end (the first point when
// MouthFirst, else the last) and the length walked from the mouth to each, summed point by point in
// that order. A line walked for many records is read and summed once.
class TRiverLine {
public:
    TRiverLine(std::vector<TRiverPoint> Points, bool MouthFirst);
    // Walks from the mouth end until the walked length reaches Target (metres).
    TRiverWalk Walk(double Target) const;

private:
    std::vector<TRiverPoint> FPoints;
    std::vector<double> FLengths;
};

TRiverWalk WalkRiverLine(const std::vector<TRiverPoint> &Points, bool MouthFirst, double Target);

class TGeoCodingWaterForm : public QDialog {
    Q_OBJECT
public:
    explicit TGeoCodingWaterForm(QWidget *parent = nullptr);
    ~TGeoCodingWaterForm() override;

    // Event handlers bound by the form description.
    void CheckBox1Click();
    void CheckBox4Click();
    void ProcessButtonClick();

    void LoadSettings();
    static void GetProgramFolder(QString &Folder);
    void OpenLog();
    void CloseLog();
    // Refuses the run (its error, nothing plotted) when a point code of the settings is not a point
    // kind of the map's classifier.
    void CheckPointCodes();
    void PlotDischarges();
    void PlotWithdrawals();
    // The enterprise name of the current record's enterprise code; '' when it has none.
    QString GetEnterpriseName(const QString &EnterpriseCode);
    // Whether a point object of classifier code ObjectCode carries Code in its enterprise semantic.
    bool ObjectExists(const QString &Code, int ObjectCode);

    QFile FLog;
    int FRiverCode = 0;
    int FRiverCodeSemantic = 0;
    int FNameSemantic = 0;
    int FEnterpriseSemantic = 0;
    int FEFSemCode = 0;
    int FRiverInAreaSemCode = 0;
    int FFactoryInpCode = 0;
    int FFactoryOutCode = 0;

    struct TPass;

private:
    // One pass over a table: its texts and columns, the site it writes, its point code and its boxes.
    void plot(const TPass &Pass, int Site, int PointCode, QCheckBox *All, QCheckBox *RiversOnly);
    // A result line of a pass, held until the pass's points are stored.
    struct THeldLine {
        QString Text;
        bool Plotted; // the line of a point: written only when the point was stored
    };
    // The records of the pass's open table, each selected one plotted on its river's line; their
    // result lines go to Held. false when a write to the layer failed.
    bool plotRecords(const TPass &Pass, int Site, int PointCode, bool All, bool RiversOnly,
                     std::vector<THeldLine> &Held, int &Plotted, int &Failed);
    // Walks the current river line of the search context to the record's distance (whole
    // kilometres, as text): gives the line's subtracted length, its mouth end and the walk.
    TRiverWalk FindRiverPoint(TMapObj *River, const QString &Distance, double &Subtracted, bool &MouthFirst);
    // The river lines a pass has walked, by key and mouth end; a pass changes no river line.
    std::map<std::pair<int64_t, bool>, TRiverLine> FRiverLines;
    void writeLine(const QString &Text);

    std::unique_ptr<Ui::TGeoCodingWaterForm> ui;
};

// Created at program start and kept to the end; the dialog itself is made anew for each use.
extern TGeoCodingWaterForm *GeoCodingWaterForm;

// Opens the dialog over the main window, shows it modally, frees it; the modal result.
int ShowGeoCodingWaterForm();
