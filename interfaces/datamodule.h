// The shared data connections and data sets of the program. The connections are pointed at the
// databases of the open map when it is opened; the users of a data set set its statement or table
// and then open or execute it.
#pragma once

#include <QObject>

class TADOConnection;
class TADOTable;
class TADOQuery;
class TADOCommand;

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // The main monitoring database of the open map.
    TADOConnection *ADOConn = nullptr;
    TADOTable *CategoryQualityTable = nullptr;
    TADOQuery *ADOQuery = nullptr;
    TADOTable *ADOTable = nullptr;
    // Enterprise name lookup; its parameter KP stays declared whatever statement it is given.
    TADOQuery *OrgADOQuery = nullptr;
    // Inserts and deletes in the documents database.
    TADOCommand *ADOCommand = nullptr;
    TADOQuery *DocsADOQuery = nullptr;
    // The documents database of the open map; it stays open when the map is closed.
    TADOConnection *DocsADOConnection = nullptr;

    TADOTable *BTAB1Table = nullptr;
    TADOTable *ADOTable1 = nullptr;
    TADOTable *ADOTable2 = nullptr;
    TADOTable *ADOTable3 = nullptr;
    TADOQuery *AddDocsADOQuery = nullptr;
};

extern TDM *DM;
