// The JSON text of a poll, as the poll command prints it and the gateway publishes it: strings
// escaped so that any JSON reader gets the same text back, reals read back as the same double.
#include "SnapshotJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestSnapshotJson : public QObject {
    Q_OBJECT

private slots:
    void textsReadBackUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");  // the exact JSON, where it is fixed
        QTest::newRow("plain") << QString("Mix00 (base model)") << QByteArray("\"Mix00 (base model)\"");
        QTest::newRow("quote and backslash") << QString("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("line breaks and tab") << QString("a\nb\rc\td") << QByteArray("\"a\\nb\\rc\\td\"");
        QTest::newRow("other control") << QString(QChar(0x01)) << QByteArray("\"\\u0001\"");
        QTest::newRow("empty") << QString() << QByteArray("\"\"");
        QTest::newRow("non-ASCII after ASCII") << QString::fromUtf8("Brennwert Hs in kWh/m³ \"x\"")
                                               << QByteArray("\"Brennwert Hs in kWh/m\xc2\xb3 \\\"x\\\"\"");
        QTest::newRow("outside the basic plane") << QString::fromUtf8("a\xf0\x9f\x94\xa5\n") << QByteArray();
    }
    void textsReadBackUnchanged()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        const std::string json = SnapshotJson::quoted(text);
        if (!expected.isEmpty())
            QCOMPARE(QByteArray::fromStdString(json), expected);
        const QByteArray document = "{\"t\": " + QByteArray::fromStdString(json) + "}";
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(document, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object.value("t").toString(), text);
    }

    // The maps in their order, values by type, then the added fields.
    void lineWithAddedFields()
    {
        MeasurementSnapshot snapshot;
        snapshot.DataDict.insert("Hs", 40.522666931152344);
        snapshot.DataDict.insert("O2", std::numeric_limits<double>::quiet_NaN());
        snapshot.ParamDict.insert("Unit", 1LL);
        snapshot.ParamDict.insert("MNModel", QString("MNISO"));
        const std::string line =
            SnapshotJson::line(2, snapshot, {{"sensor", u"site-a"}, {"time", u"2026-12-15T20:14:03Z"}});
        QCOMPARE(QByteArray::fromStdString(line),
                 QByteArray("{\"stale_counter\": 2, \"DataDict\": {\"Hs\": 40.522666931152344, \"O2\": null}, "
                            "\"ParamDict\": {\"Unit\": 1, \"MNModel\": \"MNISO\"}, \"ZelRawDict\": {}, "
                            "\"sensor\": \"site-a\", \"time\": \"2026-12-15T20:14:03Z\"}"));
    }
};

QTEST_GUILESS_MAIN(TestSnapshotJson)
#include "test_snapshot_json.moc"
