/*
 * Builds the program's shared data module, reached through the global DM: the main monitoring
 * connection and the documents connection, each with the tables, queries or command attached to
 * it. Each component is made by make(), which parents it to the module and names it after its
 * field, so the module's QObject ownership frees them all.
 */
#include "datamodule.h"

#include "platform/db/ado.h"

TDM *DM = nullptr;

namespace {
template <class T> T *make(QObject *owner, const char *name) {
    auto *component = new T(owner);
    component->setObjectName(QLatin1String(name));
    return component;
}
} // namespace

TDM::TDM(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("DM"));

    ADOConn = make<TADOConnection>(this, "ADOConn");
    ADOConn->SetLoginPrompt(false);

    CategoryQualityTable = make<TADOTable>(this, "CategoryQualityTable");
    CategoryQualityTable->SetConnection(ADOConn);
    CategoryQualityTable->SetTableName(QStringLiteral("CategoryQuality"));

    ADOQuery = make<TADOQuery>(this, "ADOQuery");
    ADOQuery->SetConnection(ADOConn);

    ADOTable = make<TADOTable>(this, "ADOTable");
    ADOTable->SetConnection(ADOConn);

    OrgADOQuery = make<TADOQuery>(this, "OrgADOQuery");
    OrgADOQuery->SetConnection(ADOConn);
    // With parameter checking off, KP is declared once here and stays declared whatever statement
    // is set later.
    OrgADOQuery->SetParamCheck(false);
    OrgADOQuery->Parameters()->AddParameter(QStringLiteral("KP"));

    DocsADOConnection = make<TADOConnection>(this, "DocsADOConnection");
    DocsADOConnection->SetLoginPrompt(false);

    ADOCommand = make<TADOCommand>(this, "ADOCommand");
    ADOCommand->SetConnection(DocsADOConnection);

    DocsADOQuery = make<TADOQuery>(this, "DocsADOQuery");
    DocsADOQuery->SetConnection(DocsADOConnection);

    BTAB1Table = make<TADOTable>(this, "BTAB1Table");
    BTAB1Table->SetConnection(ADOConn);
    BTAB1Table->SetTableName(QStringLiteral("BTAB1"));
    ADOTable1 = make<TADOTable>(this, "ADOTable1");
    ADOTable2 = make<TADOTable>(this, "ADOTable2");
    ADOTable3 = make<TADOTable>(this, "ADOTable3");
    AddDocsADOQuery = make<TADOQuery>(this, "AddDocsADOQuery");
    AddDocsADOQuery->SetConnection(DocsADOConnection);
}

// The data sets go before the connections they are attached to.
TDM::~TDM() {
    // The list is copied first because each delete takes the child out of the module's children;
    // the connections are left to the QObject destructor, which runs after this body, so no data
    // set outlives its connection.
    const QObjectList components = children();
    for (QObject *child : components)
        if (qobject_cast<TCustomADODataSet *>(child) || qobject_cast<TADOCommand *>(child))
            delete child;
}
