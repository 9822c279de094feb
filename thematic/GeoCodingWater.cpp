#include "GeoCodingWater.h"
#include "ui_GeoCodingWater.h"

#include "mapwrites.h"

#include "kit/gisacces.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "platform/ini/inifile.h"
#include "platform/numbers/numbers.h"
#include "platform/text/cp1251.h"
#include "interfaces/datamodule.h"
#include "interfaces/door.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

TGeoCodingWaterForm *GeoCodingWaterForm = nullptr;

namespace {

constexpr int kPlaneMetric = 0x7FFD7FFD;
constexpr int kLineLocal = 0;
constexpr int kPointLocal = 2;
constexpr int kSemanticEqual = 2; // a select's semantic condition: exact text
const QString kSettingsSection = QStringLiteral("Geocoding");
const QString kSettingsFile = QStringLiteral("DATA\\KALDO.ini");

double distance(const TRiverPoint &a, const TRiverPoint &b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    return std::sqrt(dx * dx + dy * dy);
}

// Points the search context at the objects of one classifier code and localisation, on one site or
// (site -1) on every site, and switches it on. With a semantic code, only the objects that carry
// the text in a semantic of that code are walked (the maps' index of values names them).
void searchKind(TMapFind *find, int site, int code, int local, int semantic = 0,
                const QString &text = QString()) {
    find->SetActive(false);
    TMapSelect *select = find->Select();
    select->Clear();
    if (site >= 0) {
        select->SetMapNumber(site);
        select->SetSiteEnabled(-1, false);
        select->SetSiteEnabled(site, true);
    }
    select->SetExcode(-1, -1, false);
    select->SetExcode(code, local, true);
    if (semantic != 0)
        select->AppendSemantic(semantic, kSemanticEqual, text);
    find->SetActive(true);
}

// A failure the run reports in two languages: its message for the user and its line in the run log,
// which is kept in Russian.
class TRunError : public std::runtime_error {
public:
    TRunError(const QString &Text, const QString &LogText)
        : std::runtime_error(Text.toStdString()), FLogText(LogText) {}
    const QString &LogText() const { return FLogText; }

private:
    QString FLogText;
};

// Whether the classifier of the view's maps has a point kind of this code.
bool isPointKind(TMapView *view, int code) {
    HMAP map = view ? view->MapHandle() : nullptr;
    HOBJ obj = map ? mapCreateObject(map, kPlaneMetric, 0) : nullptr;
    if (!obj)
        return false;
    const bool known = mapRegisterObject(obj, code, kPointLocal) && mapObjectCode(obj) != 0;
    mapFreeObject(obj);
    return known;
}

// The first object of one code and localisation whose (first) semantic of the code holds exactly
// the text becomes the search context's current object; false when there is none. The search
// names only the objects carrying the text in some semantic of that code, and the walk keeps the
// first whose first one holds it. An empty text is also what an object without the semantic reads,
// and a value is read cut to its first 255 characters: for those texts every object is walked.
bool findBySemantic(TMapFind *find, int site, int code, int local, int semantic, const QString &text) {
    constexpr qsizetype kValueChars = 255;
    const bool indexed = !text.isEmpty() && text.size() < kValueChars;
    searchKind(find, site, code, local, indexed ? semantic : 0, text);
    for (; !find->Eof(); find->Next())
        if (find->MapObj()->Semantic()->ValueByCode(semantic) == text)
            return true;
    return false;
}

// The database as a pass reads it: one state of the file for the whole pass, locked once instead
// of once a query. Without it (a transaction already under way) each query reads on its own.
class TReadTransaction {
public:
    explicit TReadTransaction(TADOConnection *connection) : FConnection(connection) {
        try {
            if (FConnection) {
                FConnection->BeginTrans();
                FOpen = true;
            }
        } catch (const EDatabaseError &) {
        }
    }
    ~TReadTransaction() {
        if (FOpen)
            FConnection->RollbackTrans(); // nothing was written: ending it is all
    }
    TReadTransaction(const TReadTransaction &) = delete;
    TReadTransaction &operator=(const TReadTransaction &) = delete;

private:
    TADOConnection *FConnection;
    bool FOpen = false;
};

} // namespace

