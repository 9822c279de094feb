#include "GeoCoding.h"
#include "ui_GeoCoding.h"

#include "mapwrites.h"

#include "kit/gisacces.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "platform/numbers/numbers.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "interfaces/datamodule.h"
#include "interfaces/door.h"

#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <stdexcept>

TGeoCodingForm *GeoCodingForm = nullptr;

namespace {

const QString kDefaultsKey = QStringLiteral("\\Software\\TORNEL\\GeoCoding");
constexpr int kEqual = 2;

// The semantic an item of the semantics list names: the whole number before its first blank.
bool semanticOfItem(const QString &item, int &code) {
    const qsizetype blank = item.indexOf(QLatin1Char(' '));
    return !item.isEmpty() && numbers::TryStrToInt(blank < 0 ? item : item.left(blank), code);
}

// One item per semantic of the view's classifier, in the classifier's order: "code - name".
QStringList semanticsList(TMapView *view) {
    QStringList items;
    HRSC rsc = view ? mapGetRscIdent(view->MapHandle(), mapGetSiteIdent(view->MapHandle(), 0)) : nullptr;
    if (!rsc)
        return items;
    const int count = mapGetRscSemanticCount(rsc);
    for (int number = 1; number <= count; ++number) {
        const int code = mapGetRscSemanticCodeByNumber(rsc, number);
        KITSEMANTICDESC desc{};
        mapGetRscSemanticExByCode(rsc, code, &desc);
        items.append(QString::number(code) + QStringLiteral(" - ") + QString::fromUtf8(desc.Name));
    }
    return items;
}

} // namespace

TGeoCodingForm::TGeoCodingForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TGeoCodingForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("GeoCodingForm"));
    // "=" joins the identification row and "→" the data row wherever the layout puts them.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->MarksPanel, ui->IdentFieldNameComboBox,
                                                       ui->DataFieldNameComboBox})
        w->installEventFilter(this);
    fitToContents();
    connect(ui->DataSourceNameComboBox, &QComboBox::currentIndexChanged, this,
            [this] { DataSourceNameComboBoxChange(); });
    connect(ui->ProcessButton, &QPushButton::clicked, this, [this] { ProcessButtonClick(); });
    connect(ui->SaveDefaultBtn, &QPushButton::clicked, this, [this] { SaveDefaultBtnClick(); });
}

TGeoCodingForm::~TGeoCodingForm() = default;

void TGeoCodingForm::fitToContents() {
    // The table's and the map's lists stand in rows of one height, so that the identification and
    // data rows of both sides are level; the map side, which has no table row, starts with an
    // empty row of that height. A list's height depends on what it holds, so this follows a fill.
    QComboBox *const rows[] = {ui->DataSourceNameComboBox, ui->IdentFieldNameComboBox,
                               ui->DataFieldNameComboBox, ui->IdentSemanticsNumberComboBox,
                               ui->DataSemanticsNumberComboBox};
    int height = 0;
    for (QComboBox *row : rows)
        height = std::max(height, row->sizeHint().height());
    for (QComboBox *row : rows)
        row->setFixedHeight(height);
    ui->MapTopPlaceholder->setFixedHeight(height);
    // The designed size was measured for a narrower font: grow to what the lists and buttons need,
    // the semantic lists as wide as their longest entry (the table's lists keep their designed
    // width whatever names the database holds; their drop-downs show the names whole). The boxes around the
    // lists learn of new entries only when their layouts run, which would be after this sizing: run them now.
    for (QWidget *w = ui->DataSemanticsNumberComboBox->parentWidget(); w && w != this; w = w->parentWidget())
        if (w->layout())
            w->layout()->activate();
    resize(size().expandedTo(sizeHint()));
}

void TGeoCodingForm::placeMarks() {
    const std::pair<QWidget *, QWidget *> marks[] = {{ui->eqImage, ui->IdentFieldNameComboBox},
                                                     {ui->ArrowImage, ui->DataFieldNameComboBox}};
    for (const auto &[mark, row] : marks) {
        const QPoint top = ui->MarksPanel->mapFrom(this, row->mapTo(this, QPoint(0, 0)));
        mark->setGeometry(0, top.y(), ui->MarksPanel->width(), row->height());
    }
}

