// The user registry: keys below the root, typed values, missing keys, letter case.
#include "platform/registry/registry.h"
#include "support/support.h"

#include <QTest>

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    void valuesKeepTheirTypes() {
        support::RegistryRedirect redirect;
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\TORNEL\\RecentProjects"), true));
            reg.WriteString(QStringLiteral("Project1"), QStringLiteral("Maps\\200000\\Admin.sit"));
            reg.WriteString(QStringLiteral("Project2"),
                            QStringLiteral("dword:00000001")); // a string that looks typed
            reg.CloseKey();
            QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\TORNEL\\LastValues"), true));
            reg.WriteInteger(QStringLiteral("InfoObject"), 0);
            reg.WriteInteger(QStringLiteral("InfoDoc"), -5);
        }
        TRegistry reg;
        QVERIFY(reg.OpenKeyReadOnly(QStringLiteral("\\software\\tornel\\recentprojects")));
        QCOMPARE(reg.ReadString(QStringLiteral("project1")), QStringLiteral("Maps\\200000\\Admin.sit"));
        QCOMPARE(reg.ReadString(QStringLiteral("Project2")), QStringLiteral("dword:00000001"));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger(QStringLiteral("Project1")));
        QCOMPARE(reg.ReadString(QStringLiteral("Project3")), QString()); // missing reads as ''
        QVERIFY(!reg.ValueExists(QStringLiteral("Project3")));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteString(QStringLiteral("Project1"), QString()));
        reg.CloseKey();

        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\TORNEL\\LastValues"), false));
        QVERIFY(reg.ValueExists(QStringLiteral("infoobject")));
        QCOMPARE(reg.ReadInteger(QStringLiteral("InfoDoc")), -5);
        // A string read of an integer value raises: the caller's error handling decides.
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadString(QStringLiteral("InfoObject")));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger(QStringLiteral("Missing")));
        // Writing in other letter case replaces the value rather than adding a second one.
        reg.WriteInteger(QStringLiteral("INFODOC"), 3);
        QStringList names;
        reg.GetValueNames(names);
        QCOMPARE(names.size(), 2);
        QCOMPARE(reg.ReadInteger(QStringLiteral("InfoDoc")), 3);
    }

    void missingKeysAreNotCreatedUnlessAsked() {
        support::RegistryRedirect redirect;
        TRegistry reg;
        QVERIFY(!reg.OpenKey(QStringLiteral("\\Software\\TORNEL\\GeoCoding"), false));
        QVERIFY(!reg.OpenKeyReadOnly(QStringLiteral("\\Software\\TORNEL\\GeoCoding")));
        QVERIFY(!reg.KeyExists(QStringLiteral("\\Software\\TORNEL\\GeoCoding")));
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\TORNEL\\GeoCoding"), true));
        reg.CloseKey(); // an empty key stays once created
        QVERIFY(reg.KeyExists(QStringLiteral("\\SOFTWARE\\Tornel\\geocoding")));
        // A relative key is taken below the open one.
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\TORNEL"), false));
        QVERIFY(reg.OpenKey(QStringLiteral("GeoCoding"), false));
        QCOMPARE(reg.CurrentPath(), QStringLiteral("Software/TORNEL/GeoCoding"));
    }
};

QTEST_MAIN(TestRegistry)
#include "test_registry.moc"
