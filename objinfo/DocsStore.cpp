#include "DocsStore.h"

#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "interfaces/datamodule.h"
#include "interfaces/door.h"

namespace {

constexpr int kInfoPointCode = 94100011;
constexpr int kPointLocal = 2;
constexpr int kIdSemantic = 340;
constexpr int kSemanticEqual = 2;
const QString kInfoSiteName = QStringLiteral("Інформація про об'єкти");

} // namespace

QString InfoObjectFileName(const QString &SiteFileName) {
    QString name = SiteFileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

int FindInfoSite() {
    TMainDoor *door = MainDoor();
    if (!door || !door->MapView())
        return -1;
    TMapSites *sites = door->MapView()->MapSites();
    const int count = sites->Count();
    for (int site = 0; site <= count; ++site)
        if (sites->Name(site) == kInfoSiteName)
            return site;
    return -1;
}

bool InfoPointExists(int Site, const QString &Id) {
    TMainDoor *door = MainDoor();
    if (!door || !door->FindMapFind())
        return false;
    TMapFind *find = door->FindMapFind();
    find->SetActive(false);
    TMapSelect *select = find->Select();
    select->Clear();
    // Without an information site the point is looked for on every map (site -1 means all of them):
    // a point placed while no information map was attached lies in the main map.
    select->SetMapNumber(Site);
    select->SetSiteEnabled(-1, false);
    select->SetSiteEnabled(Site, true);
    select->SetExcode(-1, -1, false);
    select->SetExcode(kInfoPointCode, kPointLocal, true);
    select->AppendSemantic(kIdSemantic, kSemanticEqual, Id);
    find->SetActive(true);
    return !find->Eof();
}

int NextDocsId(const QString &Statement) {
    TADOQuery *query = DM->DocsADOQuery;
    query->Close();
    query->SetSQL(Statement);
    query->Open();
    int maximum = 0;
    if (!query->Eof() && query->FieldCount() > 0 && !query->Fields(0)->IsNull())
        maximum = query->Fields(0)->AsInteger();
    query->Close();
    return maximum + 1;
}

TDocsTransaction::TDocsTransaction(TADOConnection *Connection) : FConnection(Connection) {
    FConnection->Open();
    // IMMEDIATE takes the write lock at once, before the maximum id is read.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

TDocsTransaction::~TDocsTransaction() {
    if (FDone)
        return;
    try {
        exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // The error that got us here is the one to report.
    }
}

void TDocsTransaction::Commit() {
    exec(QStringLiteral("COMMIT"));
    FDone = true;
}

// Through a command of the connection, so that a failure (the database locked by another program)
// is told as every other statement's failure is.
void TDocsTransaction::exec(const QString &sql) {
    TADOCommand command;
    command.SetConnection(FConnection);
    command.SetCommandText(sql);
    command.Execute();
}