bool TGeoCodingForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)
        placeMarks();
    return QDialog::eventFilter(watched, event);
}

void TGeoCodingForm::Setup(TMapView *MapView, TMapFind *Find, TADOConnection *Connection) {
    FMapView = MapView;
    FFind = Find;
    FConnection = Connection;
    QStringList tables;
    if (FConnection && FConnection->Connected())
        FConnection->GetTableNames(tables, false);
    {
        const QSignalBlocker blocker(ui->DataSourceNameComboBox);
        ui->DataSourceNameComboBox->clear();
        ui->DataSourceNameComboBox->addItems(tables);
        ui->DataSourceNameComboBox->setCurrentIndex(-1);
    }
    DataSourceNameComboBoxChange();
    const QStringList semantics = semanticsList(FMapView);
    for (QComboBox *combo : {ui->IdentSemanticsNumberComboBox, ui->DataSemanticsNumberComboBox}) {
        combo->clear();
        combo->addItems(semantics);
        combo->setCurrentIndex(semantics.isEmpty() ? -1 : 0);
    }
    fitToContents();
}

void TGeoCodingForm::DataSourceNameComboBoxChange() {
    QStringList columns;
    const QString table = ui->DataSourceNameComboBox->currentText();
    if (!table.isEmpty() && FConnection)
        FConnection->GetFieldNames(table, columns);
    for (QComboBox *combo : {ui->IdentFieldNameComboBox, ui->DataFieldNameComboBox}) {
        combo->clear();
        combo->addItems(columns);
        combo->setCurrentIndex(-1);
    }
}

void TGeoCodingForm::SelectComboItem(QComboBox *Combo, const QString &Text) {
    if (Text.isEmpty())
        return;
    const int index = Combo->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        Combo->setCurrentIndex(index);
}

void TGeoCodingForm::LoadDefaults() {
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(kDefaultsKey))
        return;
    auto read = [&](const QString &name) {
        return registry.ValueExists(name) ? registry.ReadString(name) : QString();
    };
    {
        // The column lists are refilled once below, whether or not the table was found.
        const QSignalBlocker blocker(ui->DataSourceNameComboBox);
        SelectComboItem(ui->DataSourceNameComboBox, read(QStringLiteral("DataSourceName")));
    }
    DataSourceNameComboBoxChange();
    SelectComboItem(ui->IdentFieldNameComboBox, read(QStringLiteral("IdentFieldName")));
    SelectComboItem(ui->IdentSemanticsNumberComboBox, read(QStringLiteral("IdentSemanticsNumber")));
    SelectComboItem(ui->DataFieldNameComboBox, read(QStringLiteral("DataFieldName")));
    SelectComboItem(ui->DataSemanticsNumberComboBox, read(QStringLiteral("DataSemanticsNumber")));
    registry.CloseKey();
}

void TGeoCodingForm::SaveDefaults() {
    TRegistry registry;
    if (!registry.OpenKey(kDefaultsKey, true))
        return;
    const std::pair<const char *, QComboBox *> values[] = {
        {"DataSourceName", ui->DataSourceNameComboBox},
        {"IdentFieldName", ui->IdentFieldNameComboBox},
        {"IdentSemanticsNumber", ui->IdentSemanticsNumberComboBox},
        {"DataFieldName", ui->DataFieldNameComboBox},
        {"DataSemanticsNumber", ui->DataSemanticsNumberComboBox},
    };
    for (const auto &[name, combo] : values)
        if (combo->currentIndex() >= 0)
            registry.WriteString(QLatin1String(name), combo->currentText());
    registry.CloseKey();
}

void TGeoCodingForm::SaveDefaultBtnClick() {
    SaveDefaults();
}