TRiverLine::TRiverLine(std::vector<TRiverPoint> Points, bool MouthFirst) : FPoints(std::move(Points)) {
    if (!MouthFirst)
        std::reverse(FPoints.begin(), FPoints.end());
    FLengths.reserve(FPoints.size());
    double L = 0;
    for (size_t i = 0; i < FPoints.size(); ++i) {
        if (i > 0)
            L += distance(FPoints[i - 1], FPoints[i]);
        FLengths.push_back(L);
    }
}

TRiverWalk TRiverLine::Walk(double Target) const {
    TRiverWalk walk;
    if (FPoints.empty())
        return walk;
    // The walk visits points while Target > L and stops at the first where it no longer holds; the
    // lengths never fall, so that point is found by halving.
    const size_t at = size_t(
        std::partition_point(FLengths.begin(), FLengths.end(), [Target](double L) { return Target > L; }) -
        FLengths.begin());
    walk.Reached = at < FPoints.size();
    const size_t b = walk.Reached ? at : FPoints.size() - 1;
    walk.B = FPoints[b];
    walk.A = walk.Reached && b > 0 ? FPoints[b - 1] : walk.B;
    walk.Length = FLengths[b];
    if (walk.Reached) {
        const double ab = distance(walk.A, walk.B);
        const double along = Target - (walk.Length - ab);
        if (Target <= 0 || ab <= 0) {
            walk.Point = walk.A;
        } else {
            const double t = along / ab;
            walk.Point = {walk.A.X + (walk.B.X - walk.A.X) * t, walk.A.Y + (walk.B.Y - walk.A.Y) * t};
        }
    }
    return walk;
}

TRiverWalk WalkRiverLine(const std::vector<TRiverPoint> &Points, bool MouthFirst, double Target) {
    return TRiverLine(Points, MouthFirst).Walk(Target);
}

// What tells the discharge pass from the withdrawal pass.
struct TGeoCodingWaterForm::TPass {
    const char *table;
    const char *statusText;
    const char *kindColumn;
    bool predpFilter;
    const char *levels[4];
    const char *distanceColumn;
    int viewStyle;
    const char *word;
    const char *closingTable;
    const char *totalsLabel;
};

namespace {

const TGeoCodingWaterForm::TPass kDischarges{"KelmT1",
                                             "Нанесення водоскидів...",
                                             "ISTOCH",
                                             true,
                                             {"RAST1", "RAST2", "RAST3", "RAST4"},
                                             "YCTZ",
                                             OS_NORMAL,
                                             "водосброс",
                                             "BTAB1",
                                             "Водосбросов всего:"};
const TGeoCodingWaterForm::TPass kWithdrawals{"KelmT2",
                                              "Нанесення водозаборів...",
                                              "SBGOR",
                                              false,
                                              {"RASSB1", "RASSB2", "RASSB3", "RASSB4"},
                                              "YCSBR",
                                              OS_NOVIEW,
                                              "водозабор",
                                              "BTAB2",
                                              "Водозаборов всего:"};

} // namespace

TGeoCodingWaterForm::TGeoCodingWaterForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TGeoCodingWaterForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("GeoCodingWaterForm"));
    // The designed size was measured for a narrower font: grow to what the captions need.
    resize(size().expandedTo(sizeHint()));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(ui->CheckBox4, &QCheckBox::clicked, this, [this] { CheckBox4Click(); });
    connect(ui->ProcessButton, &QPushButton::clicked, this, [this] { ProcessButtonClick(); });
}

TGeoCodingWaterForm::~TGeoCodingWaterForm() = default;

void TGeoCodingWaterForm::CheckBox1Click() {
    ui->CheckBox2->setEnabled(!ui->CheckBox1->isChecked());
}

void TGeoCodingWaterForm::CheckBox4Click() {
    ui->CheckBox3->setEnabled(!ui->CheckBox4->isChecked());
}

