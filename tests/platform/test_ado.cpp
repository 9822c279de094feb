// Data access over database files: opening, queries with parameters, the data-shaping form, tables,
// commands, field access and the lists of tables and fields.
#include "platform/db/ado.h"
#include "platform/numbers/numbers.h"
#include "support/support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

// Every test here shares one temporary program folder and the main database built once in
// initTestCase. Each test makes its own connections and data sets, so only the file contents carry
// from one test to the next.
class TestAdo : public QObject {
    Q_OBJECT

private:
    // Tests that need their own database create it in this folder under a distinct name, such as
    // DATA/kept.mdb or other/main_db8.mdb, so they never collide with the shared file.
    support::TempProgramFolder folder;
    // Full path of the shared database. Tests compare DataSourcePath against it and open it
    // directly through SQLite.
    QString dbPath;

    // All tests connect through the same support helper, so the connection string has one form
    // everywhere except where a test checks other forms.
    QString connStr() const { return support::TempProgramFolder::connectionString(dbPath); }

private slots:
    void initTestCase() {
        folder.makeLayout();
        // Each row serves a test. '0123' against '123' shows that codes compare as text, the NULL
        // Year covers null fields, and 0.000001 covers exponent text. "BOD 5" needs quoting, Shown
        // -1 stands for true, and the index is an object that the table list must leave out.
        dbPath = folder.createDatabase(
            QStringLiteral("Maps/200000/DATA/main_db8.mdb"),
            {QStringLiteral("CREATE TABLE Table_2_2 (NameR TEXT, CodeOBG TEXT, Length REAL, Year INTEGER)"),
             QStringLiteral("INSERT INTO Table_2_2 VALUES ('Десна', '0123', 1130.5, 2001)"),
             QStringLiteral("INSERT INTO Table_2_2 VALUES ('Сейм', '123', 748, NULL)"),
             QStringLiteral("INSERT INTO Table_2_2 VALUES ('Снов', '77', 0.000001, 1999)"),
             QStringLiteral("CREATE TABLE Stvors (Num_stvor INTEGER, Date_stv DATE, \"BOD 5\" REAL)"),
             QStringLiteral("INSERT INTO Stvors VALUES (3, '2003-05-17', 2.25)"),
             QStringLiteral("CREATE TABLE Admin (Name TEXT, Base TEXT, Shown INTEGER)"),
             QStringLiteral("INSERT INTO Admin VALUES ('Водосховища', 'reserv', -1)"),
             QStringLiteral("INSERT INTO Admin VALUES ('Ставки', 'ponds', 0)"),
             QStringLiteral("CREATE INDEX ix_admin ON Admin(Name)")});
    }

    // The decimal separator is process-wide and walkingAndFieldText switches it to ','. Resetting
    // it before every test keeps that change from reaching the next test's float text.
    void init() { numbers::SetDecimalSeparator(QLatin1Char('.')); }

