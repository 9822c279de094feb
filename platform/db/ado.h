// Data access in the shape the program's code is written against: connections, queries, tables, data
// sets and commands with named parameters, over Qt SQL and SQLite database files.
//
// Connection strings keep their historical form, "Provider=...;Data Source=<path>" (and the data-shaping
// form "Provider=...;Data Provider=...;Data Source=<path>"); the path may be written with backslashes
// and in any letter case of its folders. A database file that does not exist is an error and is never
// created. Every failure raises EDatabaseError with the database's own message.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message);
    QString Message() const;
};

class TCustomADODataSet;
class TParameters;

class TADOConnection : public QObject {
    Q_OBJECT
public:
    explicit TADOConnection(QObject *parent = nullptr);
    ~TADOConnection() override;

    QString ConnectionString() const { return FConnectionString; }
    // Setting the string of an open connection closes it first.
    void SetConnectionString(const QString &connectionString);
    // Kept for the callers that switch it off; there is never a login prompt.
    void SetLoginPrompt(bool) {}

    // Opens the file named by "Data Source" read-write. Raises when the string names no file, the
    // provider is unknown, the file is missing or is not a database. Opening an open connection does
    // nothing.
    void Open();
    // Closes the connection and every data set on it.
    void Close();
    bool Connected() const;
    void SetConnected(bool connected);

    // A reading transaction on the open connection: what is read inside it is one state of the
    // file, the file is locked once for all of it rather than once a statement, and a data set
    // opened again and again (once a record, with new parameters) runs a statement prepared once.
    // BeginTrans raises when it cannot begin (one already under way); RollbackTrans, which ends it,
    // never raises.
    void BeginTrans();
    void RollbackTrans();

    // User tables in the database's order (never the engine's own "sqlite_" tables).
    void GetTableNames(QStringList &list, bool systemTables = false);
    // Columns of a table in their declared order; empty for a table that does not exist.
    void GetFieldNames(const QString &tableName, QStringList &list);

    // Full path of the database file after resolving the "Data Source" path ('' when none is given).
    QString DataSourcePath() const;
    // The Qt SQL connection while open (for code that needs the database directly).
    QSqlDatabase Database() const;

    // The value of one "Name=value" entry of a connection string ('' when absent; names ignore case).
    // A value in double or single quotes is read to its closing quote, ";" included; a doubled
    // quote inside stands for one.
    static QString ConnectionStringValue(const QString &connectionString, const QString &name);
    // A value as a connection string carries it: as it stands when it holds no ";" or quote and no
    // blank at either end, otherwise in double quotes, so that any path reads back unchanged.
    static QString ConnectionStringQuote(const QString &value);

private:
    friend class TCustomADODataSet;
    friend class TADOQuery;
    friend class TADOCommand;
    void attach(TCustomADODataSet *dataSet);
    void detach(TCustomADODataSet *dataSet);
    // The statement for this text: inside a transaction the one prepared on its first use there,
    // outside one `fresh`, prepared now. Inside a transaction no other connection changes the tables,
    // so a kept statement reads the columns it was prepared with (the driver cannot follow a change
    // of them); commands on this connection forget the kept ones. Raises when the text cannot be
    // prepared.
    QSqlQuery &prepared(const QString &sql, std::optional<QSqlQuery> &fresh);
    void forgetPrepared();
    void endTransaction();
    // Runs a statement that returns no rows (the kept statements are forgotten first: it may change
    // the tables); the rows it changed.
    int execute(const QString &sql, TParameters *parameters);

    QString FConnectionString;
    QString FSqlName; // this connection's unique Qt SQL connection name
    bool FOpen = false;
    // The file an open connection holds: every statement names it in its errors, and resolving the
    // string's path looks at the disk.
    QString FOpenPath;
    QList<TCustomADODataSet *> FDataSets;
    bool FInTransaction = false;
    QHash<QString, QSqlQuery> FPrepared;
};

// One parameter of a statement: ":name" in the SQL text.
class TParameter {
public:
    explicit TParameter(const QString &name) : FName(name) {}
    QString Name() const { return FName; }
    // Text, numbers, dates (bound as ISO "YYYY-MM-DD" text) and null.
    QVariant Value;

private:
    QString FName;
};

class TParameters {
public:
    int Count() const { return int(FItems.size()); }
    TParameter *Items(int index) const;
    // Case-insensitive; raises EDatabaseError when there is no such parameter.
    TParameter *ParamByName(const QString &name) const;
    TParameter *FindParam(const QString &name) const;
    // Declares a parameter (kept when the SQL text changes while parameter checking is off).
    TParameter *AddParameter(const QString &name);
    void Clear();

    // Rebuilds the list from the ":name" markers of a statement, keeping the values of names that stay.
    void ParseSQL(const QString &sql);

private:
    std::vector<std::unique_ptr<TParameter>> FItems;
};

