// The documents database (tables InfoObjects and Documents) as the documents tab, the information
// click, the attach dialog and the information point window share it.
//
// An information object (an InfoObjects row) names a map object by the file name of its map, without
// the folder, and its key; so the rows stay valid when the program folder is moved or copied.
#pragma once

#include <QString>

class TADOConnection;

// The name InfoObjects.filename holds for a map: its file name without the folder.
QString InfoObjectFileName(const QString &SiteFileName);

// The number of the information site: the first of sites 0..count of the main map view whose stored
// name is "Інформація про об'єкти"; -1 when there is none.
int FindInfoSite();
// Whether an information point (code 94100011, point, property 340 = Id) carries the InfoObjects row
// Id on the site (-1: on any site). Uses the shared search context of the main window.
bool InfoPointExists(int Site, const QString &Id);

// The largest id plus 1 read by a "SELECT MAX(id) FROM ..." statement through DM->DocsADOQuery; an
// empty table or a null maximum counts as 0.
int NextDocsId(const QString &Statement);

// Holds the documents database for a read of a new id and the insert of its row, so that two
// programs writing one database cannot take the same id. Rolled back unless committed.
class TDocsTransaction {
public:
    explicit TDocsTransaction(TADOConnection *Connection);
    ~TDocsTransaction();
    TDocsTransaction(const TDocsTransaction &) = delete;
    TDocsTransaction &operator=(const TDocsTransaction &) = delete;
    void Commit();

private:
    void exec(const QString &sql);
    TADOConnection *FConnection;
    bool FDone = false;
};
