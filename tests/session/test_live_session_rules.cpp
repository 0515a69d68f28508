// The live session's rules without its threads: the identity rule, alone and as the session applies
// it to the snapshots handed over, and the texts of its logout reasons.
#include "Client.h"
#include "ClientTestAccess.h"
#include "IdentityRule.h"
#include "Language.h"
#include "LiveSession.h"
#include "PlaceholderText.h"
#include "dataProvider.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

MeasurementSnapshot withSerial(const QString& serial)
{
    MeasurementSnapshot snapshot;
    snapshot.DataDict.insert("Hs", 40.0);
    snapshot.ParamDict.insert("QuillonNimboSerialNumber", serial);
    return snapshot;
}

// The same cases for the rule and for the session: the flag, and with it the client's log
// permission, is false for one snapshot when the serial number changed four snapshots in a row, or
// when another device answers for four snapshots.
void identityCases()
{
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("flags");
    QTest::newRow("one odd reading") << QStringList{"A", "A", "B", "A", "A"} << "TTTTT";
    QTest::newRow("new number every time") << QStringList{"A", "B", "C", "D", "E"} << "TTTFT";
    QTest::newRow("longer run clears every fourth")
        << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"} << "TTTFTTTFT";
    QTest::newRow("two devices answering in turn") << QStringList{"A", "B", "A", "B", "A"} << "TTTFT";
    QTest::newRow("device replaced") << QStringList{"A", "A", "A", "B", "B", "B", "B", "B", "B"} << "TTTTTTFTT";
    QTest::newRow("same device") << QStringList{"A", "A", "A", "A", "A", "A"} << "TTTTTT";
    // No serial number at all is a reading like any other.
    QTest::newRow("number missing once") << QStringList{"A", "A", "", "A", "A"} << "TTTTT";
    QTest::newRow("number missing throughout") << QStringList{"", "", "", ""} << "TTTT";
}

std::optional<QString> serialOrNone(const QString& serial)
{
    return serial.isEmpty() ? std::nullopt : std::optional<QString>(serial);
}

}  // namespace

class TestLiveSessionRules : public QObject {
    Q_OBJECT
    std::unique_ptr<Client> client;

private slots:
    void initTestCase()
    {
        QVERIFY(Language::instance(1).loaded());
        client = std::make_unique<Client>();
    }

    void identityRule_data() { identityCases(); }
    void identityRule()
    {
        QFETCH(QStringList, serials);
        QFETCH(QString, flags);
        IdentityRule state;
        for (int i = 0; i < serials.size(); ++i) {
            const IdentityRule::Step step = IdentityRule::next(state, serialOrNone(serials[i]));
            QVERIFY2(step.sameDevice == (flags[i] == 'T'), qPrintable(QString("snapshot %1").arg(i)));
            QCOMPARE(step.state.previousSerial, serialOrNone(serials[i]));
            state = step.state;
        }
    }

    // A steady number is confirmed; a change starts the count and drops the confirmation only when
    // it reports another device.
    void identityRuleState()
    {
        IdentityRule state = IdentityRule::next({}, QString("A")).state;
        QCOMPARE(state.changes, 1);  // the first reading differs from none
        QVERIFY(!state.confirmedSerial);
        state = IdentityRule::next(state, QString("A")).state;
        QCOMPARE(state.confirmedSerial, std::optional<QString>("A"));
        QCOMPARE(state.changes, 0);
        for (int changes = 1; changes <= 3; ++changes) {
            state = IdentityRule::next(state, QString("B")).state;
            QCOMPARE(state.changes, changes);
            QCOMPARE(state.confirmedSerial, std::optional<QString>("A"));
        }
        const IdentityRule::Step reported = IdentityRule::next(state, QString("B"));
        QVERIFY(!reported.sameDevice);
        QCOMPARE(reported.state, (IdentityRule{QString("B"), std::nullopt, 0}));
    }

