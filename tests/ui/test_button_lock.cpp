#include "ButtonStyles.h"
#include "sleep_x_msec.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class TestButtonLock : public QObject {
    Q_OBJECT

private slots:
    void styles_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("expected");
        QTest::newRow("action") << ButtonStyles::action() << "color: black; background-color: #28D791";
        QTest::newRow("grey") << ButtonStyles::grey() << "color: black; background-color: grey";
        QTest::newRow("failure") << ButtonStyles::failure() << "color: black; background-color: #C82208";
    }
    void styles()
    {
        QFETCH(QString, style);
        QFETCH(QString, expected);
        QCOMPARE(style, expected);
    }

    // All variants run side by side, so one wait of the real 3 s covers them.
    void lockVariants()
    {
        const QString ownStyle = "color: white; background-color: #2A4485";
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* hard = new QPushButton("Apply");
        auto* greyTemp = new QPushButton("StartValidation");
        auto* plain = new QPushButton("Apply calibration");
        auto* closedEarly = new QPushButton("Zero");
        for (QPushButton* button : {hard, greyTemp, plain, closedEarly}) {
            button->setStyleSheet(ownStyle);
            layout->addWidget(button);
        }
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QElapsedTimer clock;
        clock.start();
        sleep_x_msec(hard, 3000, "ApplyingChanges", "Apply", true);
        sleep_x_msec(greyTemp, 3000, "CheckListNotCompleted", {}, false, true);
        sleep_x_msec(plain, 3000, "ApplyingValues");
        sleep_x_msec(closedEarly, 3000, "ZeroingCO2Sensor");
        delete closedEarly;  // its page closed within the delay: the timer goes with it

        const std::map<QPushButton*, QString> shownWhileLocked = {
            {hard, "ApplyingChanges"}, {greyTemp, "CheckListNotCompleted"}, {plain, "ApplyingValues"}};
        for (const auto& [button, text] : shownWhileLocked) {
            QVERIFY(!button->isEnabled());
            QCOMPARE(button->text(), text);
        }
        QCOMPARE(hard->styleSheet(), ButtonStyles::grey());
        QCOMPARE(greyTemp->styleSheet(), ButtonStyles::grey());
        QCOMPARE(plain->styleSheet(), ownStyle);

        QVERIFY(QTest::qWaitFor([&] { return hard->text() == "Apply" && greyTemp->isEnabled() && plain->isEnabled(); },
                                6000));
        QVERIFY(clock.elapsed() >= 2800);  // coarse timers may fire a little early, never much

        QVERIFY(!hard->isEnabled());  // until its owner enables it again
        QCOMPARE(hard->styleSheet(), ButtonStyles::grey());

        QCOMPARE(greyTemp->text(), QString("StartValidation"));
        QCOMPARE(greyTemp->styleSheet(), ButtonStyles::action());

        QCOMPARE(plain->text(), QString("Apply calibration"));
        QCOMPARE(plain->styleSheet(), ownStyle);

        // Both released buttons take the focus; the later one keeps it.
        QWidget* focused = page.focusWidget();
        QVERIFY(focused == greyTemp || focused == plain);
    }
};

QTEST_MAIN(TestButtonLock)
#include "test_button_lock.moc"