void TGeoCodingWaterForm::LoadSettings() {
    TMainDoor *door = MainDoor();
    FRiverCode = door->Codes().River;
    FRiverCodeSemantic = door->Codes().RiverCodeSemantic;
    FNameSemantic = door->Codes().NameSemantic;
    FEnterpriseSemantic = door->GeocodingLayers().EnterpriseSemantic;
    const TIniFile ini(door->MapFolderPath(kSettingsFile));
    FEFSemCode = ini.ReadInteger(kSettingsSection, QStringLiteral("EFSemCode"), 0);
    FRiverInAreaSemCode = ini.ReadInteger(kSettingsSection, QStringLiteral("RiverInAreaSemCode"), 0);
    FFactoryInpCode = ini.ReadInteger(kSettingsSection, QStringLiteral("FactoryInpCode"), 0);
    FFactoryOutCode = ini.ReadInteger(kSettingsSection, QStringLiteral("FactoryOutCode"), 0);
}

void TGeoCodingWaterForm::GetProgramFolder(QString &Folder) {
    // The program's folder as the main window knows it (the folder of the running program file).
    TMainDoor *door = MainDoor();
    Folder = door ? door->ProgramFolder() : QCoreApplication::applicationDirPath() + QLatin1Char('/');
    if (!Folder.endsWith(QLatin1Char('/')) && !Folder.endsWith(QLatin1Char('\\')))
        Folder += QLatin1Char('/');
}