void TGeoCodingForm::ProcessButtonClick() {
    auto refuse = [this](const char *text) {
        ui::MessageBox(QString::fromUtf8(text), QString(), ui::iconError, ui::mbOK, this);
    };
    int identSemantic = 0, dataSemantic = 0;
    if (ui->DataSourceNameComboBox->currentIndex() < 0)
        return refuse("Будь-ласка, вкажіть джерело даних");
    if (ui->IdentFieldNameComboBox->currentIndex() < 0)
        return refuse("Будь-ласка, вкажіть поле для ідентифікації");
    if (!semanticOfItem(ui->IdentSemanticsNumberComboBox->currentText(), identSemantic))
        return refuse("Будь-ласка, вкажіть номер семантики для ідентифікації");
    if (ui->DataFieldNameComboBox->currentIndex() < 0)
        return refuse("Будь-ласка, вкажіть поле даних");
    if (!semanticOfItem(ui->DataSemanticsNumberComboBox->currentText(), dataSemantic))
        return refuse("Будь-ласка, вкажіть номер семантики даних");

    // The table and the columns were offered from the database's own lists, so only those names
    // reach the statement; every value goes in as text read from the row.
    TADOTable table;
    table.SetConnection(FConnection);
    table.SetTableName(ui->DataSourceNameComboBox->currentText());
    const QString identColumn = ui->IdentFieldNameComboBox->currentText();
    const QString dataColumn = ui->DataFieldNameComboBox->currentText();
    // The run's changes reach each map file together; a run stopped by an error keeps what it
    // changed until then.
    TMapRunWrites writes(FMapView);
    auto finish = [&] {
        table.Close();
        ui->ProgressBar->setValue(0);
        return writes.Finish();
    };
    QString failedFile; // the map whose object could not be stored: the run stops there
    try {
        table.Open();
        if (table.RecordCount() > 0)
            ui->ProgressBar->setMaximum(table.RecordCount());
        TMapObj *obj = FFind->MapObj();
        for (table.First(); !table.Eof() && failedFile.isEmpty(); table.Next()) {
            const QString ident = table.FieldByName(identColumn)->AsString();
            const QString value = table.FieldByName(dataColumn)->AsString();
            FFind->SetActive(false);
            TMapSelect *select = FFind->Select();
            select->Clear();
            select->AppendSemantic(identSemantic, kEqual, ident);
            FFind->SetActive(true);
            for (; !FFind->Eof(); FFind->Next()) {
                TMapSemantic *semantic = obj->Semantic();
                int index = semantic->IndexOf(dataSemantic);
                if (index == 0)
                    index = semantic->Append(dataSemantic, QString());
                semantic->SetValue(index, value);
                const int site = obj->SiteNumber();
                if (!writes.Open(site) || !obj->Commit()) {
                    failedFile = writes.FileName(site);
                    break;
                }
            }
            if (failedFile.isEmpty())
                ui->ProgressBar->setValue(ui->ProgressBar->value() + 1);
        }
    } catch (...) {
        finish();
        throw;
    }
    QStringList failed = finish();
    if (!failedFile.isEmpty() && !failed.contains(failedFile))
        failed.prepend(failedFile);
    if (!failed.isEmpty()) {
        // The dialog stays open, as after any other error of the run.
        QStringList texts;
        for (const QString &file : failed)
            texts.append(TMapRunWrites::FailureText(file));
        throw std::runtime_error(texts.join(QLatin1Char(' ')).toStdString());
    }
    close();
}

int ShowGeoCodingForm(QWidget *Owner, TMapView *MapView, TMapFind *Find, TADOConnection *Connection) {
    auto form = std::make_unique<TGeoCodingForm>(Owner);
    form->Setup(MapView, Find, Connection);
    form->LoadDefaults();
    return form->exec();
}

int ShowGeoCodingForm() {
    TMainDoor *door = MainDoor();
    return ShowGeoCodingForm(door->Window(), door->MapView(), door->FindMapFind(),
                             DM ? DM->ADOConn : nullptr);
}
