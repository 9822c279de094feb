#include "maplists.h"

int TMapSites::Count() const {
    return 0;
}
int TMapSites::Append(const QString &) {
    return 0;
}
void TMapSites::Delete(const QString &) {}
QString TMapSites::FileName(int) const {
    return {};
}
QString TMapSites::Name(int) const {
    return {};
}
bool TMapSites::Shown(int) const {
    return false;
}
void TMapSites::SetShown(int, bool) {}

int TMapImages::Count() const {
    return 0;
}
int TMapImages::Append(const QString &) {
    return 0;
}
QString TMapImages::Name(int) const {
    return {};
}
void TMapImages::Delete(const QString &) {}

int TMapLists::Count() const {
    return 0;
}
QString TMapLists::Name(int) const {
    return {};
}
int TMapLists::ObjectCount(int) const {
    return 0;
}
int TMapLists::TotalObjectCount() const {
    return 0;
}

int TMapLayers::Count() const {
    return 0;
}
QString TMapLayers::Name(int) const {
    return {};
}
int TMapLayers::KindCount(int) const {
    return 0;
}
QString TMapLayers::KindName(int, int) const {
    return {};
}
int TMapLayers::KindLocal(int, int) const {
    return 0;
}
int TMapLayers::KindExcode(int, int) const {
    return 0;
}

int TMapSemantics::Count() const {
    return 0;
}
int TMapSemantics::Code(int) const {
    return 0;
}
QString TMapSemantics::Name(int) const {
    return {};
}
QString TMapSemantics::NameByCode(int) const {
    return {};
}
int TMapSemantics::TypeByCode(int) const {
    return -1;
}
