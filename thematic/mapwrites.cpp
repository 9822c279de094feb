/*
 * Keeps one open change log per site written in a run. Open starts a site's log and records its
 * handle, and Finish closes every log and collects the files that could not be stored. The
 * destructor calls Finish, so no log stays open.
 */
#include "mapwrites.h"

#include "kit/view/maplists.h"
#include "kit/view/mapview.h"

#include <QDir>

TMapRunWrites::TMapRunWrites(TMapView *View) : FView(View) {}

TMapRunWrites::~TMapRunWrites() {
    Finish();
}

bool TMapRunWrites::Open(int Site) {
    // A site already opened in this run keeps its log; it is not opened a second time.
    if (FOpen.count(Site))
        return true;
    HMAP map = FView ? FView->MapHandle() : nullptr;
    HSITE site = map ? mapGetSiteIdent(map, Site) : nullptr;
    if (!site || !mapLogAccess(map, site, 0))
        return false;
    FOpen[Site] = site;
    return true;
}

QStringList TMapRunWrites::Finish() {
    QStringList failed;
    HMAP map = FView ? FView->MapHandle() : nullptr;
    for (const auto &[number, site] : FOpen)
        if (!map || !mapLogAccess(map, site, 1))
            failed.append(FileName(number));
    FOpen.clear();
    // After a failed close the view is repainted so that each map shows what its file holds.
    if (!failed.isEmpty() && FView)
        FView->Repaint();
    return failed;
}

QString TMapRunWrites::FileName(int Site) const {
    return FView ? QDir::toNativeSeparators(FView->MapSites()->FileName(Site)) : QString();
}

QString TMapRunWrites::FailureText(const QString &File) {
    return QStringLiteral("Не вдалося записати зміни до карти '%1'.").arg(File);
}

QString TMapRunWrites::FailureLogText(const QString &File) {
    return QStringLiteral("ОШИБКА: Не удалось записать изменения в карту '%1'.").arg(File);
}