    void serialOfSnapshotValues_data()
    {
        QTest::addColumn<int>("kind");  // 0 text, 1 whole number, 2 real, 3 missing
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << 0 << "1234567";
        QTest::newRow("whole number") << 1 << "1234567";
        QTest::newRow("real") << 2 << "1234567.5";
        QTest::newRow("missing") << 3 << "";
    }
    void serialOfSnapshotValues()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        SnapshotMap params;
        if (kind == 0)
            params.insert("QuillonNimboSerialNumber", QString("1234567"));
        else if (kind == 1)
            params.insert("QuillonNimboSerialNumber", 1234567LL);
        else if (kind == 2)
            params.insert("QuillonNimboSerialNumber", 1234567.5);
        QCOMPARE(IdentityRule::serialOf(params), serialOrNone(expected));
    }

    void sessionAppliesTheRule_data() { identityCases(); }
    void sessionAppliesTheRule()
    {
        QFETCH(QStringList, serials);
        QFETCH(QString, flags);
        LiveSession session(*client);
        QVERIFY(session.sameDevice());
        QSignalSpy shown(&session, &LiveSession::measurementProvided);
        for (int i = 0; i < serials.size(); ++i) {
            MeasurementSnapshot snapshot = withSerial(serials[i]);
            if (serials[i].isEmpty())
                snapshot.ParamDict = {};
            session.takeSnapshot(snapshot);
            const bool expected = flags[i] == 'T';
            QVERIFY2(session.sameDevice() == expected, qPrintable(QString("snapshot %1").arg(i)));
            QCOMPARE(client->get_password_OK(), expected);
            QCOMPARE(shown.count(), i + 1);
            QCOMPARE(shown.last().first().value<MeasurementSnapshot>(), snapshot);
        }
    }

    // The snapshot is shown before it is judged: a receiver sees the flag of the snapshot before.
    void snapshotShownBeforeTheRule()
    {
        LiveSession session(*client);
        QList<bool> seen;
        connect(&session, &LiveSession::measurementProvided, this, [&] { seen << session.sameDevice(); });
        for (const char* serial : {"A", "B", "C", "D", "E"})
            session.takeSnapshot(withSerial(serial));
        QCOMPARE(seen, (QList<bool>{true, true, true, true, false}));
    }

    void logoutReasonTexts_data()
    {
        QTest::addColumn<bool>("tcpLink");
        QTest::addColumn<int>("chosenType");  // the panel's choice, which may differ from the link's
        QTest::addColumn<LiveSession::LogoutReason>("reason");
        QTest::addColumn<QString>("keyword");
        using Reason = LiveSession::LogoutReason;
        QTest::newRow("serial link lost") << false << 1 << Reason::LostLink << "ErrLostCOMPort";
        QTest::newRow("TCP link lost") << true << 2 << Reason::LostLink << "ErrLostTCPPort";
        QTest::newRow("TCP link lost, serial chosen since") << true << 1 << Reason::LostLink << "ErrLostTCPPort";
        QTest::newRow("serial link lost, TCP chosen since") << false << 2 << Reason::LostLink << "ErrLostCOMPort";
        QTest::newRow("stale data") << true << 2 << Reason::StaleData << "ErrStaleData";
        QTest::newRow("another device") << false << 1 << Reason::AnotherDevice << "ErrWrongNimbo";
    }
    void logoutReasonTexts()
    {
        QFETCH(bool, tcpLink);
        QFETCH(int, chosenType);
        QFETCH(LiveSession::LogoutReason, reason);
        QFETCH(QString, keyword);
        // Neither opens: only the kind of the last link counts here.
        if (tcpLink)
            client->connect_tcp("127.0.0.1", "1");
        else
            client->connect(18, "/dev/nimbo-no-such-port");
        Language::instance().current_connection_type = chosenType;
        // The stale-data text gives the run as it was; the others have no numbers to fill in.
        ClientTestAccess::set_stale_counter(*client, 21, std::chrono::milliseconds(33400));
        const LiveSession session(*client);
        QCOMPARE(session.reasonText(reason),
                 PlaceholderText::fill(Language::instance().translate(keyword), {"21", "33"}));
        QVERIFY(!Language::instance().translate(keyword).isEmpty());
        client->end_session();
        ClientTestAccess::set_stale_counter(*client, 0);
        Language::instance().current_connection_type = 2;
    }
};

QTEST_GUILESS_MAIN(TestLiveSessionRules)
#include "test_live_session_rules.moc"
