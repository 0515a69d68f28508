#include "CheckID.h"
#include "Client.h"
#include "ClientTestAccess.h"
#include "ConnectionFrame.h"
#include "Defines.h"
#include "Language.h"
#include "LiveSession.h"
#include "LiveSessionTestAccess.h"
#include "NumericalData.h"
#include "NumericalParam.h"
#include "OutputNumerical.h"
#include "PlaceholderPattern.h"
#include "TestSimulator.h"
#include "dataDownloader.h"

#include <QChartView>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QXYSeries>
#include <QtTest>
#include <memory>

// The output page showing a live session against the simulator on loopback: the client is
// connected directly and the panel is set as a login would leave it; the session's logout request
// goes to the panel as the main window routes it. The polling runs ten times a second here; how
// soon values show at the tool's own rhythm is measured in bench/.
namespace {
const LiveSessionTiming fast{{std::chrono::milliseconds(100), 20}};
}

class TestOutputLive : public QObject {
    Q_OBJECT
    std::unique_ptr<nimbo::sim::Simulator> sim;
    std::unique_ptr<Client> client;
    std::unique_ptr<ConnectionFrame> frame;
    std::unique_ptr<LiveSession> session;
    std::unique_ptr<OutputNumerical> page;

    // The page's parts as a user finds them: by what they are and their names.
    NumericalData* shownValues() const { return page->findChild<NumericalData*>(); }
    NumericalParam* shownParams() const { return page->findChild<NumericalParam*>(); }
    QString value(const QString& key)
    {
        return shownValues()->valuesLabels[Defines::outputValues.indexOf(key)]->text();
    }
    QString unit(const QString& key) { return shownValues()->unitsLabels[Defines::outputValues.indexOf(key)]->text(); }
    QString param(const QString& key)
    {
        return shownParams()->valuesLabels[Defines::outputParams.indexOf(key)]->text();
    }
    QString message() { return frame->NimboErrorMessageField->text(); }
    const QXYSeries* graphCurve() const
    {
        const auto* view = page->findChild<QChartView*>("plotView");
        return view ? qobject_cast<const QXYSeries*>(view->chart()->series().value(0)) : nullptr;
    }
    static QString text(const char* keyword) { return Language::instance().translate(keyword); }