class TField {
public:
    QString FieldName() const { return FName; }
    // Text of the value: '' for null, floats in the general format of numbers::FloatToStr with the
    // process decimal separator, a date column (declared DATE/DATETIME, ISO text) as the program writes
    // dates (numbers::DateToStr), anything else as stored.
    QString AsString() const;
    // Numbers from text follow numbers::StrToInt / StrToFloat with "." ; null gives 0; a text that is
    // not a number raises EDatabaseError.
    int AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDate AsDateTime() const;
    QVariant AsVariant() const;
    QVariant Value() const { return AsVariant(); }
    bool IsNull() const;
    // Declared type of the column as the database reports it ("TEXT", "INTEGER", "REAL", "DATE"...).
    QString DeclaredType() const { return FDeclaredType; }

private:
    friend class TCustomADODataSet;
    TField(TCustomADODataSet *owner, int index, const QString &name, const QString &declaredType)
        : FOwner(owner), FIndex(index), FName(name), FDeclaredType(declaredType) {}
    TCustomADODataSet *FOwner;
    int FIndex;
    QString FName;
    QString FDeclaredType;
};

// A read-only, fully fetched ("static") result: RecordCount is known after Open and the cursor moves
// freely. Reading a field of a closed data set raises.
class TCustomADODataSet : public QObject {
    Q_OBJECT
public:
    explicit TCustomADODataSet(QObject *parent = nullptr);
    ~TCustomADODataSet() override;

    TADOConnection *Connection() const { return FConnection; }
    void SetConnection(TADOConnection *connection);

    // Opening runs the statement; it opens a closed connection first. Raises EDatabaseError.
    void Open();
    void Close();
    bool Active() const { return FActive; }
    void SetActive(bool active);

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    // 1-based position of the current record, 0 when there is none.
    int RecNo() const;

    int FieldCount() const { return int(FFields.size()); }
    TField *Fields(int index) const;
    // Case-insensitive. Raises EDatabaseError when the field does not exist or the data set is closed.
    TField *FieldByName(const QString &name) const;
    TField *FindField(const QString &name) const;
    void GetFieldNames(QStringList &list) const;

protected:
    // The statement a subclass runs on Open.
    virtual QString statementText() const = 0;
    virtual TParameters *statementParameters() { return nullptr; }

private:
    friend class TField;
    friend class TADOConnection;
    QVariant valueAt(int column) const;
    void checkActive() const;

    TADOConnection *FConnection = nullptr;
    bool FActive = false;
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<QList<QVariant>> FRows;
    int FCurrent = 0;
    bool FBof = true;
    bool FEof = true;
};

class TADOQuery : public TCustomADODataSet {
    Q_OBJECT
public:
    explicit TADOQuery(QObject *parent = nullptr);
    ~TADOQuery() override;

    // The SQL text as lines (joined with line breaks); edit it in place or use SetSQL.
    QStringList &SQL() { return FSQL; }
    const QStringList &SQL() const { return FSQL; }
    void SetSQL(const QString &text);

    // With parameter checking on (the default) the parameters follow the ":name" markers of the
    // current SQL text; with it off, declared parameters stay whatever the SQL text becomes.
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool on) { FParamCheck = on; }
    TParameters *Parameters();

    // Runs a statement that returns no rows; the number of rows it changed.
    int ExecSQL();

protected:
    QString statementText() const override;
    TParameters *statementParameters() override { return Parameters(); }

private:
    QStringList FSQL;
    bool FParamCheck = true;
    TParameters FParameters;
    QString FParsedText;
};

class TADOTable : public TCustomADODataSet {
    Q_OBJECT
public:
    explicit TADOTable(QObject *parent = nullptr);
    ~TADOTable() override;
    QString TableName() const { return FTableName; }
    // Changing the table closes the data set.
    void SetTableName(const QString &name);

protected:
    // The whole table in its stored order.
    QString statementText() const override;

private:
    QString FTableName;
};

// A data set whose command is a select, or a data-shaping "SHAPE {select ...}" whose inner select runs.
class TADODataSet : public TCustomADODataSet {
    Q_OBJECT
public:
    explicit TADODataSet(QObject *parent = nullptr);
    ~TADODataSet() override;
    QString CommandText() const { return FCommandText; }
    void SetCommandText(const QString &text);
    TParameters *Parameters();

protected:
    QString statementText() const override;
    TParameters *statementParameters() override { return Parameters(); }

private:
    QString FCommandText;
    TParameters FParameters;
    QString FParsedText;
};

// Inserts, updates and deletes.
class TADOCommand : public QObject {
    Q_OBJECT
public:
    explicit TADOCommand(QObject *parent = nullptr);
    ~TADOCommand() override;
    TADOConnection *Connection() const { return FConnection; }
    void SetConnection(TADOConnection *connection) { FConnection = connection; }
    QString CommandText() const { return FCommandText; }
    void SetCommandText(const QString &text);
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool on) { FParamCheck = on; }
    TParameters *Parameters();
    // Runs the command (opening a closed connection first); the number of rows it changed.
    int Execute();

private:
    TADOConnection *FConnection = nullptr;
    QString FCommandText;
    bool FParamCheck = true;
    TParameters FParameters;
    QString FParsedText;
};
