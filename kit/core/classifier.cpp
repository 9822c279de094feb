// Classifier files: one JSON document with the layers, the object kinds with their look, and the
// semantics with their value lists.
//
// {
//   "name": "...",
//   "layers":    [ {"number": 28, "name": "Річки"} ],
//   "kinds":     [ {"code": 7, "excode": 31440000, "local": 0, "name": "Річка", "layer": 28,
//                   "topScale": 0, "style": {"lineColor": "#0000ff", "lineWidth": 0.5, ...}} ],
//   "semantics": [ {"code": 9, "name": "Назва", "type": 0, "default": "",
//                   "values": [ {"code": 1, "name": "..."} ]} ]
// }
// Colours are written "#rrggbb" (a number 0x00BBGGRR is read as well).
#include "document.h"

#include "common/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kit {

namespace {

// The order must match PointSymbol: readStyle turns an index into PointSymbol(i) and writeStyle
// indexes by int(s.symbol), and readStyle's loop bound of 5 counts these names.
const char *kSymbols[] = {"circle", "square", "triangle", "star", "cross"};

// An absent value succeeds and leaves out unchanged; a number in 0..0xFFFFFF is taken as
// 0x00BBGGRR as it stands; anything else must be a seven-character "#rrggbb" string, a non-string
// reading as empty and so failing the length check.
bool readColor(const QJsonValue &v, uint32_t &out) {
    if (v.isUndefined())
        return true;
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d < 0 || d > double(0xFFFFFF))
            return false;
        out = uint32_t(d);
        return true;
    }
    const QString s = v.toString();
    if (s.size() != 7 || !s.startsWith('#'))
        return false;
    bool ok = false;
    const uint32_t rgb = s.mid(1).toUInt(&ok, 16);
    if (!ok)
        return false;
    // "#rrggbb" -> 0x00BBGGRR
    out = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

// The inverse of readColor's string form: 0x00FF0000 gives rgb 0x0000FF, written zero-padded as
// "#0000ff".
QString colorText(uint32_t c) {
    const uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QChar('0'));
}

// Absent keeps the caller's value; a non-number, a fraction such as 0.5 or a value outside the int
// range fails, while 28.0 gives 28.
bool readInt(const QJsonObject &o, const char *key, int &out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (d < -2147483648.0 || d > 2147483647.0 || d != double(int(d)))
        return false;
    out = int(d);
    return true;
}

bool readDouble(const QJsonObject &o, const char *key, double &out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

bool readString(const QJsonObject &o, const char *key, std::string &out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    if (!v.isString())
        return false;
    out = v.toString().toStdString();
    return true;
}

// Every key is optional and keeps the Style's own value when absent; the first bad one stops the
// chain, and the caller then drops the whole classifier, so a partly filled style is never kept.
bool readStyle(const QJsonObject &o, Style &s) {
    bool ok = readColor(o.value("lineColor"), s.lineColor) && readDouble(o, "lineWidth", s.lineWidth) &&
              readInt(o, "lineDash", s.lineDash) && readColor(o.value("fillColor"), s.fillColor) &&
              readInt(o, "fillAlpha", s.fillAlpha) && readDouble(o, "symbolSize", s.symbolSize) &&
              readColor(o.value("textColor"), s.textColor) && readDouble(o, "textHeight", s.textHeight) &&
              readInt(o, "textWeight", s.textWeight) && readInt(o, "labelSemantic", s.labelSemantic);
    if (!ok)
        return false;
    const QJsonValue filled = o.value("filled");
    if (!filled.isUndefined()) {
        if (!filled.isBool())
            return false;
        s.filled = filled.toBool();
    }
    const QJsonValue sym = o.value("symbol");
    // A non-string symbol reads as an empty name, which matches none of the names and so fails.
    if (!sym.isUndefined()) {
        const QString name = sym.toString();
        bool found = false;
        for (int i = 0; i < 5; ++i)
            if (name == QLatin1String(kSymbols[i])) {
                s.symbol = PointSymbol(i);
                found = true;
            }
        if (!found)
            return false;
    }
    return true;
}

// Every field is written, so a saved file no longer depends on Style's defaults; only
// labelSemantic is left out when 0.
QJsonObject writeStyle(const Style &s) {
    QJsonObject o;
    o["lineColor"] = colorText(s.lineColor);
    o["lineWidth"] = s.lineWidth;
    o["lineDash"] = s.lineDash;
    o["filled"] = s.filled;
    o["fillColor"] = colorText(s.fillColor);
    o["fillAlpha"] = s.fillAlpha;
    o["symbol"] = QLatin1String(kSymbols[int(s.symbol)]);
    o["symbolSize"] = s.symbolSize;
    o["textColor"] = colorText(s.textColor);
    o["textHeight"] = s.textHeight;
    o["textWeight"] = s.textWeight;
    if (s.labelSemantic)
        o["labelSemantic"] = s.labelSemantic;
    return o;
}

// A missing array counts as a valid empty one, so a file without "kinds", "semantics" or a
// semantic's "values" loads them as empty; an array holding any non-object fails.
bool isObjectArray(const QJsonValue &v) {
    if (v.isUndefined())
        return true;
    if (!v.isArray())
        return false;
    for (const auto &e : v.toArray())
        if (!e.isObject())
            return false;
    return true;
}

} // namespace

