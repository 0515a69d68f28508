#include "FloatUtility.h"
#include "KnownRegisterWords.h"

#include <QtTest>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

class TestFloatUtility : public QObject {
    Q_OBJECT

private slots:
    void realToWords_data()
    {
        testsupport::addKnownRealWordRows();
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0x0000 << 0x7FC0
                             << std::numeric_limits<double>::quiet_NaN();
    }
    void realToWords()
    {
        QFETCH(double, value);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(double, single);
        const auto words = FloatUtility::float_to_16bits(value);
        QVERIFY(words.has_value());
        QCOMPARE(int(words->first), low);
        QCOMPARE(int(words->second), high);
        const double back = FloatUtility::bits16_to_float(uint16_t(low), uint16_t(high));
        QVERIFY(std::isnan(single) ? std::isnan(back) : back == single && std::signbit(back) == std::signbit(single));
    }

    void realOutOfRange_data() { testsupport::addBeyondSingleRangeRows(); }
    void realOutOfRange()
    {
        QFETCH(double, value);
        QVERIFY(!FloatUtility::float_to_16bits(value).has_value());
    }

    void wordsToReal_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<double>("value");
        QTest::newRow("ten") << 0x0000 << 0x4120 << 10.0;
        QTest::newRow("wrong word order gives a denormal")
            << 0x4120 << 0x0000 << double(std::bit_cast<float>(0x00004120u));
        QTest::newRow("12.7 comes back as its single") << 0x3333 << 0x414B << double(12.7f);
    }
    void wordsToReal()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(double, value);
        QCOMPARE(FloatUtility::bits16_to_float(uint16_t(first), uint16_t(second)), value);
    }

    void wrongWordOrderIsTiny()
    {
        const double value = FloatUtility::bits16_to_float(0x4120, 0x0000);
        QVERIFY(value > 2.336e-41 && value < 2.337e-41);
        QVERIFY(FloatUtility::bits16_to_float(0x3333, 0x414B) < 12.7);
    }

    void roundTripIsNearestSingle_data()
    {
        QTest::addColumn<double>("value");
        for (const double v : {0.0, 1.0, 12.7, -3.25e-7, 14.696, 1e30, 86400.0})
            QTest::newRow(qPrintable(QString::number(v))) << v;
    }
    void roundTripIsNearestSingle()
    {
        QFETCH(double, value);
        const auto words = FloatUtility::float_to_16bits(value);
        QVERIFY(words.has_value());
        QCOMPARE(FloatUtility::bits16_to_float(words->first, words->second), double(float(value)));
    }

    void integerWords_data() { testsupport::addKnownIntegerWordRows(); }
    void integerWords()
    {
        QFETCH(qlonglong, value);
        QFETCH(int, low);
        QFETCH(int, high);
        const auto words = FloatUtility::Int32To16Bits(value);
        QVERIFY(words.has_value());
        QCOMPARE(int(words->first), low);
        QCOMPARE(int(words->second), high);
        QCOMPARE(qlonglong(FloatUtility::bits16_to_ulong(uint16_t(low), uint16_t(high))), value);
    }

    void integerOutOfRange_data()
    {
        QTest::addColumn<qlonglong>("value");
        QTest::newRow("-1") << -1LL;
        QTest::newRow("2^32") << 4294967296LL;
        QTest::newRow("most negative") << std::numeric_limits<qlonglong>::min();
    }
    void integerOutOfRange()
    {
        QFETCH(qlonglong, value);
        QVERIFY(!FloatUtility::Int32To16Bits(value).has_value());
    }
};

QTEST_APPLESS_MAIN(TestFloatUtility)
#include "test_float_utility.moc"
