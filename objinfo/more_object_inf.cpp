/*
 * Builds, in code, a non-modal window that shows one map object's attributes as captioned lines
 * under a footer, plus the object's documents. SetKey and SetObject must come before Fill. Fill
 * reads the Admin table of data\admin.mdb to find, for the object code, a database file and a
 * metadata table. The flagged metadata rows give the columns and captions to show. Fill then opens
 * that database, finds the row whose first column equals the record id and writes one line per
 * caption. The save button writes the card as RTF.
 */
#include "more_object_inf.h"

#include "DocumentsF.h"
#include "InfoForms.h"

#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "platform/ini/inifile.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/ui/ui.h"
#include "interfaces/door.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

TBigObjInf *BigObjInf = nullptr;

namespace {

// The window is this much narrower and lower than the screen.
constexpr int kWidthMargin = 400;
constexpr int kHeightMargin = 300;
// Blue, used for the footer lines only.
const QColor kFooterColor(0, 0, 255);

// Every statement here uses SHAPE syntax, which needs the MSDataShape provider layered over Jet;
// ConnectionStringQuote quotes the path so characters in it do not break the string.
QString shapeConnectionString(const QString &DatabasePath) {
    return QStringLiteral("Provider=%1;Data Provider=%2;Data Source=%3")
        .arg(QStringLiteral("MSDataShape.1"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"),
             TADOConnection::ConnectionStringQuote(DatabasePath));
}

// A table name as the statement writes it: plain names as they stand, others quoted.
QString tableInStatement(const QString &Name) {
    // Built once and reused. Example: Rivers stays as it is, My Table becomes "My Table", and a"b
    // becomes "a""b".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(Name).hasMatch())
        return Name;
    QString quoted = Name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The three texts of the footer are the deployment's own: they stand in DATA\KALDO.ini of the map.
struct FooterTexts {
    QString DataBank, Supplier, ToolMaker;
};

// A key that is not there gives the empty default, so its footer line shows the label alone.
FooterTexts footerTexts(TMainDoor *door) {
    const TIniFile ini(door->MapFolderPath(QStringLiteral("DATA\\KALDO.ini")));
    const QString section = QStringLiteral("ObjectCard");
    return {ini.ReadString(section, QStringLiteral("DataBank"), QString()),
            ini.ReadString(section, QStringLiteral("Supplier"), QString()),
            ini.ReadString(section, QStringLiteral("ToolMaker"), QString())};
}

} // namespace

// No field is zero-padded: day 5, month 3 and 09:07:03 give 5.3.Y, 9:7:3, with Y the year as an
// integer.
QString CardMomentText(const QDateTime &Moment) {
    const QDate d = Moment.date();
    const QTime t = Moment.time();
    return QStringLiteral("%1.%2.%3, %4:%5:%6")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

TBigObjInf::TBigObjInf(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BigObjInf"));
    setWindowTitle(QStringLiteral("Інформація про об'єкт"));
    setModal(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *cardLayout = new QVBoxLayout(TabSheet1);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    ObjInfToolBar = new QToolBar(TabSheet1);
    ObjInfToolBar->setObjectName(QStringLiteral("ObjInfToolBar"));
    ObjInfToolBar->addSeparator()->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton2 = new QToolButton(ObjInfToolBar);
    ToolButton2->setObjectName(QStringLiteral("ToolButton2"));
    ToolButton2->setIcon(QIcon(QStringLiteral(":/images/save.png")));
    ToolButton2->setToolTip(QStringLiteral("Зберегти інформацію в файл"));
    ObjInfToolBar->addWidget(ToolButton2);
    PritnMObjInf = new QToolButton(ObjInfToolBar);
    PritnMObjInf->setObjectName(QStringLiteral("PritnMObjInf"));
    PritnMObjInf->setToolTip(QStringLiteral("Роздрукувати інформацію"));
    // Printing is kept but never offered: the button stays hidden.
    ObjInfToolBar->addWidget(PritnMObjInf)->setVisible(false);
    cardLayout->addWidget(ObjInfToolBar);

    ObjInfRichEdit = new QTextEdit(TabSheet1);
    ObjInfRichEdit->setObjectName(QStringLiteral("ObjInfRichEdit"));
    ObjInfRichEdit->setReadOnly(true);
    ObjInfRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Set on both the widget and the document default, so blocks added later through cursors use
    // it too.
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(16);
    ObjInfRichEdit->setFont(font);
    ObjInfRichEdit->document()->setDefaultFont(font);
    ObjInfRichEdit->setTextColor(Qt::black);
    cardLayout->addWidget(ObjInfRichEdit);
    PageControl1->addTab(TabSheet1, QStringLiteral("Інформація про об'єкт"));

    DocsTabSheet = new QWidget;
    DocsTabSheet->setObjectName(QStringLiteral("DocsTabSheet"));
    auto *docsLayout = new QVBoxLayout(DocsTabSheet);
    docsLayout->setContentsMargins(0, 0, 0, 0);
    DocumentsFrame1 = new TDocumentsFrame(DocsTabSheet);
    DocumentsFrame1->setObjectName(QStringLiteral("DocumentsFrame1"));
    docsLayout->addWidget(DocumentsFrame1);
    PageControl1->addTab(DocsTabSheet, QStringLiteral("Матеріали"));

    // Both are children of the dialog; Fill points the one connection first at the metadata and
    // then at the object's database, and the one data set serves both.
    ObjInfADOConnection = new TADOConnection(this);
    ObjInfADOConnection->setObjectName(QStringLiteral("ObjInfADOConnection"));
    ObjInfADOConnection->SetLoginPrompt(false);
    ObjInfADODataSet = new TADODataSet(this);
    ObjInfADODataSet->setObjectName(QStringLiteral("ObjInfADODataSet"));
    ObjInfADODataSet->SetConnection(ObjInfADOConnection);

    connect(ToolButton2, &QToolButton::clicked, this,
            [this] { ui::Guarded([this] { ToolButton2Click(); }); });
    connect(PritnMObjInf, &QToolButton::clicked, this,
            [this] { ui::Guarded([this] { PritnMObjInfClick(); }); });
    FormCreate();
}

void TBigObjInf::FormCreate() {
    // Without a primary screen the window keeps the size its layout gives it.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->geometry();
    // A dialog border: the size is the screen's less the margins and does not change.
    setFixedSize(std::max(200, desktop.width() - kWidthMargin),
                 std::max(150, desktop.height() - kHeightMargin));
    move(desktop.center() - QPoint(width() / 2, height() / 2));
}

// Above the main window while the user goes on clicking the map, yet below any dialog opened later
// (the choice among several objects, an information form, a message).
void TBigObjInf::showEvent(QShowEvent *event) {
    TMainDoor *door = MainDoor();
    ui::KeepAboveOwner(this, door ? door->Window() : nullptr);
    QDialog::showEvent(event);
}

void TBigObjInf::SetKey(int ObjectCode, int RecordId) {
    // The code is matched against the first Admin column, and the record id against the first
    // column of the data table.
    FObjectCode = ObjectCode;
    FRecordId = RecordId;
}

void TBigObjInf::SetObject(TMapObj *MapObj) {
    // Not owned; Fill reads its view, site number and key, so the object must outlive the next
    // Fill.
    FMapObj = MapObj;
}

void TBigObjInf::openTable(const QString &TableName) {
    // The table name comes from the metadata: only a table the database holds reaches the statement.
    QStringList tables;
    ObjInfADOConnection->GetTableNames(tables);
    QString stored;
    for (const QString &t : std::as_const(tables))
        if (t.compare(TableName, Qt::CaseInsensitive) == 0) {
            stored = t;
            break;
        }
    // A name the database lacks throws before any statement is built, so only names from the table
    // list reach the SQL.
    if (stored.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot find the input table or query '%1'. Make sure it exists "
                                            "and that its name is spelled correctly.")
                                 .arg(TableName));
    ObjInfADODataSet->Close();
    ObjInfADODataSet->SetCommandText(
        QStringLiteral("SHAPE  {select * from %1}").arg(tableInStatement(stored)));
    ObjInfADODataSet->Open();
}

void TBigObjInf::addLine(const QString &Text) {
    QTextCursor cursor(ObjInfRichEdit->document());
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the empty block the cleared editor already holds, and each later
    // line starts a new block, so the card has no leading empty paragraph.
    if (!FFirstLine)
        cursor.insertBlock();
    cursor.insertText(Text);
    FFirstLine = false;
}

bool TBigObjInf::Fill() {
    ObjInfRichEdit->clear();
    // Reset together with the clear so the first addLine of this fill does not open an empty
    // paragraph.
    FFirstLine = true;
    bool result = false;
    TMainDoor *door = MainDoor();
    TMapObj *obj = FMapObj;
    TMapView *view = obj ? obj->MapView() : nullptr;
    // Without the main door, an object or its view, nothing is read and the cleared editor stays
    // empty.
    if (!door || !obj || !view)
        return false;

    const QString folder = door->MapFolder();
    const QString metadata = shapeConnectionString(folder + QStringLiteral("data\\admin.mdb"));
    std::vector<std::pair<QString, QString>> shown; // column name, caption
    try {
        // A connection left open by a fill that found no card is reused, but only while it still
        // points at the metadata of the map open now.
        if (!ObjInfADOConnection->Connected() || ObjInfADOConnection->ConnectionString() != metadata)
            ObjInfADOConnection->SetConnectionString(metadata);
        ObjInfADOConnection->Open();

        QString databaseName, metaTable;
        bool found = false;
        ObjInfADODataSet->Close();
        ObjInfADODataSet->SetCommandText(QStringLiteral("SHAPE  {select * from Admin}"));
        ObjInfADODataSet->Open();
        // The first Admin row whose first column equals the object code wins; its second column
        // plus .mdb names the data file, and its third names the metadata table.
        for (ObjInfADODataSet->First(); !ObjInfADODataSet->Eof(); ObjInfADODataSet->Next()) {
            if (ObjInfADODataSet->Fields(0)->AsInteger() == FObjectCode) {
                databaseName = ObjInfADODataSet->Fields(1)->AsString() + QStringLiteral(".mdb");
                metaTable = ObjInfADODataSet->Fields(2)->AsString();
                found = true;
                break;
            }
        }
        ObjInfADODataSet->Close();
        if (!found) {
            // An object code with no Admin row falls back to ShowAllObjectsInfo; the card stays
            // empty and the connection stays open for the next fill.
            ShowAllObjectsInfo(obj, view);
            return false;
        }

        openTable(metaTable);
        for (ObjInfADODataSet->First(); !ObjInfADODataSet->Eof(); ObjInfADODataSet->Next()) {
            // Only rows flagged true in the third column are shown, in table order. result turns
            // true at the first such row, so a metadata table with no flagged rows makes Fill
            // return false although the footer is still written.
            if (ObjInfADODataSet->Fields(2)->AsBoolean()) {
                shown.emplace_back(ObjInfADODataSet->Fields(0)->AsString(),
                                   ObjInfADODataSet->Fields(1)->AsString());
                result = true;
            }
        }
        ObjInfADODataSet->Close();
        ObjInfADOConnection->Close();

        // The data table is the metadata table's name after its first underscore: meta_Rivers
        // gives Rivers, a_b_c gives b_c, and a name without an underscore is used whole.
        const qsizetype underscore = metaTable.indexOf(QLatin1Char('_'));
        const QString dataTable = underscore < 0 ? metaTable : metaTable.mid(underscore + 1);

        ObjInfADOConnection->SetConnectionString(
            shapeConnectionString(folder + QStringLiteral("data\\") + databaseName));
        ObjInfADOConnection->Open();
        openTable(dataTable);
        bool rowFound = false;
        // Stops on the first row whose first column equals the record id; the data set stays on
        // that row for the field reads below.
        for (ObjInfADODataSet->First(); !ObjInfADODataSet->Eof(); ObjInfADODataSet->Next())
            if (ObjInfADODataSet->Fields(0)->AsInteger() == FRecordId) {
                rowFound = true;
                break;
            }
        for (const auto &[column, caption] : shown) {
            // Without the object's row, or without the column the metadata names, the value is empty:
            // the caption still tells the reader what is not known.
            const TField *field = rowFound ? ObjInfADODataSet->FindField(column) : nullptr;
            addLine(caption + QStringLiteral(": ") + (field ? field->AsString() : QString()));
        }
        ObjInfADODataSet->Close();
        ObjInfADOConnection->Close();
    } catch (...) {
        // Nothing stays open on a database the failed fill was reading.
        ObjInfADODataSet->Close();
        ObjInfADOConnection->Close();
        throw;
    }

    // Every line written so far becomes black, upright and of normal weight, so the footer format
    // applied next is the only other format in the card.
    QTextCharFormat regular;
    regular.setForeground(QColor(Qt::black));
    regular.setFontItalic(false);
    regular.setFontWeight(QFont::Normal);
    QTextCursor all(ObjInfRichEdit->document());
    all.select(QTextCursor::Document);
    all.setCharFormat(regular);

    addLine(QString());
    appendFooter();

    // Documents are keyed by the site's file name and the object's key, not by the record id used
    // above.
    DocumentsFrame1->Load(view->MapSites()->FileName(obj->SiteNumber()), QString::number(obj->Key()));
    return result;
}

void TBigObjInf::appendFooter() {
    const FooterTexts texts = footerTexts(MainDoor());
    QTextCursor cursor(ObjInfRichEdit->document());
    cursor.movePosition(QTextCursor::End);
    // Kept as a number because the lines below are added through addLine's own cursors; the
    // selection is rebuilt from it afterwards.
    const int start = cursor.position();
    addLine(QStringLiteral("---------------------"));
    addLine(QStringLiteral("Джерело інформації: ") + texts.DataBank);
    addLine(QStringLiteral("Інформацію надано: ") + texts.Supplier);
    addLine(QStringLiteral("Інструментарій: ") + texts.ToolMaker);
    addLine(CardMomentText(QDateTime::currentDateTime()));

    QTextCharFormat footer;
    footer.setForeground(kFooterColor);
    footer.setFontItalic(true);
    footer.setFontWeight(QFont::Normal);
    cursor.setPosition(start);
    // Selects from just before the separator line to the document's end, so only the footer turns
    // blue and italic.
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.setCharFormat(footer);
}

void TBigObjInf::ToolButton2Click() {
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Save;
    request.owner = this;
    request.filter = QStringLiteral("(*.doc)|*.doc");
    // The proposed report name, in the map folder where every file dialog starts (there is no drive D:
    // to propose).
    request.fileName = QStringLiteral("ObjInfReport1");
    QString fileName;
    if (!ui::ExecuteSaveDialog(request, fileName))
        return;
    // The whole document, footer included, is converted to RTF and written under the chosen name
    // with .doc appended.
    rtf::SaveToFile(rtf::FromTextDocument(*ObjInfRichEdit->document()), fileName + QStringLiteral(".doc"));
}

void TBigObjInf::PritnMObjInfClick() {
    try {
        // An empty printer list and an invalid default printer both end in the same message; only
        // std::exception failures are caught here.
        if (QPrinterInfo::availablePrinters().isEmpty())
            throw std::runtime_error("no printer");
        QPrinter printer;
        if (!printer.isValid())
            throw std::runtime_error("no printer");
        printer.setDocName(ObjInfRichEdit->toPlainText());
        ObjInfRichEdit->print(&printer);
    } catch (const std::exception &) {
        ui::MessageBox(QStringLiteral("Не був знайдений принтер"), QStringLiteral("Увага!"), ui::iconNone,
                       ui::mbOK, this);
    }
}
