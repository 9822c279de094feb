/*
 * Gives the program ADO-style connection, data set, parameter and field classes that run over
 * SQLite through Qt SQL. A connection string naming the Jet provider, or the data shaping provider
 * over Jet, is accepted, and its Data Source file is opened as a SQLite database under a Qt
 * connection name unique to each connection object. A data set builds its statement text, lets the
 * connection prepare it, binds its ":name" parameters and copies the whole result into memory.
 * First, Next and Eof then walk that copy, and TField converts each cell. The connection keeps a
 * list of attached data sets, so closing or destroying it closes them. Inside a transaction it
 * keeps prepared statements for reuse, and each execute or transaction end drops them. Failures
 * surface as EDatabaseError, whose text names the file when the engine reports a fault of the file
 * as a whole.
 */
#include "platform/db/ado.h"

#include "platform/numbers/numbers.h"
#include "platform/desktop/desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <cmath>

namespace {

// The only providers Open accepts; the data shaping one also needs its Data Provider empty or Jet.
const QString kProviderJet = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
const QString kProviderShape = QStringLiteral("MSDataShape.1");

// How long a statement waits for a database another program has locked before it fails with
// "database is locked": long enough for another writer's commit, short enough not to look like a hang.
constexpr int kBusyTimeoutMs = 2000;

// The provider's text; errors of the file as a whole (not a database, locked, damaged, cannot be opened
// or written) come as a sentence naming the file, since the provider's text alone does not say which
// one, with the provider's text after it.
QString errorText(const QSqlError &error, const QString &file) {
    // The engine's own text comes first, then the driver's, then the combined text.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    bool numeric = false;
    // Extended SQLite result codes keep the primary code in the low byte. For example 261 & 0xFF =
    // 5, which counts as Busy. The enum values are SQLite's primary codes.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xFF;
    enum { Busy = 5, Locked = 6, ReadOnly = 8, IoErr = 10, Corrupt = 11, CantOpen = 14, NotADb = 26 };
    // Without a numeric code or a known file there is nothing to name, so the provider's text is
    // returned alone.
    if (!numeric || file.isEmpty())
        return text;
    QString sentence;
    switch (code) {
    case Busy:
    case Locked:
        sentence = QStringLiteral("База даних %1 зайнята іншою програмою; спробуйте ще раз пізніше.");
        break;
    case ReadOnly:
        sentence = QStringLiteral("Базу даних %1 не можна змінити: вона доступна лише для читання.");
        break;
    case IoErr:
        sentence = QStringLiteral("Не вдалося прочитати або записати базу даних %1.");
        break;
    case CantOpen:
        sentence = QStringLiteral("Не вдалося відкрити базу даних %1.");
        break;
    case Corrupt:
    case NotADb:
        sentence = QStringLiteral("Файл %1 пошкоджено або він не є базою даних.");
        break;
    default: // an error of the statement, not of the file
        return text;
    }
    // The file is shown with native separators, the sentence on the first line and the engine's
    // text on the second.
    return sentence.arg(QDir::toNativeSeparators(file)) + QLatin1Char('\n') + text;
}

// "SHAPE  {select ...}" runs its inner select; other statements run as they stand.
QString innerStatement(const QString &text) {
    // Example: "SHAPE  {select * from tb_factor}" gives "select * from tb_factor". The greedy
    // capture runs to the last closing brace, so braces inside the select survive.
    static const QRegularExpression shape(QStringLiteral(R"(^\s*SHAPE\s*\{(.*)\}\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = shape.match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : text;
}

// Example: a"b becomes "a""b", so any table name is read as one identifier.
QString quoteIdentifier(const QString &name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Names of the ":name" markers of a statement in order of first appearance; quoted texts, quoted
// identifiers and comments are skipped, and "::" is no marker.
QStringList parameterNames(const QString &sql) {
    // Example: "select :a, ':b', :A, x::int" gives just a. The quoted :b is skipped, :A repeats a
    // without regard to case, and "::" is passed over.
    QStringList names;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('[')) {
            // An unclosed quote or bracket runs to the end of the text, so no marker is found
            // after it.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n && sql[i] != close)
                ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            i += 2;
            while (i + 1 < n && !(sql[i] == QLatin1Char('*') && sql[i + 1] == QLatin1Char('/')))
                ++i;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            if (j > i + 1) {
                const QString name = sql.mid(i + 1, j - i - 1);
                bool seen = false;
                for (const QString &s : std::as_const(names))
                    seen = seen || s.compare(name, Qt::CaseInsensitive) == 0;
                if (!seen)
                    names.append(name);
            }
            // The loop resumes at the character after the name.
            i = j - 1;
        }
    }
    return names;
}

// Dates and date-times bind as ISO text such as 2009-03-07, and a date-time loses its time.
// Booleans bind as 1 or 0, and an invalid or null value binds as SQL NULL.
QVariant bindableValue(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().date().toString(Qt::ISODate);
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

// The engine's statement behind a query of the SQLite driver; nullptr for another driver.
sqlite3_stmt *statementOf(const QSqlQuery &query) {
    // The driver hands out its statement as a variant typed by name. Only that exact type name is
    // unwrapped.
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(handle.constData());
    return nullptr;
}

// Prepares a statement for a forward walk. Raises when the text cannot be prepared.
void prepareStatement(QSqlQuery &query, const QString &sql, const QString &file) {
    // Forward only, because Open copies each row once and never steps back.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw EDatabaseError(errorText(query.lastError(), file));
}

// Runs a prepared statement with its parameters bound by name. Raises on any failure.
void runPrepared(QSqlQuery &query, const QString &sql, TParameters *parameters, const QString &file) {
    if (parameters) {
        // Each marker of the text is bound. One without a matching parameter is bound as NULL.
        // Without a parameter list the markers are left as the driver leaves them.
        for (const QString &marker : parameterNames(sql)) {
            TParameter *p = parameters->FindParam(marker);
            query.bindValue(QLatin1Char(':') + marker, p ? bindableValue(p->Value) : QVariant());
        }
    }
    if (!query.exec())
        throw EDatabaseError(errorText(query.lastError(), file));
}

// Prepares and runs a statement with its parameters bound by name. Raises on any failure.
void runStatement(QSqlQuery &query, const QString &sql, TParameters *parameters, const QString &file) {
    prepareStatement(query, sql, file);
    runPrepared(query, sql, parameters, file);
}

// Example: DATE, DATETIME and TIMESTAMP all count, compared without regard to case.
bool isDateType(const QString &declared) {
    const QString t = declared.toUpper();
    return t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"));
}

} // namespace

// ---------------------------------------------------------------------------------------------------

EDatabaseError::EDatabaseError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString EDatabaseError::Message() const {
    return QString::fromStdString(what());
}

// ---------------------------------------------------------------------------------------------------

TADOConnection::TADOConnection(QObject *parent) : QObject(parent) {
    // Connections get distinct Qt connection names such as kaldo-ado-1 and kaldo-ado-2. The
    // counter is atomic, so connections made on different threads still get different numbers.
    static std::atomic<int> counter{0};
    FSqlName = QStringLiteral("kaldo-ado-%1").arg(++counter);
}

TADOConnection::~TADOConnection() {
    Close();
    // Close has already closed the data sets; clearing their back pointer stops their destructors
    // from detaching from a connection that is gone.
    for (TCustomADODataSet *ds : std::as_const(FDataSets))
        ds->FConnection = nullptr;
}

void TADOConnection::SetConnectionString(const QString &connectionString) {
    // Closing here makes the next Open read the new string.
    if (FOpen)
        Close();
    FConnectionString = connectionString;
}

// Example: for Provider=X;Data Source="C:\a;b.mdb" and the name data source, the result is
// C:\a;b.mdb. A doubled quote inside quotes yields one quote. The first matching entry wins, and
// an absent name gives an empty string.
QString TADOConnection::ConnectionStringValue(const QString &connectionString, const QString &name) {
    const qsizetype n = connectionString.size();
    qsizetype at = 0;
    while (at < n) {
        // The name runs to the first "=", the value to the next ";" outside quotes.
        const qsizetype eq = connectionString.indexOf(QLatin1Char('='), at);
        const qsizetype semicolon = connectionString.indexOf(QLatin1Char(';'), at);
        // Text without '=' before the next ';' is skipped as a whole entry.
        if (eq < 0 || (semicolon >= 0 && semicolon < eq)) {
            if (semicolon < 0)
                break;
            at = semicolon + 1; // an entry without "="
            continue;
        }
        const QString key = connectionString.mid(at, eq - at).trimmed();
        qsizetype pos = eq + 1;
        while (pos < n && connectionString[pos].isSpace())
            ++pos;
        QString value;
        const QChar quote = pos < n ? connectionString[pos] : QChar();
        const bool quoted = quote == QLatin1Char('"') || quote == QLatin1Char('\'');
        if (quoted) {
            ++pos;
            while (pos < n) {
                if (connectionString[pos] == quote) {
                    if (pos + 1 < n && connectionString[pos + 1] == quote) {
                        value += quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                value += connectionString[pos++];
            }
        }
        // After a quoted value, anything up to the next ';' is ignored.
        const qsizetype end = connectionString.indexOf(QLatin1Char(';'), pos);
        if (!quoted)
            value = connectionString.mid(pos, (end < 0 ? n : end) - pos).trimmed();
        at = end < 0 ? n : end + 1;
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QString();
}

// Undoes ConnectionStringValue's reading. Example: a"b becomes "a""b" and " my;db" becomes "
// my;db" in quotes. Plain text goes unquoted.
QString TADOConnection::ConnectionStringQuote(const QString &value) {
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) &&
                       !value.contains(QLatin1Char('\'')) && value == value.trimmed();
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TADOConnection::DataSourcePath() const {
    // While open, the path fixed at Open is returned rather than one read again from the string.
    if (FOpen)
        return FOpenPath;
    const QString source = ConnectionStringValue(FConnectionString, QStringLiteral("Data Source"));
    if (source.isEmpty())
        return QString();
    // A relative source is resolved by desktop::ResolvePath, and the result is cleaned of "." and
    // "..".
    return QDir::cleanPath(desktop::ResolvePath(source));
}

void TADOConnection::Open() {
    if (FOpen)
        return;
    const QString provider = ConnectionStringValue(FConnectionString, QStringLiteral("Provider"));
    const QString dataProvider = ConnectionStringValue(FConnectionString, QStringLiteral("Data Provider"));
    // The provider names only validate the string; whatever the file's extension, it is opened by
    // the SQLite driver.
    const bool known =
        provider.compare(kProviderJet, Qt::CaseInsensitive) == 0 ||
        (provider.compare(kProviderShape, Qt::CaseInsensitive) == 0 &&
         (dataProvider.isEmpty() || dataProvider.compare(kProviderJet, Qt::CaseInsensitive) == 0));
    if (!known)
        throw EDatabaseError(QStringLiteral("Provider cannot be found. It may not be properly installed."));
    const QString path = DataSourcePath();
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("No database file is named in the connection string."));
    // A missing file is an error; the engine would otherwise create an empty database in its place.
    QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw EDatabaseError(QStringLiteral("Не знайдено файл бази даних %1.\nCould not find file '%1'.")
                                 .arg(QDir::toNativeSeparators(path)));

    {
        // Each connection object registers under its own name, so several may be open on the same
        // file at once.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FSqlName);
        // mode=rw: read-write and never create, even if the file vanishes between the check and the open.
        db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        // QSQLITE_OPEN_URI makes the driver honour the "?mode=rw" in the URI. The busy timeout
        // lets a statement wait for another program's lock.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        QString failure;
        if (!db.open()) {
            failure = errorText(db.lastError(), path);
        } else {
            // The engine opens lazily: read the schema now so that a file that is no database fails here.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                failure = errorText(probe.lastError(), path);
        }
        if (!failure.isEmpty()) {
            db.close();
            // The local handle is dropped before removeDatabase, because Qt warns when a
            // connection is removed while a copy of it is still in use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FSqlName);
            throw EDatabaseError(failure);
        }
    }
    FOpen = true;
    FOpenPath = path;
}

void TADOConnection::Close() {
    // Data sets are closed and kept statements dropped even when the connection was never opened.
    for (TCustomADODataSet *ds : std::as_const(FDataSets))
        ds->Close();
    endTransaction(); // before the database goes: a statement must not outlive it
    if (!FOpen)
        return;
    FOpen = false;
    {
        // The inner scope ends the handle's copy before removeDatabase.
        QSqlDatabase db = QSqlDatabase::database(FSqlName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FSqlName);
}

bool TADOConnection::Connected() const {
    return FOpen;
}

void TADOConnection::SetConnected(bool connected) {
    if (connected)
        Open();
    else
        Close();
}

QSqlDatabase TADOConnection::Database() const {
    return FOpen ? QSqlDatabase::database(FSqlName, false) : QSqlDatabase();
}

// Lists tables and views in sqlite_master rowid order. Without systemTables, names starting with
// sqlite_ are left out; the escape makes the underscore literal, not a wildcard.
void TADOConnection::GetTableNames(QStringList &list, bool systemTables) {
    Open();
    list.clear();
    QSqlQuery query(Database());
    runStatement(query,
                 systemTables
                     ? QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                      "ORDER BY rowid")
                     : QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"),
                 nullptr, DataSourcePath());
    while (query.next())
        list.append(query.value(0).toString());
}

// Column names come in declaration order (cid).
void TADOConnection::GetFieldNames(const QString &tableName, QStringList &list) {
    Open();
    list.clear();
    QSqlQuery query(Database());
    // pragma_table_info takes the name as a value, so any table name is safe here.
    query.prepare(QStringLiteral("SELECT name FROM pragma_table_info(:t) ORDER BY cid"));
    query.bindValue(QStringLiteral(":t"), tableName);
    if (!query.exec())
        throw EDatabaseError(errorText(query.lastError(), DataSourcePath()));
    while (query.next())
        list.append(query.value(0).toString());
}

void TADOConnection::BeginTrans() {
    Open();
    QSqlDatabase db = Database();
    // A second BeginTrans before RollbackTrans raises instead of nesting.
    if (FInTransaction || !db.transaction())
        throw EDatabaseError(FInTransaction ? QStringLiteral("A transaction is already under way")
                                            : errorText(db.lastError(), DataSourcePath()));
    // Reading now takes the file's state and its tables as they are: no other connection changes
    // them until the transaction ends, so the statements it keeps read the columns they were
    // prepared with.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QString failure = errorText(probe.lastError(), DataSourcePath());
        // The probe lets go of its statement before the rollback, so the rollback is not held up
        // by an open read.
        probe = QSqlQuery();
        db.rollback();
        throw EDatabaseError(failure);
    }
    FInTransaction = true;
}

void TADOConnection::RollbackTrans() {
    if (FOpen)
        Database().rollback();
    endTransaction();
}

void TADOConnection::endTransaction() {
    FInTransaction = false;
    forgetPrepared();
}

// Outside a transaction the statement is prepared anew into fresh, which lives in the caller.
// Inside one, it is looked up by its exact text, and the whole cache is emptied once it holds 64.
// The caller uses the returned query before any further call here.
QSqlQuery &TADOConnection::prepared(const QString &sql, std::optional<QSqlQuery> &fresh) {
    if (!FInTransaction) {
        prepareStatement(fresh.emplace(Database()), sql, DataSourcePath());
        return *fresh;
    }
    // A pass runs a few texts; one built from values (a caller's own SQL) would otherwise grow the
    // list for ever.
    constexpr qsizetype kMaxPrepared = 64;
    auto at = FPrepared.find(sql);
    if (at != FPrepared.end())
        return *at;
    if (FPrepared.size() >= kMaxPrepared)
        FPrepared.clear();
    QSqlQuery query(Database());
    prepareStatement(query, sql, DataSourcePath());
    return *FPrepared.insert(sql, query);
}

void TADOConnection::forgetPrepared() {
    FPrepared.clear();
}

int TADOConnection::execute(const QString &sql, TParameters *parameters) {
    Open();
    // Kept statements are dropped first, because the statement may change tables they read. The
    // result is the driver's count of changed rows.
    forgetPrepared();
    QSqlQuery query(Database());
    runStatement(query, sql, parameters, DataSourcePath());
    return query.numRowsAffected();
}

void TADOConnection::attach(TCustomADODataSet *dataSet) {
    // A data set appears once, however often it attaches.
    if (!FDataSets.contains(dataSet))
        FDataSets.append(dataSet);
}

void TADOConnection::detach(TCustomADODataSet *dataSet) {
    FDataSets.removeAll(dataSet);
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Parameters and fields are owned lists looked up by position or by name without regard to case.
template <class T> T *itemAt(const std::vector<std::unique_ptr<T>> &items, int index) {
    // An out-of-range index raises with the index in the message rather than returning null.
    if (index < 0 || size_t(index) >= items.size())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return items[size_t(index)].get();
}

template <class T, class NameOf>
T *findByName(const std::vector<std::unique_ptr<T>> &items, const QString &name, NameOf nameOf) {
    for (const auto &item : items)
        if (nameOf(*item).compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

} // namespace

TParameter *TParameters::Items(int index) const {
    return itemAt(FItems, index);
}

TParameter *TParameters::FindParam(const QString &name) const {
    return findByName(FItems, name, [](const TParameter &p) { return p.Name(); });
}

TParameter *TParameters::ParamByName(const QString &name) const {
    TParameter *p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return p;
}

TParameter *TParameters::AddParameter(const QString &name) {
    // A name already present, in any case, returns the existing parameter and its value.
    if (TParameter *p = FindParam(name))
        return p;
    FItems.push_back(std::make_unique<TParameter>(name));
    return FItems.back().get();
}

void TParameters::Clear() {
    FItems.clear();
}

// The list is rebuilt in marker order, and values of names already present carry over. Example:
// old code=5 and the text ":code and :year" give code=5 and a null year. Parameters no longer in
// the text are dropped.
void TParameters::ParseSQL(const QString &sql) {
    std::vector<std::unique_ptr<TParameter>> items;
    for (const QString &name : parameterNames(sql)) {
        auto p = std::make_unique<TParameter>(name);
        if (TParameter *old = FindParam(name))
            p->Value = old->Value;
        items.push_back(std::move(p));
    }
    FItems = std::move(items);
}

// ---------------------------------------------------------------------------------------------------

QVariant TField::AsVariant() const {
    return FOwner->valueAt(FIndex);
}

bool TField::IsNull() const {
    const QVariant v = AsVariant();
    return !v.isValid() || v.isNull();
}

// Null reads as an empty string. Floating values go through numbers::FloatToStr, and blobs are
// read as UTF-8. Text in a DATE or TIME column whose first ten characters form an ISO date, such
// as 2009-03-07 10:00, shows only that date through numbers::DateToStr.
QString TField::AsString() const {
    const QVariant v = AsVariant();
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numbers::FloatToStr(v.toDouble());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::QString:
        if (isDateType(FDeclaredType)) {
            const QString text = v.toString();
            const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
            if (date.isValid())
                return numbers::DateToStr(date);
            return text;
        }
        return v.toString();
    default:
        return v.toString();
    }
}

// Integer types are narrowed to int, and doubles are rounded half away from zero (2.5 gives 3).
// Other values are parsed as text, and text that is no integer raises. Null reads as 0.
int TField::AsInteger() const {
    const QVariant v = AsVariant();
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return int(v.toLongLong());
    case QMetaType::Double:
        return int(std::llround(v.toDouble()));
    default: {
        int value = 0;
        if (numbers::TryStrToInt(v.toString(), value))
            return value;
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    }
    }
}

double TField::AsFloat() const {
    const QVariant v = AsVariant();
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return v.toDouble();
    default: {
        bool ok = false;
        // The C locale: 2.5 parses, while 2,5 raises.
        const double value = QLocale::c().toDouble(v.toString().trimmed(), &ok);
        if (ok)
            return value;
        throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    }
    }
}

bool TField::AsBoolean() const {
    const QVariant v = AsVariant();
    if (!v.isValid() || v.isNull())
        return false;
    // Text true or false, in any case, and empty text are read as words; anything else goes to the
    // numeric reading.
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.isEmpty())
            return false;
    }
    // Stored true may be any non-zero number (-1 as well as 1).
    return AsFloat() != 0;
}

