#include "model.h"

#include <algorithm>

namespace kit {

void Frame::include(const PointD &p) {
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
    include(PointD{f.x1, f.y1});
    include(PointD{f.x2, f.y2});
}

bool Frame::intersects(const Frame &f) const {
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
    for (const auto &k : kinds)
        if (k.excode == excode && k.local == local)
            return &k;
    return nullptr;
}

const ClassifierKind *Classifier::kindByCode(int code) const {
    for (const auto &k : kinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

const ClassifierSemantic *Classifier::semantic(int code) const {
    for (const auto &s : semantics)
        if (s.code == code)
            return &s;
    return nullptr;
}

} // namespace kit