// All or nothing: an unopenable file, bad JSON, a non-object root or any value of the wrong type
// returns nullptr rather than a partial classifier.
std::shared_ptr<Classifier> loadClassifier(const std::string &path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return nullptr;
    const QJsonObject root = doc.object();
    for (const char *k : {"layers", "kinds", "semantics"})
        if (!isObjectArray(root.value(QLatin1String(k))))
            return nullptr;
    // Without its layers nothing can be switched by layer: such a file is damaged, not a classifier
    // with none.
    if (!root.value("layers").isArray())
        return nullptr;

    auto rsc = std::make_shared<Classifier>();
    // Kept absolute, so the classifier's path does not depend on the current folder.
    rsc->path = QFileInfo(f).absoluteFilePath().toStdString();
    if (!readString(root, "name", rsc->name))
        return nullptr;
    for (const auto &v : root.value("layers").toArray()) {
        const QJsonObject o = v.toObject();
        ClassifierLayer l;
        if (!readInt(o, "number", l.number) || !readString(o, "name", l.name))
            return nullptr;
        rsc->layers.push_back(std::move(l));
    }
    for (const auto &v : root.value("kinds").toArray()) {
        const QJsonObject o = v.toObject();
        ClassifierKind k;
        // The explicit isString check makes a kind's name required, since readString alone accepts
        // an absent key.
        if (!readInt(o, "code", k.code) || !readInt(o, "excode", k.excode) || !readInt(o, "local", k.local) ||
            !o.value("name").isString() || !readString(o, "name", k.name) || !readInt(o, "layer", k.layer) ||
            !readInt(o, "topScale", k.topScale))
            return nullptr;
        // A local outside LOCAL_LINE..LOCAL_MIXED makes the whole file unreadable.
        if (k.local < LOCAL_LINE || k.local > LOCAL_MIXED)
            return nullptr;
        const QJsonValue style = o.value("style");
        if (!style.isUndefined() && (!style.isObject() || !readStyle(style.toObject(), k.style)))
            return nullptr;
        rsc->kinds.push_back(std::move(k));
    }
    for (const auto &v : root.value("semantics").toArray()) {
        const QJsonObject o = v.toObject();
        ClassifierSemantic s;
        if (!readInt(o, "code", s.code) || !readString(o, "name", s.name) || !readInt(o, "type", s.type) ||
            !isObjectArray(o.value("values")))
            return nullptr;
        // A string default is kept as it stands, a number becomes text of up to 15 significant
        // digits (0.5 gives "0.5"), null or absent leaves it empty, and any other type fails the
        // load.
        const QJsonValue def = o.value("default");
        if (def.isString())
            s.defaultValue = def.toString().toStdString();
        else if (def.isDouble())
            s.defaultValue = QString::number(def.toDouble(), 'g', 15).toStdString();
        else if (!def.isUndefined() && !def.isNull())
            return nullptr;
        for (const auto &e : o.value("values").toArray()) {
            ClassifierSemanticValue val;
            // toObject() is safe here because isObjectArray has already checked every element of
            // "values".
            if (!readInt(e.toObject(), "code", val.code) || !readString(e.toObject(), "name", val.name))
                return nullptr;
            s.values.push_back(std::move(val));
        }
        rsc->semantics.push_back(std::move(s));
    }
    // The codes are assigned once every kind is read; saveClassifier assigns them the same way on
    // its copy before writing.
    rsc->assignKindCodes();
    return rsc;
}

bool saveClassifier(const Classifier &given, const std::string &path) {
    // Kinds are written with their internal codes, so the codes stay the same on every load.
    Classifier rsc = given;
    rsc.assignKindCodes();
    QJsonObject root;
    root["name"] = QString::fromStdString(rsc.name);
    QJsonArray layers, kinds, semantics;
    for (const auto &l : rsc.layers)
        layers.append(QJsonObject{{"number", l.number}, {"name", QString::fromStdString(l.name)}});
    for (const auto &k : rsc.kinds) {
        QJsonObject o{{"code", k.code},   {"excode", k.excode},
                      {"local", k.local}, {"name", QString::fromStdString(k.name)},
                      {"layer", k.layer}, {"style", writeStyle(k.style)}};
        // topScale is left out when 0, and so are an empty default and an empty value list; each
        // is read back as absent and leaves the loaded field at its default.
        if (k.topScale)
            o["topScale"] = k.topScale;
        kinds.append(o);
    }
    for (const auto &s : rsc.semantics) {
        QJsonObject o{{"code", s.code}, {"name", QString::fromStdString(s.name)}, {"type", s.type}};
        if (!s.defaultValue.empty())
            o["default"] = QString::fromStdString(s.defaultValue);
        if (!s.values.empty()) {
            QJsonArray values;
            for (const auto &v : s.values)
                values.append(QJsonObject{{"code", v.code}, {"name", QString::fromStdString(v.name)}});
            o["values"] = values;
        }
        semantics.append(o);
    }
    root["layers"] = layers;
    root["kinds"] = kinds;
    root["semantics"] = semantics;
    // Replaced whole or not at all: a classifier cut short would leave every map using it unreadable.
    return safefile::writeFile(QString::fromStdString(path),
                               QJsonDocument(root).toJson(QJsonDocument::Indented));
}

} // namespace kit