void TGeoCodingWaterForm::OpenLog() {
    QString folder;
    GetProgramFolder(folder);
    FLog.setFileName(QDir(folder).filePath(QStringLiteral("geocode.log")));
    if (!FLog.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error(QStringLiteral("Не вдається відкрити файл %1: %2")
                                     .arg(QDir::toNativeSeparators(FLog.fileName()), FLog.errorString())
                                     .toStdString());
}

void TGeoCodingWaterForm::CloseLog() {
    if (FLog.isOpen()) {
        FLog.flush();
        FLog.close();
    }
}

void TGeoCodingWaterForm::writeLine(const QString &Text) {
    const QByteArray bytes = cp1251::fromUnicode(Text) + "\r\n";
    if (FLog.write(bytes) != bytes.size() || !FLog.flush())
        throw std::runtime_error(QStringLiteral("Помилка запису у файл %1: %2")
                                     .arg(QDir::toNativeSeparators(FLog.fileName()), FLog.errorString())
                                     .toStdString());
}

QString TGeoCodingWaterForm::GetEnterpriseName(const QString &EnterpriseCode) {
    TADOQuery *query = DM->OrgADOQuery;
    query->Close();
    query->SetSQL(QStringLiteral("SELECT NMN FROM KelmSppr WHERE KP = :KP ORDER BY rowid"));
    query->Parameters()->ParamByName(QStringLiteral("KP"))->Value = EnterpriseCode;
    query->Open();
    const QString name = query->Eof() ? QString() : query->FieldByName(QStringLiteral("NMN"))->AsString();
    query->Close();
    return name;
}

bool TGeoCodingWaterForm::ObjectExists(const QString &Code, int ObjectCode) {
    TMapFind *find = MainDoor()->MapFind();
    return findBySemantic(find, -1, ObjectCode, kPointLocal, FEnterpriseSemantic, Code);
}

TRiverWalk TGeoCodingWaterForm::FindRiverPoint(TMapObj *River, const QString &Distance, double &Subtracted,
                                               bool &MouthFirst) {
    TMapSemantic *semantic = River->Semantic();
    const int subtracted = semantic->IndexOf(FRiverInAreaSemCode);
    Subtracted = subtracted > 0 ? numbers::StrToFloat(semantic->Value(subtracted)) : 0;
    const int mouth = semantic->IndexOf(FEFSemCode);
    const QString mouthText = mouth > 0 ? semantic->Value(mouth) : QString();
    MouthFirst = mouth > 0 && (mouthText == QLatin1String("0.0") || mouthText == QLatin1String("0,0") ||
                               mouthText == QLatin1String("0"));
    auto line = FRiverLines.find({River->Key(), MouthFirst});
    if (line == FRiverLines.end()) {
        TMapMetric *metric = River->Metric();
        std::vector<TRiverPoint> points(size_t(metric->PointCount(0)));
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = {metric->X(int(i) + 1, 0), metric->Y(int(i) + 1, 0)};
        line =
            FRiverLines
                .emplace(std::make_pair(River->Key(), MouthFirst), TRiverLine(std::move(points), MouthFirst))
                .first;
    }
    return line->second.Walk(double(numbers::StrToInt(Distance)) * 1000.0 - Subtracted);
}

void TGeoCodingWaterForm::plot(const TPass &Pass, int Site, int PointCode, QCheckBox *All,
                               QCheckBox *RiversOnly) {
    TMainDoor *door = MainDoor();
    const int riverSite = door->GeocodingLayers().RiverSite;
    if (Site == 0 || riverSite == 0)
        return;
    TMapFind *find = door->MapFind();

    // "[OK]" follows an opening that succeeded; a table that cannot be opened leaves the line bare,
    // and the run's error follows it.
    const QString opening =
        QStringLiteral("Открытие таблицы ") + QString::fromUtf8(Pass.table) + QStringLiteral("...");
    const TReadTransaction reading(DM->ADOConn);
    TADOTable *table = DM->ADOTable;
    table->Close();
    table->SetTableName(QString::fromUtf8(Pass.table));
    try {
        table->Open();
    } catch (...) {
        writeLine(opening);
        throw;
    }
    writeLine(opening + QStringLiteral("[OK]"));
    ui->StatusBar->showMessage(QString::fromUtf8(Pass.statusText));
    ui->ProgressBar->setMaximum(std::max(1, table->RecordCount()));
    ui->ProgressBar->setValue(0);
    int plotted = 0, failed = 0;

    // The pass reaches the layer's file as one change: a pass stopped midway keeps what it stored
    // until then, and a killed one leaves the layer as it was.
    TMapRunWrites writes(door->MapView());
    bool writing = writes.Open(Site);

    // The pass's layer is written anew: its old points go first.
    searchKind(find, Site, PointCode, kPointLocal);
    for (; writing && !find->Eof(); find->Next())
        writing = find->MapObj()->Delete();

    // A point is in the file only once the layer's change is stored: the pass's result lines wait
    // for that, in their order, and the lines of points that were not stored are left out.
    std::vector<THeldLine> held;
    auto release = [&](bool stored) {
        for (const THeldLine &line : std::exchange(held, {}))
            if (stored || !line.Plotted)
                writeLine(line.Text);
    };
    try {
        if (writing)
            writing = plotRecords(Pass, Site, PointCode, All->isChecked(), RiversOnly->isChecked(), held,
                                  plotted, failed);
    } catch (...) {
        // The run stops here: what the pass committed is stored as it ends, and reported if it was.
        const bool stored = writes.Finish().isEmpty();
        try {
            release(stored);
        } catch (...) {
        }
        throw;
    }
    // The layer's changes are stored now; when they could not be, none of the pass's points is
    // on the map.
    const bool stored = writes.Finish().isEmpty();
    release(stored);
    if (!stored) {
        failed += plotted;
        plotted = 0;
    }
    const QString layerFile = writes.FileName(Site);
    if (!writing || !stored)
        writeLine(TMapRunWrites::FailureLogText(layerFile));
    writeLine(QStringLiteral("Закрытие таблицы ") + QString::fromUtf8(Pass.closingTable) +
              QStringLiteral("...[OK]"));
    table->Close();
    writeLine(QStringLiteral("--"));
    writeLine(QString::fromUtf8(Pass.totalsLabel) + numbers::IntToStr(plotted + failed) +
              QStringLiteral(" Нанесенных: ") + numbers::IntToStr(plotted));
    if (!writing || !stored)
        throw TRunError(TMapRunWrites::FailureText(layerFile), QString());
}

bool TGeoCodingWaterForm::plotRecords(const TPass &Pass, int Site, int PointCode, bool All, bool RiversOnly,
                                      std::vector<THeldLine> &Held, int &Plotted, int &Failed) {
    TMainDoor *door = MainDoor();
    const int riverSite = door->GeocodingLayers().RiverSite;
    TMapFind *find = door->MapFind();
    TMapObj *obj = door->MapObj();
    TMapPoint *point = door->MapPoint();
    TADOTable *table = DM->ADOTable;
    FRiverLines.clear();
    TADOQuery *rivers = DM->ADOQuery;
    bool writing = true;
    for (table->First(); writing && !table->Eof(); table->Next()) {
        ui->ProgressBar->setValue(ui->ProgressBar->value() + 1);
        door->Window()->repaint();
        if (!All) {
            const int kind = table->FieldByName(QString::fromUtf8(Pass.kindColumn))->AsInteger();
            if (Pass.predpFilter && table->FieldByName(QStringLiteral("PREDP"))->AsInteger() != 0)
                continue;
            if (kind != 20 && kind != 40)
                continue;
            if (kind == 40 && RiversOnly)
                continue;
        }
        const QString enterprise = table->FieldByName(QStringLiteral("PRED"))->AsString();
        const QString distanceText = table->FieldByName(QString::fromUtf8(Pass.distanceColumn))->AsString();

        rivers->Close();
        rivers->SetSQL(QStringLiteral(
            "SELECT DISTINCT Table_2_2.CodeOBG AS CodeR, Table_2_2.NameR AS Name "
            "FROM Codes_Rivers INNER JOIN Table_2_2 ON Codes_Rivers.Name_river = Table_2_2.NameR "
            "WHERE Codes_Rivers.First_level = :L1 AND Codes_Rivers.Second_level = :L2 "
            "AND Codes_Rivers.Third_level = :L3 AND Codes_Rivers.Fourth_level = :L4"));
        for (int level = 0; level < 4; ++level)
            rivers->Parameters()->ParamByName(QStringLiteral("L%1").arg(level + 1))->Value =
                table->FieldByName(QString::fromUtf8(Pass.levels[level]))->AsVariant();
        rivers->Open();
        for (rivers->First(); !rivers->Eof(); rivers->Next()) {
            const QString riverCode = rivers->FieldByName(QStringLiteral("CodeR"))->AsString();
            const QString riverName = rivers->FieldByName(QStringLiteral("Name"))->AsString();
            if (!findBySemantic(find, riverSite, FRiverCode, kLineLocal, FRiverCodeSemantic, riverCode))
                continue;
            double subtracted = 0;
            bool mouthFirst = false;
            const TRiverWalk walk = FindRiverPoint(find->MapObj(), distanceText, subtracted, mouthFirst);

            const QString name = GetEnterpriseName(enterprise);
            if (name.isEmpty())
                continue;
            if (ObjectExists(enterprise, PointCode)) {
                Held.push_back(
                    {QStringLiteral("Объект ") + enterprise + QStringLiteral(" присутствует на карте."),
                     false});
                continue;
            }
            const QString pieces = QString::fromUtf8(Pass.word) + QLatin1String(" \"") + name +
                                   QStringLiteral("\" на метареку \"") + riverName +
                                   QStringLiteral("\", номер точки устья - ") +
                                   QString::number(mouthFirst ? 0 : 1) +
                                   QStringLiteral(" расстояние от устья - ") + distanceText;
            if (!walk.Reached) {
                Held.push_back({QStringLiteral("ОШИБКА: Невозможно нанести ") + pieces +
                                    QStringLiteral(", вычисленная длина метареки - ") +
                                    numbers::FloatToStr(walk.Length),
                                false});
                ++Failed;
                continue;
            }
            point->SetPlaceIn(PP_PLANE);
            point->SetPoint(walk.Point.X, walk.Point.Y);
            obj->SetStyle(Pass.viewStyle);
            // Only a point that was committed is counted as plotted.
            writing = obj->Create(Site, kPlaneMetric, PointCode, kPointLocal);
            if (writing) {
                obj->Metric()->Append(*point);
                obj->Semantic()->Append(FNameSemantic, name);
                obj->Semantic()->Append(FRiverCodeSemantic, enterprise);
                writing = obj->Commit();
            }
            if (!writing)
                break;
            Held.push_back({QStringLiteral("Нанесен ") + pieces + QStringLiteral(", длина метареки - ") +
                                numbers::FloatToStr(walk.Length),
                            true});
            ++Plotted;
        }
        rivers->Close();
    }
    return writing;
}

void TGeoCodingWaterForm::CheckPointCodes() {
    // The points are written with these codes: a code the classifier does not know as a point kind
    // would make objects that no map shows for what they are, so nothing is plotted then.
    const std::pair<const char *, int> codes[] = {{"FactoryOutCode", FFactoryOutCode},
                                                  {"FactoryInpCode", FFactoryInpCode}};
    for (const auto &[key, code] : codes) {
        if (isPointKind(MainDoor()->MapView(), code))
            continue;
        const QString file = QDir::toNativeSeparators(MainDoor()->MapFolderPath(kSettingsFile));
        throw TRunError(QStringLiteral("Код %1 = %2 у файлі '%3' не є кодом точкового об'єкта "
                                       "класифікатора карти; скиди та водозабори не нанесено.")
                            .arg(QLatin1String(key))
                            .arg(code)
                            .arg(file),
                        QStringLiteral("ОШИБКА: Код %1 = %2 не является кодом точечного объекта "
                                       "классификатора карты.")
                            .arg(QLatin1String(key))
                            .arg(code));
    }
}

void TGeoCodingWaterForm::PlotDischarges() {
    plot(kDischarges, MainDoor()->GeocodingLayers().DischargeSite, FFactoryOutCode, ui->CheckBox1,
         ui->CheckBox2);
}

void TGeoCodingWaterForm::PlotWithdrawals() {
    plot(kWithdrawals, MainDoor()->GeocodingLayers().WithdrawalSite, FFactoryInpCode, ui->CheckBox4,
         ui->CheckBox3);
}

void TGeoCodingWaterForm::ProcessButtonClick() {
    numbers::SetDecimalSeparator(u'.');
    ui->ProcessButton->setEnabled(false);
    auto reset = [this] {
        ui->StatusBar->clearMessage();
        ui->ProgressBar->setValue(0);
        ui->ProcessButton->setEnabled(true);
    };
    try {
        LoadSettings();
        OpenLog();
        writeLine(QString());
        writeLine(QString(80, QLatin1Char('-')));
        writeLine(QStringLiteral("Session started at ") +
                  QTime::currentTime().toString(QStringLiteral("H:mm:ss")) + QLatin1Char(' ') +
                  numbers::DateToStr(QDate::currentDate()));
        writeLine(QStringLiteral("Подключение к базе данных...[OK]"));
        CheckPointCodes();
        PlotDischarges();
        PlotWithdrawals();
        ui->StatusBar->clearMessage();
        ui->ProgressBar->setValue(0);
        writeLine(QStringLiteral("Отключение от базы данных...[OK]"));
        writeLine(QStringLiteral("Session closed"));
        CloseLog();
    } catch (const std::exception &e) {
        // The log says where the run stopped and is closed as a whole; what was written to the map
        // until then stays, every point a complete object.
        if (FLog.isOpen()) {
            try {
                const auto *run = dynamic_cast<const TRunError *>(&e);
                if (!run)
                    writeLine(QStringLiteral("ОШИБКА: ") + QString::fromUtf8(e.what()));
                else if (!run->LogText().isEmpty())
                    writeLine(run->LogText());
                writeLine(QStringLiteral("Session closed"));
            } catch (...) {
            }
            CloseLog();
        }
        DM->ADOTable->Close();
        DM->ADOQuery->Close();
        reset();
        throw;
    }
    reset();
    close();
}

int ShowGeoCodingWaterForm() {
    auto form = std::make_unique<TGeoCodingWaterForm>(MainDoor()->Window());
    return form->exec();
}