QDate TField::AsDateTime() const {
    const QVariant v = AsVariant();
    if (!v.isValid() || v.isNull())
        return QDate();
    // Only the date of the first ten characters is kept. Text not in ISO form gives an invalid
    // date, not an error.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// ---------------------------------------------------------------------------------------------------

TCustomADODataSet::TCustomADODataSet(QObject *parent) : QObject(parent) {}

TCustomADODataSet::~TCustomADODataSet() {
    // The pointer is null when the connection was destroyed first, as its destructor clears it.
    if (FConnection)
        FConnection->detach(this);
}

void TCustomADODataSet::SetConnection(TADOConnection *connection) {
    if (connection == FConnection)
        return;
    // The rows of the old connection are dropped before switching.
    Close();
    if (FConnection)
        FConnection->detach(this);
    FConnection = connection;
    if (FConnection)
        FConnection->attach(this);
}

// The whole result is read before the set becomes active. On any failure the set stays closed and
// empty, since an open set returns at once and Close had emptied it.
void TCustomADODataSet::Open() {
    if (FActive)
        return;
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    FConnection->Open();
    const QString sql = statementText();
    if (sql.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("CommandText does not return a result set"));

    // Inside a transaction the statement is prepared once; outside one, anew each time.
    std::optional<QSqlQuery> fresh;
    QSqlQuery &query = FConnection->prepared(sql, fresh);
    // A kept statement lets go of the database however the reading ends.
    struct Finish {
        QSqlQuery &query;
        ~Finish() { query.finish(); }
    } finish{query};
    runPrepared(query, sql, statementParameters(), FConnection->DataSourcePath());
    // A statement that returns no rows has already run, so its changes stand when this raises.
    if (!query.isSelect()) {
        FConnection->forgetPrepared(); // what it did may have changed the tables
        throw EDatabaseError(QStringLiteral("CommandText does not return a result set"));
    }
    // Null for another driver, and then the driver's own column names are used.
    sqlite3_stmt *stmt = statementOf(query);

    const QSqlRecord record = query.record();
    std::vector<std::unique_ptr<TField>> fields;
    for (int i = 0; i < record.count(); ++i) {
        // The driver drops every '"' from the names it reports, so a column named with one would
        // not be found by its own name: the statement's own column names are taken where we have it.
        QString name = record.fieldName(i), declared;
        if (stmt) {
            if (const char *n = sqlite3_column_name(stmt, i))
                name = QString::fromUtf8(n);
            if (const char *d = sqlite3_column_decltype(stmt, i))
                declared = QString::fromUtf8(d);
        }
        fields.push_back(std::unique_ptr<TField>(new TField(this, i, name, declared)));
    }
    std::vector<QList<QVariant>> rows;
    while (query.next()) {
        QList<QVariant> row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        rows.push_back(std::move(row));
    }
    // An error part way through, such as a lock, raises and drops the rows read so far.
    if (query.lastError().isValid())
        throw EDatabaseError(errorText(query.lastError(), FConnection->DataSourcePath()));

    FFields = std::move(fields);
    FRows = std::move(rows);
    FActive = true;
    First();
}

void TCustomADODataSet::Close() {
    FActive = false;
    FFields.clear();
    FRows.clear();
    FCurrent = 0;
    // A closed set reads as both at the start and at the end.
    FBof = FEof = true;
}

void TCustomADODataSet::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

void TCustomADODataSet::checkActive() const {
    if (!FActive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TCustomADODataSet::First() {
    checkActive();
    FCurrent = 0;
    FBof = true;
    // An empty result is at its end at once, so a First/Eof/Next loop runs its body zero times.
    FEof = FRows.empty();
}

void TCustomADODataSet::Last() {
    checkActive();
    FCurrent = FRows.empty() ? 0 : int(FRows.size()) - 1;
    FEof = true;
    FBof = FRows.empty();
}

void TCustomADODataSet::Next() {
    checkActive();
    if (FEof)
        return;
    FBof = false;
    // Example: with three rows, Next from the third sets Eof without moving, so fields still read
    // the third row.
    if (FCurrent + 1 < int(FRows.size()))
        ++FCurrent;
    else
        FEof = true;
}

void TCustomADODataSet::Prior() {
    checkActive();
    if (FBof)
        return;
    FEof = FRows.empty();
    if (FCurrent > 0)
        --FCurrent;
    else
        FBof = true;
}

bool TCustomADODataSet::Eof() const {
    // A closed set counts as at its end, so a loop over it stops at once.
    return !FActive || FEof;
}

bool TCustomADODataSet::Bof() const {
    return !FActive || FBof;
}

int TCustomADODataSet::RecordCount() const {
    return FActive ? int(FRows.size()) : 0;
}

int TCustomADODataSet::RecNo() const {
    // One-based, and 0 when closed or empty.
    return FActive && !FRows.empty() ? FCurrent + 1 : 0;
}

TField *TCustomADODataSet::Fields(int index) const {
    checkActive();
    return itemAt(FFields, index);
}

TField *TCustomADODataSet::FindField(const QString &name) const {
    // Unlike FieldByName this does not check that the set is open; a closed set simply has no
    // fields and gives null.
    return findByName(FFields, name, [](const TField &f) { return f.FieldName(); });
}

TField *TCustomADODataSet::FieldByName(const QString &name) const {
    checkActive();
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

void TCustomADODataSet::GetFieldNames(QStringList &list) const {
    list.clear();
    for (const auto &f : FFields)
        list.append(f->FieldName());
}

QVariant TCustomADODataSet::valueAt(int column) const {
    checkActive();
    // No current row gives a null value. A column index beyond the row also gives an invalid
    // value, from QList::value.
    if (FRows.empty() || FCurrent >= int(FRows.size()))
        return QVariant();
    return FRows[size_t(FCurrent)].value(column);
}

// ---------------------------------------------------------------------------------------------------

TADOQuery::TADOQuery(QObject *parent) : TCustomADODataSet(parent) {}
TADOQuery::~TADOQuery() = default;

void TADOQuery::SetSQL(const QString &text) {
    // The text is stored as lines and joined again with '\n' wherever it is used.
    FSQL = text.split(QLatin1Char('\n'));
}

QString TADOQuery::statementText() const {
    return innerStatement(FSQL.join(QLatin1Char('\n')));
}

TParameters *TADOQuery::Parameters() {
    const QString text = FSQL.join(QLatin1Char('\n'));
    // Parsing only on changed text keeps the values already given to parameters of the same names.
    if (FParamCheck && text != FParsedText) {
        FParameters.ParseSQL(text);
        FParsedText = text;
    }
    return &FParameters;
}

int TADOQuery::ExecSQL() {
    if (!Connection())
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    return Connection()->execute(statementText(), Parameters());
}

// ---------------------------------------------------------------------------------------------------

TADOTable::TADOTable(QObject *parent) : TCustomADODataSet(parent) {}
TADOTable::~TADOTable() = default;

void TADOTable::SetTableName(const QString &name) {
    Close();
    FTableName = name;
}

QString TADOTable::statementText() const {
    // The stored order is the insertion order (rowid); views have none and keep their own order.
    bool isView = false;
    if (Connection() && Connection()->Connected()) {
        QSqlQuery q(Connection()->Database());
        q.prepare(QStringLiteral("SELECT type FROM sqlite_master WHERE name = :n COLLATE NOCASE"));
        q.bindValue(QStringLiteral(":n"), FTableName);
        if (q.exec() && q.next())
            isView = q.value(0).toString() == QLatin1String("view");
    }
    return QStringLiteral("SELECT * FROM %1%2")
        .arg(quoteIdentifier(FTableName), isView ? QString() : QStringLiteral(" ORDER BY rowid"));
}

// ---------------------------------------------------------------------------------------------------

TADODataSet::TADODataSet(QObject *parent) : TCustomADODataSet(parent) {}
TADODataSet::~TADODataSet() = default;

void TADODataSet::SetCommandText(const QString &text) {
    // Closing here means the new text runs on the next Open rather than leaving old rows showing.
    Close();
    FCommandText = text;
}

TParameters *TADODataSet::Parameters() {
    if (FCommandText != FParsedText) {
        // The markers come from the inner select, so the SHAPE wrapper adds no parameters.
        FParameters.ParseSQL(innerStatement(FCommandText));
        FParsedText = FCommandText;
    }
    return &FParameters;
}

QString TADODataSet::statementText() const {
    return innerStatement(FCommandText);
}

// ---------------------------------------------------------------------------------------------------

TADOCommand::TADOCommand(QObject *parent) : QObject(parent) {}
TADOCommand::~TADOCommand() = default;

void TADOCommand::SetCommandText(const QString &text) {
    FCommandText = text;
}

TParameters *TADOCommand::Parameters() {
    if (FParamCheck && FCommandText != FParsedText) {
        FParameters.ParseSQL(FCommandText);
        FParsedText = FCommandText;
    }
    return &FParameters;
}

int TADOCommand::Execute() {
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    // The text runs as it stands: no SHAPE wrapper is stripped here, unlike the data sets' texts.
    return FConnection->execute(FCommandText, Parameters());
}