    void login()
    {
        // A silent device costs three reply time-outs per poll.
        client->set_response_timeout(std::chrono::milliseconds(30));
        client->connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client->connected());
        frame->login_OK = true;
        frame->NimboErrorMessageField->clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Language::instance(1).loaded());
        Language::instance().current_connection_type = 2;
        client = std::make_unique<Client>();
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        frame = std::make_unique<ConnectionFrame>(*client);
    }
    void init()
    {
        // Pinned values, so the shown texts are known.
        for (const char* line : {"float 2 39.87654", "float 12 101325", "float 10 21.5", "float 56 0.6"})
            QVERIFY(sim->command(line));
        session = std::make_unique<LiveSession>(*client, fast);
        connect(session.get(), &LiveSession::logoutRequested, frame.get(),
                [this](LiveSession::LogoutReason reason) { frame->logout(session->reasonText(reason)); });
        page = std::make_unique<OutputNumerical>(*client, *session);
        session->start();
    }
    void cleanup()
    {
        // As the window does: the threads end before the widgets showing their data go.
        if (session)
            session->stop();
        page.reset();
        session.reset();
        client->end_session();
        client->set_response_timeout(std::nullopt);
        for (const char* line : {"silent off", "release all", "serial 1234567"})
            sim->command(line);
        ClientTestAccess::set_stale_counter(*client, 0);
    }

    // Must stay first: the client's snapshot buffer is empty only before the first complete poll.
    void nothingShownBeforeTheFirstCompletePoll()
    {
        QVERIFY(sim->command("silent on"));
        login();
        // Several polls that found the device silent, in which nothing may be shown.
        QTRY_VERIFY_WITH_TIMEOUT(client->stale_counter() >= 3, 30000);
        QCOMPARE(value("Hs"), QString("0"));
        QCOMPARE(param("QuillonNimboSerialNumber"), QString("0"));
        QVERIFY(sim->command("silent off"));
        QTRY_COMPARE_WITH_TIMEOUT(value("Hs"), QString("39.877"), 30000);
    }

    void liveValues()
    {
        login();
        QTRY_COMPARE_WITH_TIMEOUT(value("Hs"), QString("39.877"), 30000);
        QCOMPARE(unit("Hs"), QString("MJ/m³"));
        QCOMPARE(value("Pressure"), QString("1013.25"));  // the device's pascal shown as mbar
        QCOMPARE(unit("Pressure"), QString("mbar"));
        QCOMPARE(value("Temperature"), QString("21.5"));
        QCOMPARE(unit("Temperature"), QString("°C"));
        QCOMPARE(value("N2"), QString("N/A"));
        QCOMPARE(value("O2"), QString("N/A"));
        QCOMPARE(param("QuillonNimboSerialNumber"), QString("1234567"));
        QCOMPARE(param("FirmwareVersion"), QString("v4.0.4b12"));
        QCOMPARE(param("NimboBoardSerial"), QString("987654321"));
        QCOMPARE(param("QuillonNimboModbusAddress"), QString("18"));
        QCOMPARE(param("ViscositySensorID"), QString("4711"));
        QVERIFY(session->sameDevice());
        QVERIFY(client->get_password_OK());

        // The device switched to imperial units.
        QVERIFY(sim->command("input 20 4"));
        QVERIFY(sim->command("float 12 14.69594"));
        QTRY_COMPARE_WITH_TIMEOUT(unit("Pressure"), QString("psi"), 30000);
        QCOMPARE(value("Pressure"), QString("14.696"));
        QCOMPARE(value("Hs"), QString("39.876541"));  // the single-precision value to 6 decimals
    }

    // During a sensor boost a note beside the values says so, and the values the sensor cannot
    // measure meanwhile read "N/A" as at any other time; the note goes with the boost.
    void boostIsNotedBesideTheValues()
    {
        login();
        QTRY_COMPARE_WITH_TIMEOUT(value("Hs"), QString("39.877"), 30000);
        QLabel* note = page->findChild<QLabel*>("boostNoteLabel");
        QVERIFY(note);
        QVERIFY(!note->isVisibleTo(page.get()));
        QVERIFY(sim->command("input 46 32768"));  // status 1: the sensor boosts
        QTRY_VERIFY_WITH_TIMEOUT(note->isVisibleTo(page.get()), 30000);
        QCOMPARE(note->text(), text("InfoBoostOutput"));
        QCOMPARE(value("N2"), QString("N/A"));
        QCOMPARE(value("O2"), QString("N/A"));
        QCOMPARE(value("H2S"), QString("N/A"));
        QCOMPARE(value("Hs"), QString("39.877"));
        QVERIFY(sim->command("input 46 0"));
        QTRY_VERIFY_WITH_TIMEOUT(!note->isVisibleTo(page.get()), 30000);
    }

    // Another device behind the link: the flag drops for one snapshot, which the identity watch
    // (asking twice a second) sees, and logging pauses with it.
    void anotherDeviceTripsTheIdentityFlag()
    {
        login();
        // Looked at after the session has taken each snapshot: connected after the session's own slot.
        int snapshots = 0;
        bool flagDropped = false, logPermissionDropped = false;
        connect(
            &LiveSessionTestAccess::measurementProvider(*session), &dataProvider::data_provided, this,
            [&] {
                ++snapshots;
                flagDropped |= !session->sameDevice();
                logPermissionDropped |= !client->get_password_OK();
            },
            Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(param("QuillonNimboSerialNumber"), QString("1234567"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(snapshots >= 3, 30000);  // the number is confirmed once seen twice
        QVERIFY(!flagDropped);
        QVERIFY(sim->command("serial 7654321"));
        QTRY_VERIFY_WITH_TIMEOUT(flagDropped, 30000);
        QVERIFY(logPermissionDropped);
        QCOMPARE(param("QuillonNimboSerialNumber"), QString("7654321"));
        QTRY_VERIFY_WITH_TIMEOUT(session->sameDevice(), 30000);
    }

    void lostTcpConnectionLogsOut()
    {
        login();
        QTRY_COMPARE_WITH_TIMEOUT(value("Hs"), QString("39.877"), 30000);
        QVERIFY(sim->command("close"));
        QTRY_COMPARE_WITH_TIMEOUT(message(), text("ErrLostTCPPort"), 30000);
        QVERIFY(!client->connected());
        QVERIFY(!frame->login_OK);
    }

    // From the first second without a complete poll, the values shown are dimmed under a line that
    // says since when nothing complete came and counts the seconds; the graph gets no point. The
    // next complete poll takes the mark away.
    void silentDeviceMarksTheValuesNotUpdated()
    {
        page->resize(1366, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        login();
        QTRY_COMPARE_WITH_TIMEOUT(value("Hs"), QString("39.877"), 30000);
        QLabel* mark = page->findChild<QLabel*>("notUpdatedLabel");
        QVERIFY(mark);
        // The line has its place while away: the values do not move when it comes.
        const QPoint valuesAt = shownValues()->mapTo(page.get(), QPoint(0, 0));
        QVERIFY(!mark->isVisibleTo(page.get()));
        QVERIFY(!shownValues()->graphicsEffect());
        const QXYSeries* curve = graphCurve();
        QTRY_VERIFY_WITH_TIMEOUT(curve->count() >= 2, 30000);

        QVERIFY(sim->command("silent on"));
        QTRY_VERIFY_WITH_TIMEOUT(mark->isVisibleTo(page.get()), 30000);
        for (QWidget* block : {static_cast<QWidget*>(shownValues()), static_cast<QWidget*>(shownParams())}) {
            const auto* dimmed = qobject_cast<QGraphicsOpacityEffect*>(block->graphicsEffect());
            QVERIFY(dimmed && dimmed->isEnabled() && dimmed->opacity() < 0.5);
        }
        // "… since 10:31:05 (3 s)": the time of the values shown, and a count that goes up.
        const QRegularExpression since = testsupport::placeholderPattern(text("WarnValuesNotUpdated"));
        QRegularExpressionMatch shown = since.match(mark->text());
        QVERIFY2(shown.hasMatch(), qPrintable(mark->text()));
        QCOMPARE(shownValues()->mapTo(page.get(), QPoint(0, 0)), valuesAt);
        QVERIFY(QTime::fromString(shown.captured(1), "HH:mm:ss").isValid());
        const int points = curve->count();
        QTRY_VERIFY_WITH_TIMEOUT(since.match(mark->text()).captured(2).toInt() > shown.captured(2).toInt(), 30000);
        QCOMPARE(since.match(mark->text()).captured(1), shown.captured(1));
        QCOMPARE(curve->count(), points);
        QCOMPARE(value("Hs"), QString("39.877"));  // still readable

        QVERIFY(sim->command("silent off"));
        QTRY_VERIFY_WITH_TIMEOUT(!mark->isVisibleTo(page.get()), 30000);
        QVERIFY(!shownValues()->graphicsEffect());
        QVERIFY(!shownParams()->graphicsEffect());
        QTRY_VERIFY_WITH_TIMEOUT(curve->count() > points, 30000);
        QVERIFY(client->connected());
        QCOMPARE(message(), QString());
    }

    // A silent device times out on every read: each poll is incomplete, and the 21st in a row ends
    // the login. The labels keep the last values meanwhile; the message says how many polls over
    // how many seconds, measured rather than assumed from the period, since silent polls wait out
    // their time-outs.
    void silentDeviceLogsOutAfterTheTwentyFirstIncompletePoll()
    {
        login();
        QTRY_COMPARE_WITH_TIMEOUT(value("Hs"), QString("39.877"), 30000);
        QVERIFY(sim->command("silent on"));
        QElapsedTimer silence;
        silence.start();
        QTRY_VERIFY_WITH_TIMEOUT(!frame->login_OK, 60000);
        const qint64 upperSeconds = silence.elapsed() / 1000 + 1;
        const QRegularExpression said = testsupport::placeholderPattern(text("ErrStaleData"));
        const QRegularExpressionMatch match = said.match(message());
        QVERIFY2(match.hasMatch(), qPrintable(message()));
        // Exactly the 21st signals (the polling threads' test); here a poll may follow before the
        // logout is handled.
        const int polls = match.captured(1).toInt();
        QVERIFY2(polls >= 21 && polls <= client->stale_counter(), qPrintable(message()));
        // 21 polls of three 30 ms time-outs each on a 100 ms grid: over two seconds.
        const int seconds = match.captured(2).toInt();
        QVERIFY2(seconds >= 2 && seconds <= upperSeconds, qPrintable(message()));
        QVERIFY(!client->connected());
        QCOMPARE(value("Hs"), QString("39.877"));
        // Worded again later (a repeated request, a language switch), the logout gives the same
        // numbers, though the run it describes is longer by then.
        QTRY_VERIFY_WITH_TIMEOUT(client->stale_duration() > std::chrono::seconds(seconds + 1), 30000);
        QCOMPARE(session->reasonText(LiveSession::LogoutReason::StaleData), message());
    }

    // Closing the window destroys the session while the threads work: they are joined promptly.
    void destroyingTheSessionJoinsItsThreads()
    {
        login();
        QTRY_COMPARE_WITH_TIMEOUT(value("Hs"), QString("39.877"), 30000);
        session->stop();  // returns only once the threads have ended
        QVERIFY(!LiveSessionTestAccess::downloader(*session).isRunning());
        QVERIFY(!LiveSessionTestAccess::measurementProvider(*session).isRunning());
        QVERIFY(!LiveSessionTestAccess::inputsProvider(*session).isRunning());
        QVERIFY(!LiveSessionTestAccess::identityWatch(*session).isRunning());
        QVERIFY(client->connected());  // the threads are gone, the client is the owner's to close
        session.reset();
        QVERIFY(client->connected());
    }
};

QTEST_MAIN(TestOutputLive)
#include "test_output_live.moc"