    // One row has an existing folder but no file, and one has no folder at all. Both are written
    // with backslashes, as the program stores them.
    void missingDatabaseRaisesAndCreatesNothing_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing file") << QStringLiteral("Maps\\200000\\DATA\\nothing.mdb");
        QTest::newRow("missing folder") << QStringLiteral("Maps\\200000\\NoData\\main_db8.mdb");
    }
    void missingDatabaseRaisesAndCreatesNothing() {
        QFETCH(QString, relative);
        const QString path = folder.filePath(relative);
        // The test records whether the parent folder existed beforehand, so it can check that a
        // failed Open created neither the file nor, in the "missing folder" row, the folder.
        const bool folderExisted = QFileInfo::exists(QFileInfo(path).path());
        TADOConnection conn;
        conn.SetConnectionString(support::TempProgramFolder::connectionString(path));
        // A plain SQLite open would create a missing file. Here Open must throw EDatabaseError and
        // leave the connection closed instead.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, conn.Open());
        QVERIFY(!conn.Connected());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QFileInfo::exists(QFileInfo(path).path()), folderExisted);
        // A query on the connection fails the same way instead of working on an empty database.
        TADOQuery query;
        query.SetConnection(&conn);
        query.SetSQL(QStringLiteral("SELECT 1"));
        // Opening a query opens its connection as needed, as
        // queryWithCyrillicParameterAndFieldsIgnoringCase shows. The same missing-file check
        // therefore has to hold on this path too.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.Open());
        QVERIFY(!QFileInfo::exists(path));
    }

    // The message names the file, which the provider's text alone does not.
    void fileThatIsNoDatabaseRaises() {
        // writeFile returns the full path of the file. Its text is 21 bytes, which is not a valid
        // SQLite header.
        const QString path = folder.writeFile(QStringLiteral("DATA/broken.mdb"), "not a database at all");
        TADOConnection conn;
        conn.SetConnectionString(support::TempProgramFolder::connectionString(path));
        try {
            conn.Open();
            QFAIL("opened");
        } catch (const EDatabaseError &e) {
            const QString text = QString::fromUtf8(e.what());
            // The message must carry the file path in native separators as well as the "not a
            // database" text from the engine.
            QVERIFY2(text.contains(QDir::toNativeSeparators(path)) && text.contains("not a database"),
                     qPrintable(text));
        }
        // The size is still 21 bytes, the length written above, so the failed Open neither rewrote
        // nor extended the file.
        QCOMPARE(QFileInfo(path).size(), qint64(21));
    }

    // A database another program holds locked: the statement gives up after a short wait, and the
    // message names the file.
    void lockedDatabaseNamesTheFileSoon() {
        // This connection opens before the lock is taken, so only the later statement runs into
        // it.
        TADOConnection conn;
        conn.SetConnectionString(connStr());
        conn.Open();
        sqlite3 *other = nullptr;
        // A second handle opened straight through the SQLite C API stands in for the other
        // program.
        QCOMPARE(sqlite3_open(dbPath.toUtf8().constData(), &other), SQLITE_OK);
        // BEGIN EXCLUSIVE takes the write lock at once, so the query on conn cannot read until it
        // is released.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        TADOQuery query;
        query.SetConnection(&conn);
        query.SetSQL(QStringLiteral("SELECT * FROM Admin"));
        // The timer measures how long Open kept retrying before it gave up.
        QElapsedTimer clock;
        clock.start();
        QString text;
        try {
            query.Open();
        } catch (const EDatabaseError &e) {
            text = QString::fromUtf8(e.what());
        }
        const qint64 waited = clock.elapsed();
        // The lock is released before the assertions. A failed QVERIFY returns from the test, and
        // it would otherwise leave the shared file locked for every later test.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // The message must start with the program's own text naming the native path, followed by
        // the engine's "locked" text.
        QVERIFY2(
            text.startsWith(QStringLiteral("База даних %1 зайнята").arg(QDir::toNativeSeparators(dbPath))) &&
                text.contains("locked"),
            qPrintable(text));
        // A lower bound of 1500 ms shows that the statement really waited instead of failing at
        // once. The upper bound of 5000 ms shows that it does not hang.
        QVERIFY2(waited >= 1500 && waited < 5000, qPrintable(QString("%1 ms").arg(waited)));
    }

    void connectionStringForms_data() {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<bool>("opens");
        // This path uses backslashes and a lowercase "data", while the folder on disk is spelled
        // "DATA". Opening it therefore needs the case-insensitive path lookup.
        const QString windowsPath =
            QDir::toNativeSeparators(folder.path()) + QStringLiteral("Maps\\200000\\data\\main_db8.mdb");
        QTest::newRow("jet, backslashes, other letter case")
            << QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + windowsPath << true;
        // This is the shaping form: the outer Provider names the shaping layer and Data Provider
        // names the inner one, and both must open.
        QTest::newRow("data shaping") << QStringLiteral("Provider=%1;Data Provider=%2;Data Source=%3")
                                             .arg(QStringLiteral("MSDataShape.1"),
                                                  QStringLiteral("Microsoft.Jet.OLEDB.4.0"), windowsPath)
                                      << true;
        // The path is valid, so only the unknown provider can be the reason Open refuses.
        QTest::newRow("unknown provider")
            << QStringLiteral("Provider=Nonsense;Data Source=") + windowsPath << false;
        // Without a Data Source entry there is no file to open, and Open must throw.
        QTest::newRow("no data source") << QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0") << false;
    }
    void connectionStringForms() {
        QFETCH(QString, connectionString);
        QFETCH(bool, opens);
        TADOConnection conn;
        conn.SetConnectionString(connectionString);
        if (opens) {
            conn.Open();
            QVERIFY(conn.Connected());
            // DataSourcePath gives the file as found on disk, with "DATA" in its real case, not
            // the spelling written in the connection string.
            QCOMPARE(conn.DataSourcePath(), QFileInfo(dbPath).absoluteFilePath());
        } else {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, conn.Open());
        }
    }

    // Any path travels in a connection string: quoted where it holds ";" or quotes, read back whole,
    // and the entries after it still found. A folder named with ";" and "=" opens its database.
    void connectionStringsCarryAnyPath_data() {
        QTest::addColumn<QString>("folderName");
        QTest::newRow("plain") << QStringLiteral("plain");
        // Left unquoted, this name would end the path at ";" and add a second Data Source entry.
        QTest::newRow("semicolon and equals") << QStringLiteral("a;Data Source=b");
        QTest::newRow("double quotes") << QStringLiteral("say \"x\";y");
        QTest::newRow("single quote first") << QStringLiteral("'quoted'");
        // A trailing blank that a parser trimming values would lose.
        QTest::newRow("blank at the end") << QStringLiteral("ends ");
    }
    void connectionStringsCarryAnyPath() {
        QFETCH(QString, folderName);
        const QString path = folder.path() + folderName + QStringLiteral("/main_db8.mdb");
        // Data Source sits between two entries, so the test also checks that the entry after the
        // quoted value is still parsed.
        const QString connection = QStringLiteral("Provider=MSDataShape.1;Data Source=") +
                                   TADOConnection::ConnectionStringQuote(path) +
                                   QStringLiteral(";Data Provider=Microsoft.Jet.OLEDB.4.0");
        // Keys are matched ignoring case: "data source" finds "Data Source".
        QCOMPARE(TADOConnection::ConnectionStringValue(connection, QStringLiteral("data source")), path);
        QCOMPARE(TADOConnection::ConnectionStringValue(connection, QStringLiteral("Data Provider")),
                 QStringLiteral("Microsoft.Jet.OLEDB.4.0"));

        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile::remove(path);
        QVERIFY(QFile::copy(dbPath, path));
        TADOConnection conn;
        conn.SetConnectionString(connection);
        conn.Open();
        // DataSourcePath must return the path exactly as given, including odd characters and a
        // trailing blank.
        QCOMPARE(conn.DataSourcePath(), path);
        TADOQuery query;
        query.SetConnection(&conn);
        query.SetSQL(QStringLiteral("SELECT COUNT(*) AS n FROM Table_2_2"));
        query.Open();
        // A count of 3 proves the copied database was opened, not a fresh empty file.
        QCOMPARE(query.FieldByName(QStringLiteral("n"))->AsInteger(), 3);
    }

    void queryWithCyrillicParameterAndFieldsIgnoringCase() {
        TADOConnection conn;
        conn.SetConnectionString(connStr());
        TADOQuery q;
        q.SetConnection(&conn);
        q.SetSQL(QStringLiteral("SELECT * FROM Table_2_2 WHERE NameR = :name"));
        // "NAME" finds the :name parameter because parameter names are matched ignoring case.
        q.Parameters()->ParamByName(QStringLiteral("NAME"))->Value = QStringLiteral("Десна");
        q.Open(); // opens the connection itself
        QVERIFY(conn.Connected());
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("namer"))->AsString(), QStringLiteral("Десна"));
        QCOMPARE(q.FieldByName(QStringLiteral("CODEOBG"))->AsString(), QStringLiteral("0123"));
        QCOMPARE(q.FieldByName(QStringLiteral("Year"))->AsInteger(), 2001);
        QCOMPARE(q.FieldByName(QStringLiteral("Length"))->AsFloat(), 1130.5);
        // Lookup ignores case, but FieldName keeps the column's declared spelling.
        QCOMPARE(q.Fields(0)->FieldName(), QStringLiteral("NameR"));
        // Unknown field and parameter names throw instead of returning a null pointer.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.FieldByName(QStringLiteral("Nope")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Parameters()->ParamByName(QStringLiteral("other")));

        // A value that only looks like SQL stays a value.
        q.Close();
        // Parameters can be changed once the data set is closed. This value would match every row
        // if it were pasted into the SQL text.
        q.Parameters()->ParamByName(QStringLiteral("name"))->Value = QStringLiteral("x' OR '1'='1");
        q.Open();
        // No row has that whole string as its name, so the result is empty and Eof is true at
        // once.
        QCOMPARE(q.RecordCount(), 0);
        QVERIFY(q.Eof());
        q.Close();
        // A closed data set has no fields, so even a valid name throws.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.FieldByName(QStringLiteral("NameR")));
    }

    void walkingAndFieldText() {
        TADOConnection conn;
        conn.SetConnectionString(connStr());
        // TADOTable opens a whole table by its name, with no SQL text.
        TADOTable t;
        t.SetConnection(&conn);
        t.SetTableName(QStringLiteral("Table_2_2"));
        t.Open();
        QCOMPARE(t.RecordCount(), 3);
        QStringList names, lengths, years;
        // Eof turns true only after Next moves past the last of the three rows.
        for (t.First(); !t.Eof(); t.Next()) {
            names << t.FieldByName(QStringLiteral("NameR"))->AsString();
            lengths << t.FieldByName(QStringLiteral("Length"))->AsString();
            years << t.FieldByName(QStringLiteral("Year"))->AsString();
        }
        QCOMPARE(names,
                 (QStringList{QStringLiteral("Десна"), QStringLiteral("Сейм"), QStringLiteral("Снов")}));
        // 748 is stored as REAL but shows no fractional part. 0.000001 is shown in exponent form.
        QCOMPARE(lengths,
                 (QStringList{QStringLiteral("1130.5"), QStringLiteral("748"), QStringLiteral("1E-6")}));
        // The NULL Year of the second row reads as a null QString.
        QCOMPARE(years, (QStringList{QStringLiteral("2001"), QString(), QStringLiteral("1999")}));
        // First followed by Next lands on the second row, whose Year is NULL.
        t.First();
        t.Next();
        QVERIFY(t.FieldByName(QStringLiteral("Year"))->IsNull());
        // AsInteger on a null field gives 0 rather than throwing.
        QCOMPARE(t.FieldByName(QStringLiteral("Year"))->AsInteger(), 0);

        // Floats follow the process decimal separator.
        numbers::SetDecimalSeparator(QLatin1Char(','));
        // Text is formatted when the field is read, so changing the separator after Open still
        // changes the result: 1130.5 now reads "1130,5".
        t.First();
        QCOMPARE(t.FieldByName(QStringLiteral("Length"))->AsString(), QStringLiteral("1130,5"));

        // Dates are ISO text in the file and the program's date (Ukrainian month names) as text.
        TADOQuery q;
        q.SetConnection(&conn);
        q.SetSQL(QStringLiteral("SELECT \"BOD 5\", Date_stv FROM Stvors WHERE Num_stvor = :n"));
        // Although the value is bound as text, it matches the INTEGER column, since SQLite
        // converts it by the column's affinity before comparing.
        q.Parameters()->ParamByName(QStringLiteral("n"))->Value = QStringLiteral("3"); // map values are text
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("date_stv"))->AsString(), QStringLiteral("17 трав. 2003"));
        // AsDateTime yields a value that compares equal to the QDate stored as ISO text.
        QCOMPARE(q.FieldByName(QStringLiteral("Date_stv"))->AsDateTime(), QDate(2003, 5, 17));
        // "bod 5" finds the quoted column ignoring case, and the ',' separator set above still
        // applies until init resets it.
        QCOMPARE(q.FieldByName(QStringLiteral("bod 5"))->AsString(), QStringLiteral("2,25"));
    }

    void shapeCommandRunsItsInnerSelect() {
        TADOConnection conn;
        conn.SetConnectionString(
            QStringLiteral("Provider=MSDataShape.1;Data Provider=Microsoft.Jet.OLEDB.4.0;"
                           "Data Source=") +
            dbPath);
        TADODataSet ds;
        ds.SetConnection(&conn);
        // Two spaces and lowercase "select" are accepted, and only the braced inner select runs
        // against the file.
        ds.SetCommandText(QStringLiteral("SHAPE  {select * from Admin}"));
        ds.Open();
        // Admin has two rows at this point. severalConnectionsToOneFile runs later and removes the
        // row it adds.
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(ds.Fields(0)->AsString(), QStringLiteral("Водосховища"));
        QVERIFY(ds.Fields(2)->AsBoolean()); // stored true is -1
        ds.Next();
        // The second row stores 0, so it reads as false.
        QVERIFY(!ds.Fields(2)->AsBoolean());
    }

    void commandsInsertAndDelete() {
        // The test uses its own database so that its inserts and deletes leave the shared file
        // alone.
        const QString path = folder.createDatabase(
            QStringLiteral("DATA/Admin_user.mdb"),
            {QStringLiteral("CREATE TABLE InfoObjects (id INTEGER, filename TEXT, code TEXT)")});
        TADOConnection conn;
        conn.SetConnectionString(support::TempProgramFolder::connectionString(path));
        TADOCommand cmd;
        cmd.SetConnection(&conn);
        cmd.SetCommandText(
            QStringLiteral("INSERT INTO InfoObjects (id, filename, code) VALUES (:id, :f, :c)"));
        // Setting the command text parses the three named parameters out of it.
        QCOMPARE(cmd.Parameters()->Count(), 3);
        // Value takes an integer as well as text.
        cmd.Parameters()->ParamByName(QStringLiteral("id"))->Value = 1;
        cmd.Parameters()->ParamByName(QStringLiteral("f"))->Value = QStringLiteral("Гідрографія.sit");
        cmd.Parameters()->ParamByName(QStringLiteral("c"))->Value = QStringLiteral("00042");
        // Execute returns the number of rows changed.
        QCOMPARE(cmd.Execute(), 1);

        TADOQuery q;
        q.SetConnection(&conn);
        // SQLite takes the bare column code from the row that holds the maximum id.
        q.SetSQL(QStringLiteral("SELECT MAX(id) AS m, code FROM InfoObjects WHERE filename = :f"));
        q.Parameters()->ParamByName(QStringLiteral("f"))->Value = QStringLiteral("Гідрографія.sit");
        q.Open();
        // The alias "m" is found as "M", since result names are matched ignoring case.
        QCOMPARE(q.FieldByName(QStringLiteral("M"))->AsInteger(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("code"))->AsString(), QStringLiteral("00042"));
        q.Close();

        cmd.SetCommandText(QStringLiteral("DELETE FROM InfoObjects WHERE id = :id"));
        cmd.Parameters()->ParamByName(QStringLiteral("id"))->Value = 1; // kept across the new text
        // One row deleted empties the table again.
        QCOMPARE(cmd.Execute(), 1);
        cmd.SetCommandText(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
        try {
            cmd.Execute();
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            // The message from the failed statement carries the missing table's name.
            QVERIFY2(e.Message().contains(QStringLiteral("NoSuchTable")), qPrintable(e.Message()));
        }
    }

    // A table and a column whose names hold '"' are listed, opened and read by those names.
    void namesHoldingQuotes() {
        // The doubled quotes in the SQL stand for single '"' characters in the stored table and
        // column names.
        const QString path = folder.createDatabase(
            QStringLiteral("DATA/quoted.mdb"),
            {QStringLiteral("CREATE TABLE \"Проби \"\"2024\"\"\" (\"Клас \"\"води\"\"\" TEXT, Id INTEGER)"),
             QStringLiteral("INSERT INTO \"Проби \"\"2024\"\"\" VALUES ('II', 7)")});
        TADOConnection conn;
        conn.SetConnectionString(support::TempProgramFolder::connectionString(path));
        QStringList tables, fields;
        // GetTableNames is called on a connection that was never opened explicitly.
        conn.GetTableNames(tables);
        // The name comes back as stored, with its quotes unescaped.
        QCOMPARE(tables, QStringList{QStringLiteral("Проби \"2024\"")});
        conn.GetFieldNames(tables[0], fields);
        QCOMPARE(fields, (QStringList{QStringLiteral("Клас \"води\""), QStringLiteral("Id")}));
        TADOTable t;
        t.SetConnection(&conn);
        // The raw name is passed, so the table must quote it itself when it builds its statement.
        t.SetTableName(tables[0]);
        t.Open();
        QCOMPARE(t.Fields(0)->FieldName(), fields[0]);
        QCOMPARE(t.FieldByName(fields[0])->AsString(), QStringLiteral("II"));
        QCOMPARE(t.FieldByName(QStringLiteral("id"))->AsInteger(), 7);
    }

    void declaredParameterStaysWithParameterCheckOff() {
        TADOConnection conn;
        conn.SetConnectionString(connStr());
        TADOQuery q;
        q.SetConnection(&conn);
        // With parameter checking off, setting the SQL does not rebuild the parameter list from
        // the text.
        q.SetParamCheck(false);
        // The parameter is declared before any SQL exists, and it must survive the SQL edits that
        // follow.
        q.Parameters()->AddParameter(QStringLiteral("KP"));
        // SQL() gives the statement as a list of lines that can be edited in place, here cleared
        // and then filled with two lines.
        q.SQL().clear();
        q.SQL() << QStringLiteral("SELECT NameR FROM Table_2_2") << QStringLiteral("WHERE CodeOBG = :KP");
        // Still one parameter: setting the text neither dropped KP nor added a second copy of it.
        QCOMPARE(q.Parameters()->Count(), 1);
        q.Parameters()->ParamByName(QStringLiteral("KP"))->Value = QStringLiteral("123");
        q.Open();
        QCOMPARE(q.RecordCount(), 1); // "123" is not "0123": codes compare as text
        QCOMPARE(q.Fields(0)->AsString(), QStringLiteral("Сейм"));
    }

    void statementErrorsRaise() {
        TADOConnection conn;
        conn.SetConnectionString(connStr());
        TADOQuery q;
        q.SetConnection(&conn);
        q.SetSQL(QStringLiteral("SELEC nonsense"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Open());
        // A failed Open leaves the data set inactive.
        QVERIFY(!q.Active());
        TADOTable t;
        t.SetConnection(&conn);
        t.SetTableName(QStringLiteral("Missing"));
        // A missing table is reported when the table is opened.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.Open());
    }

    void tableAndFieldLists() {
        TADOConnection conn;
        conn.SetConnectionString(connStr());
        QStringList tables;
        conn.GetTableNames(tables);
        // The tables come back in creation order, and the index ix_admin is not among them.
        QCOMPARE(tables, (QStringList{QStringLiteral("Table_2_2"), QStringLiteral("Stvors"),
                                      QStringLiteral("Admin")}));
        QStringList fields;
        conn.GetFieldNames(QStringLiteral("Stvors"), fields);
        QCOMPARE(fields, (QStringList{QStringLiteral("Num_stvor"), QStringLiteral("Date_stv"),
                                      QStringLiteral("BOD 5")}));
        // A name that does not exist gives an empty list rather than an error. Admin still being
        // listed afterwards shows the text was never run as SQL.
        conn.GetFieldNames(QStringLiteral("x\" ; DROP TABLE Admin; --"), fields);
        QVERIFY(fields.isEmpty());
        conn.GetTableNames(tables);
        QVERIFY(tables.contains(QStringLiteral("Admin")));
    }

    void severalConnectionsToOneFile() {
        TADOConnection a, b;
        a.SetConnectionString(connStr());
        b.SetConnectionString(connStr());
        a.Open();
        // Two connections hold the same file open at once.
        b.Open();
        TADOQuery reader;
        reader.SetConnection(&a);
        reader.SetSQL(QStringLiteral("SELECT * FROM Admin"));
        // The reader opens before the write, so it holds the old two rows.
        reader.Open();
        TADOCommand writer;
        writer.SetConnection(&b);
        writer.SetCommandText(QStringLiteral("INSERT INTO Admin VALUES (:n, 'x', 1)"));
        writer.Parameters()->ParamByName(QStringLiteral("n"))->Value = QStringLiteral("Третя");
        QCOMPARE(writer.Execute(), 1);
        QCOMPARE(reader.RecordCount(), 2); // a static result keeps what it read
        reader.Close();
        // Reopening runs the statement again and now sees the inserted row.
        reader.Open();
        QCOMPARE(reader.RecordCount(), 3);

        // Closing one connection leaves the other working; closing closes its data sets.
        a.Close();
        // The reader belongs to a, so closing a closed it as well.
        QVERIFY(!reader.Active());
        writer.SetCommandText(QStringLiteral("DELETE FROM Admin WHERE Name = 'Третя'"));
        // Deleting the added row returns Admin to the two rows it was built with.
        QCOMPARE(writer.Execute(), 1);
    }

    // Inside a transaction a data set opened again runs the statement kept from its first opening,
    // with new parameters; a command on the connection that changes the table is read at once, and
    // so is a change another connection made before the transaction began. A transaction does not
    // begin inside another.
    void keptStatementsAndTransactions() {
        // The test uses its own database because it changes the table's columns.
        const QString path = folder.createDatabase(
            QStringLiteral("DATA/kept.mdb"), {QStringLiteral("CREATE TABLE KelmSppr (KP TEXT, NMN TEXT)"),
                                              QStringLiteral("INSERT INTO KelmSppr VALUES ('1', 'Млин')"),
                                              QStringLiteral("INSERT INTO KelmSppr VALUES ('2', 'Завод')")});
        TADOConnection a, b;
        a.SetConnectionString(support::TempProgramFolder::connectionString(path));
        b.SetConnectionString(support::TempProgramFolder::connectionString(path));
        TADOQuery q;
        q.SetConnection(&a);
        q.SetSQL(QStringLiteral("SELECT * FROM KelmSppr WHERE KP = :KP"));
        // read sets KP, opens, and returns the field's text and the field count joined by '/',
        // then closes. The count shows which set of columns the statement sees.
        auto read = [&](const char *code, const QString &column) {
            q.Parameters()->ParamByName(QStringLiteral("KP"))->Value = QString::fromUtf8(code);
            q.Open();
            const QString value =
                q.FieldByName(column)->AsString() + QLatin1Char('/') + QString::number(q.FieldCount());
            q.Close();
            return value;
        };
        // The new column has a default, so rows that already exist read 'Ясногай' in it.
        auto addColumn = [](TADOConnection &connection, const QString &column) {
            TADOCommand command;
            command.SetConnection(&connection);
            command.SetCommandText(
                QStringLiteral("ALTER TABLE KelmSppr ADD COLUMN %1 TEXT DEFAULT 'Ясногай'").arg(column));
            command.Execute();
        };

        a.BeginTrans();
        // A second BeginTrans on a connection already in a transaction throws.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, a.BeginTrans());
        // The result is the NMN value and 2 columns, as the table was created.
        QCOMPARE(read("1", QStringLiteral("NMN")), QStringLiteral("Млин/2"));
        QCOMPARE(read("2", QStringLiteral("NMN")), QStringLiteral("Завод/2"));
        addColumn(a, QStringLiteral("Town"));
        // A column added through the same connection is seen at once: the new default value and 3
        // columns.
        QCOMPARE(read("1", QStringLiteral("Town")), QStringLiteral("Ясногай/3"));
        // Rolling back removes Town, so the count drops back to 2.
        a.RollbackTrans();
        QCOMPARE(read("2", QStringLiteral("NMN")), QStringLiteral("Завод/2"));

        // Region is added through b while a has no transaction open.
        addColumn(b, QStringLiteral("Region"));
        a.BeginTrans();
        // The transaction begins after b's change, so Region is already visible with 3 columns.
        QCOMPARE(read("1", QStringLiteral("Region")), QStringLiteral("Ясногай/3"));
        QCOMPARE(read("2", QStringLiteral("NMN")), QStringLiteral("Завод/3"));
        a.Close(); // ends the transaction and lets go of the kept statements
        // The query reopens the closed connection and prepares its statement again. It still sees
        // Region, since b's change was never part of a's transaction.
        QCOMPARE(read("1", QStringLiteral("NMN")), QStringLiteral("Млин/3"));
    }

    void reconnectingToAnotherFile() {
        // The second database has a single table, so any listing from it is easy to tell apart
        // from the main file.
        const QString other = folder.createDatabase(QStringLiteral("other/main_db8.mdb"),
                                                    {QStringLiteral("CREATE TABLE Only_here (a INTEGER)")});
        TADOConnection conn;
        conn.SetConnectionString(connStr());
        conn.Open();
        // Changing the connection string on an open connection closes it.
        conn.SetConnectionString(support::TempProgramFolder::connectionString(other));
        QVERIFY(!conn.Connected());
        conn.Open();
        QStringList tables;
        conn.GetTableNames(tables);
        // Only the new file's table is listed, so the reopened connection is on the other file.
        QCOMPARE(tables, QStringList{QStringLiteral("Only_here")});
    }
};

QTEST_MAIN(TestAdo)
#include "test_ado.moc"
