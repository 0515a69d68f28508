/*
 * Checks how NumberText turns doubles into text, once at full precision and once rounded to a
 * number of decimals. Each _data slot fills a table, and the slot of the same name runs once per
 * row, fetching the columns by name. Many rows sit on the borders where the notation or the
 * rounding direction changes, so a changed expectation there means a changed format.
 */
#include "NumberText.h"

#include <QtTest>
#include <cmath>
#include <limits>

class TestNumberText : public QObject {
    Q_OBJECT
private slots:
    void shortest_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 40.0 << "40.0";
        QTest::newRow("negative one") << -1.0 << "-1.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        // The numeric comparison in shortest() does not tell -0.0 from 0.0, so the sign is checked
        // by the string alone.
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("small fixed") << 0.0001 << "0.0001";
        QTest::newRow("small exponent") << 1e-05 << "1e-05";
        QTest::newRow("negative small fixed") << -0.00123 << "-0.00123";
        QTest::newRow("negative small exponent") << -2.5e-07 << "-2.5e-07";
        QTest::newRow("big fixed") << 1234567890123456.0 << "1234567890123456.0";
        // Between 1234567890123456.0 and 1e16 the text changes from fixed to exponent form; at the
        // small end 0.0001 is still fixed and 1e-05 is not.
        QTest::newRow("big exponent") << 2.5e16 << "2.5e+16";
        QTest::newRow("1e16") << 1e16 << "1e+16";
        QTest::newRow("shortest round trip") << 0.1 << "0.1";
        // 12.7f is the float nearest to 12.7; widened to double it is a different number, which
        // takes 17 digits to name.
        QTest::newRow("single widened") << double(12.7f) << "12.699999809265137";
        QTest::newRow("huge") << 1.7976931348623157e308 << "1.7976931348623157e+308";
        QTest::newRow("denormal") << 5e-324 << "5e-324";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "inf";
        QTest::newRow("minus inf") << -std::numeric_limits<double>::infinity() << "-inf";
    }
    void shortest()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(NumberText::text(value), expected);
        if (std::isfinite(value))
            QCOMPARE(NumberText::text(value).toDouble(), value);
    }

    void rounded_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // 2.675 is stored slightly below the tie, so two decimals give 2.67; 0.125 and 0.375 are
        // exact in binary and go to the even last digit, 2 and 8.
        QTest::newRow("binary below tie") << 2.675 << 2 << "2.67";
        QTest::newRow("exact tie to even down") << 0.125 << 2 << "0.12";
        QTest::newRow("exact tie to even up") << 0.375 << 2 << "0.38";
        QTest::newRow("half to even zero") << 0.5 << 0 << "0.0";
        QTest::newRow("one and a half") << 1.5 << 0 << "2.0";
        QTest::newRow("single widened") << double(12.7f) << 3 << "12.7";
        QTest::newRow("negative") << -3.14159 << 4 << "-3.1416";
        QTest::newRow("minus one stays") << -1.0 << 2 << "-1.0";
        QTest::newRow("five places") << 123.456789 << 5 << "123.45679";
        QTest::newRow("large") << 1e20 << 3 << "1e+20";
    }
    void rounded()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(NumberText::roundedText(value, decimals), expected);
    }

    void roundedKeepsNonFinite()
    {
        QVERIFY(std::isnan(NumberText::rounded(std::nan(""), 2)));
        QCOMPARE(NumberText::rounded(std::numeric_limits<double>::infinity(), 2),
                 std::numeric_limits<double>::infinity());
    }
};

// No application object is created: the tested calls are plain functions and need no event loop.
QTEST_APPLESS_MAIN(TestNumberText)
#include "test_number_text.moc"
