// The user's registry, reached the way the program's settings code expects: open a key below the
// current user's root, read and write named string and integer values, close it. Backed by QSettings
// in its native form (the real registry on Windows, a configuration file elsewhere); tests point it at
// a temporary folder with QSettings::setPath for the native format and the user scope.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const QString &message);
    QString Message() const;
};

class TRegistry {
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    // A key starting with "\" is taken from the root, otherwise below the open key. Without canCreate
    // a missing key gives false; a key that cannot be opened gives false too (callers skip it).
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();
    bool KeyExists(const QString &key);
    // Path of the open key ("Software\TORNEL\RecentProjects"), '' when none is open.
    QString CurrentPath() const { return FCurrentPath; }

    bool ValueExists(const QString &name) const;
    // A missing value reads as ''; a value stored as an integer raises ERegistryException.
    QString ReadString(const QString &name) const;
    // A missing value or one stored as a string raises ERegistryException.
    int ReadInteger(const QString &name) const;
    // Writing needs a key opened for writing; otherwise, and when the store cannot be written (a
    // full disk), ERegistryException, and the store keeps what it held.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    bool DeleteValue(const QString &name);
    void GetValueNames(QStringList &names) const;

private:
    QString resolveKey(const QString &key, bool create, bool *exists);
    QString actualValueName(const QString &name) const;
    // Stores one value under the open key and writes the store.
    void writeValue(const QString &name, const QVariant &stored);

    std::unique_ptr<QSettings> FSettings;
    QString FCurrentPath; // with the stored spelling of each key
    bool FOpen = false;
    bool FReadOnly = false;
};
