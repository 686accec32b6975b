#include "support/TestMain.h"
#include "wirelace/ServiceAddress.h"

class TestServiceAddress : public QObject
{
    Q_OBJECT

private slots:
    void shouldNormaliseOrRefuse_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("expected"); // empty: refused

        const QString sync = QStringLiteral("/api/1/");
        const QString account = QStringLiteral("/api");
        QTest::newRow("sync as is") << "https://sync.example.com/api/1/" << sync
                                    << "https://sync.example.com/api/1/";
        QTest::newRow("sync without slash")
            << "https://sync.example.com/api/1" << sync << "https://sync.example.com/api/1/";
        QTest::newRow("sync behind a prefix")
            << "https://example.com/quorvel/api/1/" << sync << "https://example.com/quorvel/api/1/";
        QTest::newRow("scheme case") << "HTTPS://example.com/api/1/" << sync << "https://example.com/api/1/";
        QTest::newRow("blanks around") << "  https://example.com/api/1/ \n"
                                       << sync << "https://example.com/api/1/";
        QTest::newRow("loopback http")
            << "http://127.0.0.1:8080/api/1/" << sync << "http://127.0.0.1:8080/api/1/";
        QTest::newRow("localhost http") << "http://localhost:9/api/1" << sync << "http://localhost:9/api/1/";
        QTest::newRow("ipv6 loopback http") << "http://[::1]:9/api/1/" << sync << "http://[::1]:9/api/1/";
        QTest::newRow("remote plain http") << "http://sync.example.com/api/1/" << sync << "";
        QTest::newRow("other scheme") << "ftp://example.com/api/1/" << sync << "";
        QTest::newRow("other path") << "https://example.com/api/2/" << sync << "";
        QTest::newRow("no path") << "https://example.com" << sync << "";
        QTest::newRow("credentials") << "https://user:secret@example.com/api/1/" << sync << "";
        QTest::newRow("query") << "https://example.com/api/1/?debug=1" << sync << "";
        QTest::newRow("fragment") << "https://example.com/api/1/#top" << sync << "";
        QTest::newRow("relative") << "/api/1/" << sync << "";
        QTest::newRow("not an address") << "sync server" << sync << "";

        QTest::newRow("account as is")
            << "https://account.example.com/api" << account << "https://account.example.com/api";
        QTest::newRow("account with slash")
            << "https://account.example.com/api/" << account << "https://account.example.com/api";
        QTest::newRow("account lookalike") << "https://account.example.com/myapi" << account << "";
        QTest::newRow("account deeper") << "https://account.example.com/api/v1" << account << "";
    }

    void shouldNormaliseOrRefuse()
    {
        QFETCH(QString, address);
        QFETCH(QString, ending);
        QFETCH(QString, expected);
        const QUrl url = ServiceAddress::normalised(address, ending);
        if (expected.isEmpty())
            QVERIFY2(!url.isValid(), qPrintable(url.toString()));
        else
            QCOMPARE(url.toString(), expected);
    }

    void shouldPreferUsableEnvironmentValue_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        const QString fallback = QStringLiteral("https://built-in.example.com/api/1/");
        QTest::newRow("unset") << QByteArray() << fallback;
        QTest::newRow("empty") << QByteArray("") << fallback;
        QTest::newRow("usable") << QByteArray("http://127.0.0.1:4000/api/1")
                                << "http://127.0.0.1:4000/api/1/";
        QTest::newRow("unusable") << QByteArray("http://elsewhere.example.com/api/1/") << fallback;
    }

    void shouldPreferUsableEnvironmentValue()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const char* variable = "QUORVEL_TEST_SERVICE_URL";
        if (value.isNull())
            qunsetenv(variable);
        else
            qputenv(variable, value);
        const QUrl url = ServiceAddress::fromEnvironment(
            variable, QStringLiteral("https://built-in.example.com/api/1"), QStringLiteral("/api/1/"));
        QCOMPARE(url.toString(), expected);
        qunsetenv(variable);
    }

    void shouldGiveInvalidAddressForUnusableFallback()
    {
        qunsetenv("QUORVEL_TEST_SERVICE_URL");
        QVERIFY(!ServiceAddress::fromEnvironment(
            "QUORVEL_TEST_SERVICE_URL", QStringLiteral("http://example.com/api"), QStringLiteral("/api"))
                     .isValid());
    }
};

QUORVEL_TEST_MAIN(TestServiceAddress)
#include "tst_serviceaddress.moc"
