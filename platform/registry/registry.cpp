#include "platform/registry/registry.h"

#include <QDir>
#include <QRegularExpression>

// Where the settings store keeps no value types of its own (a configuration file outside Windows),
// integers are written as "dword:<8 hex digits>", as registry exports spell them, and a string that
// could be mistaken for one gets the prefix "sz:". On Windows the registry keeps the types itself.

namespace {

#ifdef Q_OS_WIN
constexpr bool kTypedStore = true;
#else
constexpr bool kTypedStore = false;
#endif

const QString kDword = QStringLiteral("dword:");
const QString kString = QStringLiteral("sz:");

std::unique_ptr<QSettings> openStore() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER"), QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KALDO"),
                                       QStringLiteral("registry"));
#endif
}

QStringList splitKey(const QString &key) {
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return k.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Stored value -> (is integer, value).
bool decode(const QVariant &stored, QVariant &value) {
    if (kTypedStore) {
        value = stored;
        const int t = stored.typeId();
        return t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::LongLong ||
               t == QMetaType::ULongLong;
    }
    const QString text = stored.toString();
    static const QRegularExpression dword(QStringLiteral("^dword:([0-9a-fA-F]{1,8})$"));
    const QRegularExpressionMatch m = dword.match(text);
    if (m.hasMatch()) {
        value = int(m.captured(1).toUInt(nullptr, 16));
        return true;
    }
    value = text.startsWith(kString) ? text.mid(kString.size()) : text;
    return false;
}

// The messages of the registry's failures, which reach the user as the program's own sentences.
QString typeError(const QString &name) {
    return QStringLiteral("Значення '%1' у налаштуваннях користувача має інший тип даних.").arg(name);
}

} // namespace

ERegistryException::ERegistryException(const QString &message) : std::runtime_error(message.toStdString()) {}

QString ERegistryException::Message() const {
    return QString::fromStdString(what());
}

TRegistry::TRegistry() : FSettings(openStore()) {}

TRegistry::~TRegistry() {
    CloseKey();
}

// The stored path of a key (each component in the spelling it already has, since registry keys ignore
// letter case); '' with *exists false when a component is missing and create is false.
QString TRegistry::resolveKey(const QString &key, bool create, bool *exists) {
    QStringList path;
    if (!key.startsWith(QLatin1Char('\\')) && !key.startsWith(QLatin1Char('/')) && FOpen)
        path = splitKey(FCurrentPath);
    path += splitKey(key);
    *exists = true;
    // Walk from the root, matching every component against what is stored.
    QString resolved;
    for (const QString &part : path) {
        FSettings->beginGroup(resolved);
        const QStringList children = FSettings->childGroups();
        FSettings->endGroup();
        QString match;
        for (const QString &c : children)
            if (c.compare(part, Qt::CaseInsensitive) == 0) {
                match = c;
                break;
            }
        if (match.isEmpty()) {
            *exists = false;
            if (!create)
                return QString();
            match = part;
        }
        resolved = resolved.isEmpty() ? match : resolved + QLatin1Char('/') + match;
    }
    return resolved;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate) {
    bool exists = false;
    const QString resolved = resolveKey(key, canCreate, &exists);
    if (!exists && !canCreate)
        return false;
    if (FSettings->status() != QSettings::NoError || !FSettings->isWritable())
        return false;
    if (!exists) {
        // A key without values is not kept by a file store; mark it so that it exists from now on.
        FSettings->setValue(resolved + QStringLiteral("/.key"), QString());
        FSettings->sync();
    }
    FCurrentPath = resolved;
    FOpen = true;
    FReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key) {
    bool exists = false;
    const QString resolved = resolveKey(key, false, &exists);
    if (!exists)
        return false;
    FCurrentPath = resolved;
    FOpen = true;
    FReadOnly = true;
    return true;
}

void TRegistry::CloseKey() {
    if (FOpen && !FReadOnly)
        FSettings->sync();
    FOpen = false;
    FReadOnly = false;
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const QString &key) {
    bool exists = false;
    resolveKey(key, false, &exists);
    return exists;
}

QString TRegistry::actualValueName(const QString &name) const {
    if (!FOpen)
        return QString();
    FSettings->beginGroup(FCurrentPath);
    const QStringList keys = FSettings->childKeys();
    FSettings->endGroup();
    for (const QString &k : keys)
        if (k != QLatin1String(".key") && k.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    return QString();
}

bool TRegistry::ValueExists(const QString &name) const {
    return !actualValueName(name).isEmpty();
}

QString TRegistry::ReadString(const QString &name) const {
    const QString actual = actualValueName(name);
    if (actual.isEmpty())
        return QString();
    QVariant value;
    if (decode(FSettings->value(FCurrentPath + QLatin1Char('/') + actual), value))
        throw ERegistryException(typeError(name));
    return value.toString();
}

int TRegistry::ReadInteger(const QString &name) const {
    const QString actual = actualValueName(name);
    if (actual.isEmpty())
        throw ERegistryException(
            QStringLiteral("У налаштуваннях користувача немає значення '%1'.").arg(name));
    QVariant value;
    if (!decode(FSettings->value(FCurrentPath + QLatin1Char('/') + actual), value))
        throw ERegistryException(typeError(name));
    return value.toInt();
}

void TRegistry::writeValue(const QString &name, const QVariant &stored) {
    // Outside Windows the store is a file that is replaced whole or not at all (a temporary file
    // renamed over it): a write that fails - a full disk, a read-only file - leaves it as it was.
    auto refuse = [&] {
        return ERegistryException(
            QStringLiteral("Не вдалося записати значення '%1' до налаштувань користувача (%2). "
                           "Збережено попередні налаштування.")
                .arg(name, QDir::toNativeSeparators(FSettings->fileName())));
    };
    if (!FOpen || FReadOnly)
        throw refuse();
    QString actual = actualValueName(name);
    if (actual.isEmpty())
        actual = name;
    FSettings->setValue(FCurrentPath + QLatin1Char('/') + actual, stored);
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError)
        throw refuse();
}

void TRegistry::WriteString(const QString &name, const QString &value) {
    QVariant stored = value;
    if (!kTypedStore && (value.startsWith(kDword) || value.startsWith(kString)))
        stored = kString + value;
    writeValue(name, stored);
}

void TRegistry::WriteInteger(const QString &name, int value) {
    writeValue(name, kTypedStore ? QVariant(value)
                                 : QVariant(kDword + QStringLiteral("%1").arg(quint32(value), 8, 16,
                                                                              QLatin1Char('0'))));
}

bool TRegistry::DeleteValue(const QString &name) {
    const QString actual = actualValueName(name);
    if (actual.isEmpty() || FReadOnly)
        return false;
    FSettings->remove(FCurrentPath + QLatin1Char('/') + actual);
    FSettings->sync();
    return true;
}

void TRegistry::GetValueNames(QStringList &names) const {
    names.clear();
    if (!FOpen)
        return;
    FSettings->beginGroup(FCurrentPath);
    const QStringList keys = FSettings->childKeys();
    FSettings->endGroup();
    for (const QString &k : keys)
        if (k != QLatin1String(".key"))
            names.append(k);
}
