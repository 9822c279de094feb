/*
 * Builds and fills the window showing one enterprise's emissions. The constructor lays out two
 * tabs: a card of four read-only edits, and a six-column table of pollutants. It also gives one
 * connection to two data sets. LoadEmissions first clears everything and points the connection at
 * the emissions database named in the map's settings. It then walks tb_vykyd, keeping the rows of
 * the object's enterprise and of a single year. On the first kept row it reads the pollutant names
 * and the enterprise card through the second data set. fitValueColumns runs after every fill,
 * whether it ended normally or by an error, so the value columns fit what is shown. showEvent
 * centres the window on its first showing and keeps it above the main window.
 */
#include "upcasts_inf.h"

#include "kit/view/mapobj.h"
#include "platform/db/ado.h"
#include "platform/ini/inifile.h"
#include "platform/ui/ui.h"
#include "interfaces/door.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

TUpcasts *Upcasts = nullptr;

namespace {

// The map object property holding the enterprise's record id. Its text is compared with
// tb_vykyd.id_factory and bound as tb_factory.code.
constexpr int kRecordIdSemantic = 340;
// Pixel width of the code column, which is fixed and does not follow its contents.
constexpr int kCodeColumnWidth = 80;
// The potential, actual and threshold emissions.
constexpr int kFirstValueColumn = 3;
// Enterprise codes longer than this are shown without their last two characters.
constexpr int kShownCodeLength = 8;

const QString kYearColumnPrefix = QStringLiteral("Викиди за ");
const QString kYearColumnSuffix = QStringLiteral(" рік (факт)  тон/рік");

// Example: a ten-character code 1234567890 shows as 12345678, while an eight-character one stays
// whole. Only the card's code edit passes through here; the table's code column shows id_factor
// unchanged.
QString shownCode(const QString &Code) {
    return Code.size() > kShownCodeLength ? Code.left(Code.size() - 2) : Code;
}

// The emissions database: [DataSources] EmissionsDatabase of DATA\KALDO.ini, relative to the map folder.
QString emissionsConnectionString(TMainDoor *door) {
    const TIniFile ini(door->MapFolderPath(QStringLiteral("DATA\\KALDO.ini")));
    const QString database =
        ini.ReadString(QStringLiteral("DataSources"), QStringLiteral("EmissionsDatabase"), QString())
            .trimmed();
    // The path is quoted only when it holds ';', a quote or edge spaces, so ConnectionStringValue
    // reads it back whole. When the ini names nothing, Data Source stays empty and the
    // connection's Open raises the "No database file is named" error.
    return QStringLiteral("Provider=MSDataShape.1;Data Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
        .arg(database.isEmpty() ? QString()
                                : TADOConnection::ConnectionStringQuote(door->MapFolderPath(database)));
}

// The card only displays data; a read-only edit still lets the user select and copy its text.
QLineEdit *readOnlyEdit(const char *name, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    return edit;
}

} // namespace

TUpcasts::TUpcasts(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Upcasts"));
    setWindowTitle(QStringLiteral("Інформація про викиди"));
    // Not modal, so the map stays usable while the window is open.
    setModal(false);
    resize(677, 327);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    UpcatsPageControl = new QTabWidget(this);
    UpcatsPageControl->setObjectName(QStringLiteral("UpcatsPageControl"));
    layout->addWidget(UpcatsPageControl);

    Inf = new QWidget;
    Inf->setObjectName(QStringLiteral("Inf"));
    auto *infLayout = new QVBoxLayout(Inf);
    infGroupBox = new QGroupBox(QStringLiteral("Інформація"), Inf);
    infGroupBox->setObjectName(QStringLiteral("infGroupBox"));
    infLayout->addWidget(infGroupBox);
    auto *grid = new QGridLayout(infGroupBox);
    // Each call appends a label and its edit as a new grid row below the rows already there.
    // setBuddy makes the label's shortcut focus its edit.
    auto pair = [&](QLabel *&label, const char *labelName, const QString &caption, QLineEdit *&edit,
                    const char *editName) {
        label = new QLabel(caption, infGroupBox);
        label->setObjectName(QLatin1String(labelName));
        edit = readOnlyEdit(editName, infGroupBox);
        label->setBuddy(edit);
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
    };
    pair(NameObjL, "NameObjL", QStringLiteral("Назва підприємства:"), NameObjE, "NameObjE");
    pair(CodeObjL, "CodeObjL", QStringLiteral("Код:"), CodeObjE, "CodeObjE");
    pair(Label1, "Label1", QStringLiteral("Адреса підприємства:"), AddressObjE, "AddressObjE");
    pair(Label2, "Label2", QStringLiteral("Населений пункт:"), CityObjE, "CityObjE");
    // The edits take the window's width; what is left over goes below them.
    grid->setColumnStretch(1, 1);
    // An empty stretching row after the last pair takes the spare height, so the edits stay packed
    // at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    UpcatsPageControl->addTab(Inf, QStringLiteral("Інформація"));

    LimitsnUpcats = new QWidget;
    LimitsnUpcats->setObjectName(QStringLiteral("LimitsnUpcats"));
    auto *limitsLayout = new QVBoxLayout(LimitsnUpcats);
    limitsGroupBox = new QGroupBox(QStringLiteral("Ліміти на викид"), LimitsnUpcats);
    limitsGroupBox->setObjectName(QStringLiteral("limitsGroupBox"));
    limitsLayout->addWidget(limitsGroupBox);
    auto *listLayout = new QVBoxLayout(limitsGroupBox);
    // The columns are number, code, name, and three value columns. Column 4 has no caption until a
    // fill names the year.
    ListView = new QTableWidget(0, 6, limitsGroupBox);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setHorizontalHeaderLabels(
        {QStringLiteral("N з/п"), QStringLiteral("код"), QStringLiteral("Найменування"),
         QStringLiteral("Потенційний обсяг викидів (проект ГДВ, техзівт)  тон/рік"), QString(),
         QStringLiteral("Порогові значення потенційних викидів  тон/рік")});
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setShowGrid(true);
    ListView->verticalHeader()->setVisible(false);
    // Report-style rows: one line of text each.
    ListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One text line plus 6 px per row.
    ListView->verticalHeader()->setDefaultSectionSize(ListView->fontMetrics().height() + 6);
    QHeaderView *header = ListView->horizontalHeader();
    // The long captions of the value columns wrap instead of pushing the numbers out of sight.
    header->setDefaultAlignment(Qt::Alignment::fromInt(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    header->setTextElideMode(Qt::ElideNone);
    // The number column's caption sits left, like its cells (see the alignment chosen per cell in
    // LoadEmissions).
    ListView->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    ListView->setColumnWidth(1, kCodeColumnWidth);
    // The pollutant's name takes what the value columns leave of the window's width.
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    for (int c = kFirstValueColumn; c < 6; ++c)
        header->setSectionResizeMode(c, QHeaderView::Fixed);
    // With no rows yet, the captions alone size the value columns and the header height before the
    // first fill.
    fitValueColumns();
    listLayout->addWidget(ListView);
    UpcatsPageControl->addTab(LimitsnUpcats, QStringLiteral("Ліміти на викид"));
    UpcatsPageControl->setCurrentIndex(0);

    ADOConnection = new TADOConnection(this);
    ADOConnection->setObjectName(QStringLiteral("ADOConnection"));
    ADOConnection->SetLoginPrompt(false);
    ADODataSet = new TADODataSet(this);
    ADODataSet->setObjectName(QStringLiteral("ADODataSet"));
    ADODataSet->SetConnection(ADOConnection);
    HADODataSet = new TADODataSet(this);
    HADODataSet->setObjectName(QStringLiteral("HADODataSet"));
    HADODataSet->SetConnection(ADOConnection);
}

void TUpcasts::showEvent(QShowEvent *event) {
    TMainDoor *door = MainDoor();
    // Centred over the main window when first shown; afterwards it stays where the user put it.
    if (!FPlaced) {
        FPlaced = true;
        if (door && door->Window()) {
            const QRect main = door->Window()->frameGeometry();
            move(main.center() - QPoint(width() / 2, height() / 2));
        }
    }
    // Above the main window while the user goes on clicking the map, yet below any dialog opened
    // later (the choice among several objects, an information form, a message).
    ui::KeepAboveOwner(this, door ? door->Window() : nullptr);
    QDialog::showEvent(event);
}

// Each value column gets the widest of two measures: any caption word plus captionMargin, or any
// cell text plus cellMargin. With a header margin of 3 px, captionMargin is 2*3+4 = 10, so a 120
// px word gives a 130 px column unless a number is wider. The header is then made as tall as the
// tallest wrapped caption.
void TUpcasts::fitValueColumns() {
    QHeaderView *header = ListView->horizontalHeader();
    const QFontMetrics captionMetrics(header->font());
    const QFontMetrics cellMetrics(ListView->font());
    const int captionMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    const int cellMargin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView) + 8;
    int headerHeight = 0;
    for (int c = kFirstValueColumn; c < ListView->columnCount(); ++c) {
        QTableWidgetItem *caption = ListView->horizontalHeaderItem(c);
        // A wrapped caption is read whole; the tooltip keeps it on one line as well.
        caption->setToolTip(caption->text());
        int width = 0;
        for (const QString &word : caption->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            width = std::max(width, captionMetrics.horizontalAdvance(word) + captionMargin);
        for (int r = 0; r < ListView->rowCount(); ++r)
            if (const QTableWidgetItem *cell = ListView->item(r, c))
                width = std::max(width, cellMetrics.horizontalAdvance(cell->text()) + cellMargin);
        header->resizeSection(c, width);
        // The wrap is measured in the width the text actually gets, the column minus its margin.
        // The height of 10000 is only a bound large enough not to cut the text.
        const QRect wrapped = captionMetrics.boundingRect(
            QRect(0, 0, width - captionMargin, 10000), Qt::AlignCenter | Qt::TextWordWrap, caption->text());
        headerHeight = std::max(headerHeight, wrapped.height() + captionMargin);
    }
    // A minimum height, so the header grows to show every line of the wrapped captions.
    header->setMinimumHeight(headerHeight);
    ListView->doItemsLayout();
}

// Everything is cleared first, so a fill that returns false, finds no rows or raises shows nothing
// of the previous enterprise. It returns false only without a main door or an object.
bool TUpcasts::LoadEmissions(TMapObj *MapObj) {
    ListView->horizontalHeaderItem(4)->setText(QString());
    ListView->setRowCount(0);
    NameObjE->clear();
    CodeObjE->clear();
    AddressObjE->clear();
    CityObjE->clear();

    TMainDoor *door = MainDoor();
    if (!door || !MapObj)
        return false;
    const QString key = MapObj->Semantic()->ValueByCode(kRecordIdSemantic);

    try {
        // The connection stays open between fills while it reads the database of the map open now.
        const QString connection = emissionsConnectionString(door);
        // An unchanged string keeps the connection open. SetConnectionString closes an open
        // connection, and the data set's Open reopens it on the new file.
        if (ADOConnection->ConnectionString() != connection)
            ADOConnection->SetConnectionString(connection);

        ADODataSet->Close();
        // The SHAPE wrapper is stripped before running, so the whole table is read. The filter
        // below compares text, so a key of 12 matches id_factory 12 but not 0012.
        ADODataSet->SetCommandText(QStringLiteral("SHAPE  {select * from tb_vykyd}"));
        ADODataSet->Open();
        // The pollutant names and the enterprise's card are the same for every listed row: read once.
        QHash<QString, QString> pollutants;
        bool pollutantsRead = false, cardRead = false;
        int number = 0;
        // The year the actual emissions column is titled with, that of the first row listed. Rows of
        // the enterprise's other years are left out: listed under that title, their actual emissions
        // would read as the year's, and a pollutant would appear once for every year.
        std::optional<QString> year;
        for (ADODataSet->First(); !ADODataSet->Eof(); ADODataSet->Next()) {
            auto text = [&](const char *column) {
                return ADODataSet->FieldByName(QLatin1String(column))->AsString();
            };
            if (text("id_factory") != key)
                continue;
            // Example: the enterprise's rows for 2008, 2009 and 2008 in that order give year 2008,
            // and the 2009 row is skipped.
            if (!year)
                year = text("year");
            else if (text("year") != *year)
                continue;
            // The lookups run only once the enterprise has a row. An enterprise without rows
            // leaves the card and the table empty, yet the call still returns true.
            if (!pollutantsRead) {
                HADODataSet->Close();
                HADODataSet->SetCommandText(QStringLiteral("SHAPE  {select * from tb_factor}"));
                HADODataSet->Open();
                for (HADODataSet->First(); !HADODataSet->Eof(); HADODataSet->Next()) {
                    const QString code = HADODataSet->FieldByName(QStringLiteral("code"))->AsString();
                    if (!pollutants.contains(code)) // the first row of a code names it
                        pollutants.insert(
                            code, HADODataSet->FieldByName(QStringLiteral("name_factor"))->AsString());
                }
                HADODataSet->Close();
                pollutantsRead = true;
            }
            // The LEFT JOIN keeps an enterprise that has no settlement, with an empty city.
            // Parameters() parses the new text here, so the code parameter exists before it is
            // bound.
            if (!cardRead) {
                HADODataSet->Close();
                HADODataSet->SetCommandText(QStringLiteral(
                    "SHAPE  {select tb_factory.code AS code, tb_factory.name AS name, tb_factory.address AS "
                    "address, tb_nas_punkt.name AS city from tb_factory LEFT JOIN tb_nas_punkt ON "
                    "tb_nas_punkt.code = tb_factory.code_nas_punkt where tb_factory.code = :code}"));
                HADODataSet->Parameters()->ParamByName(QStringLiteral("code"))->Value = key;
                HADODataSet->Open();
                // Without a card row the edits stay as cleared above.
                if (!HADODataSet->Eof()) {
                    NameObjE->setText(HADODataSet->FieldByName(QStringLiteral("name"))->AsString());
                    CodeObjE->setText(
                        shownCode(HADODataSet->FieldByName(QStringLiteral("code"))->AsString()));
                    AddressObjE->setText(HADODataSet->FieldByName(QStringLiteral("address"))->AsString());
                    CityObjE->setText(HADODataSet->FieldByName(QStringLiteral("city"))->AsString());
                }
                HADODataSet->Close();
                cardRead = true;
            }
            // The caption was emptied at the start of the fill, so only the first kept row titles
            // it.
            if (ListView->horizontalHeaderItem(4)->text().isEmpty())
                ListView->horizontalHeaderItem(4)->setText(kYearColumnPrefix + *year + kYearColumnSuffix);

            const QString factor = text("id_factor");
            // The number counts only the listed rows, from 1. A pollutant code missing from
            // tb_factor gets an empty name.
            const QStringList cells{QString::number(++number), factor,
                                    pollutants.value(factor),  text("potential_vykyd"),
                                    text("vykyd_fact"),        text("limit_potential_vykyd")};
            const int row = ListView->rowCount();
            ListView->insertRow(row);
            for (int c = 0; c < cells.size(); ++c) {
                auto *item = new QTableWidgetItem(cells[c]);
                item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
                if (c == 2) // a long pollutant name is cut to the column: whole on hover
                    item->setToolTip(cells[c]);
                ListView->setItem(row, c, item);
            }
        }
    } catch (...) {
        // Rows inserted before the error stay listed. They are sized like any other before the
        // error goes on to the caller.
        ADODataSet->Close();
        HADODataSet->Close();
        fitValueColumns();
        throw;
    }
    ADODataSet->Close();
    HADODataSet->Close();
    fitValueColumns();
    return true;
}
