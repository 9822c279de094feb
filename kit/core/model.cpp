/*
 * Keeps bounding frames of points, gives a map object the frame of all its subjects' points, and
 * finds classifier kinds and semantics by code. The classifier look-ups go through hash tables
 * built by reindex() while each table's size equals its vector's. Otherwise they scan the vector
 * in file order. assignKindCodes() numbers uncoded kinds and then rebuilds the tables.
 */
#include "model.h"

#include <algorithm>

namespace kit {

void Frame::include(const PointD &p) {
    // The first point makes a zero-size valid frame at itself, so the zero coordinates of an empty
    // frame are never merged in.
    if (!valid) {
        x1 = x2 = p.x;
        y1 = y2 = p.y;
        valid = true;
        return;
    }
    x1 = std::min(x1, p.x);
    x2 = std::max(x2, p.x);
    y1 = std::min(y1, p.y);
    y2 = std::max(y2, p.y);
}

void Frame::include(const Frame &f) {
    if (!f.valid)
        return;
    // Two opposite corners are enough, since a valid frame keeps x1 <= x2 and y1 <= y2.
    include(PointD{f.x1, f.y1});
    include(PointD{f.x2, f.y2});
}

bool Frame::intersects(const Frame &f) const {
    // Frames that only touch at an edge or corner count as intersecting, and an empty frame meets
    // nothing.
    return valid && f.valid && x1 <= f.x2 && f.x1 <= x2 && y1 <= f.y2 && f.y1 <= y2;
}

bool Frame::contains(const PointD &p) const {
    return valid && p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2;
}

Frame MapObject::frame() const {
    Frame f;
    for (const auto &s : subjects)
        for (const auto &p : s.points)
            f.include(p);
    return f;
}

const ClassifierKind *Classifier::kind(int excode, int local) const {
    if (kindIndex_.size() == kinds.size() && !kinds.empty()) {
        auto it = kindIndex_.find(kindKey(excode, local));
        // An index hit whose entry no longer matches falls through to the scan, while a key absent
        // from a full-size index means no such kind.
        if (it != kindIndex_.end() && it->second < kinds.size() && kinds[it->second].excode == excode &&
            kinds[it->second].local == local)
            return &kinds[it->second];
        if (it == kindIndex_.end())
            return nullptr;
    }
    for (const auto &k : kinds)
        if (k.excode == excode && k.local == local)
            return &k;
    return nullptr;
}

const ClassifierKind *Classifier::kindByCode(int code) const {
    if (kindCodeIndex_.size() == kinds.size() && !kinds.empty()) {
        auto it = kindCodeIndex_.find(code);
        if (it != kindCodeIndex_.end() && it->second < kinds.size() && kinds[it->second].code == code)
            return &kinds[it->second];
        if (it == kindCodeIndex_.end())
            return nullptr;
    }
    for (const auto &k : kinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

const ClassifierSemantic *Classifier::semantic(int code) const {
    if (semanticIndex_.size() == semantics.size() && !semantics.empty()) {
        auto it = semanticIndex_.find(code);
        if (it != semanticIndex_.end() && it->second < semantics.size() && semantics[it->second].code == code)
            return &semantics[it->second];
        if (it == semanticIndex_.end())
            return nullptr;
    }
    for (const auto &s : semantics)
        if (s.code == code)
            return &s;
    return nullptr;
}

void Classifier::reindex() {
    kindIndex_.clear();
    kindCodeIndex_.clear();
    semanticIndex_.clear();
    // The first entry wins, as in the linear scans; a duplicate then makes the index shorter than the
    // vector, and the look-ups fall back to scanning.
    for (size_t i = 0; i < kinds.size(); ++i) {
        kindIndex_.emplace(kindKey(kinds[i].excode, kinds[i].local), i);
        kindCodeIndex_.emplace(kinds[i].code, i);
    }
    for (size_t i = 0; i < semantics.size(); ++i)
        semanticIndex_.emplace(semantics[i].code, i);
}

void Classifier::assignKindCodes() {
    // Codes start above the highest one in use: codes 0, 5, 0 become 6, 5, 7.
    int next = 1;
    for (const auto &k : kinds)
        next = std::max(next, k.code + 1);
    for (auto &k : kinds)
        if (k.code == 0)
            k.code = next++;
    // The new codes must reach kindCodeIndex_, or kindByCode() would miss them.
    reindex();
}

} // namespace kit
