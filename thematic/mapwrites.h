// The writes of one run of a tool (filling a property, plotting discharges and withdrawals) on the
// maps of a view: every map file the run writes gets one change log, opened before its first write
// and closed at the end of the run, so that the run reaches each file as one transaction synced
// once. A run killed midway leaves each map as it was before the run.
#pragma once

#include "kit/gisacces.h"

#include <QString>
#include <QStringList>

#include <map>

class TMapView;

class TMapRunWrites {
public:
    explicit TMapRunWrites(TMapView *View);
    // Closes what is still open; what was committed stays.
    ~TMapRunWrites();
    TMapRunWrites(const TMapRunWrites &) = delete;
    TMapRunWrites &operator=(const TMapRunWrites &) = delete;

    // Opens the change log of the site before its first write in this run; false when its file
    // cannot be written.
    bool Open(int Site);
    // Closes every change log: what the run committed is stored. The files whose changes could not
    // be stored, in the order of their sites (their maps show again what the files hold).
    QStringList Finish();
    // The file of a site, as the messages name it.
    QString FileName(int Site) const;

    // The messages of a failed write: a sentence for the user and a line for the Russian run log.
    static QString FailureText(const QString &File);
    static QString FailureLogText(const QString &File);

private:
    TMapView *FView;
    std::map<int, HSITE> FOpen; // site number -> its handle
};
