// The simulator's own encoding of reals and integers in register pairs, against known words (the
// same table the tool's encoding is checked against).
#include "KnownRegisterWords.h"
#include "RegisterEncoding.h"

#include <QtTest>
#include <cmath>

using nimbo::sim::RegisterEncoding;

class TestRegisterEncoding : public QObject {
    Q_OBJECT

private slots:
    void realWords_data() { testsupport::addKnownRealWordRows(); }
    void realWords()
    {
        QFETCH(double, value);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(double, single);
        const auto words = RegisterEncoding::realWords(value);
        QVERIFY(words.has_value());
        QCOMPARE(int(words->low), low);
        QCOMPARE(int(words->high), high);
        // Decoding is compared with the single-precision value, because a double such as 0.1 is
        // rounded when it goes into 32 bits. The sign bit is checked separately since -0.0 == 0.0
        // holds.
        const double back = RegisterEncoding::real({uint16_t(low), uint16_t(high)});
        QVERIFY(back == single && std::signbit(back) == std::signbit(single));
    }

    void notANumberStaysOne()
    {
        const auto words = RegisterEncoding::realWords(std::nan(""));
        QVERIFY(words.has_value());
        // NaN compares unequal even to itself, so only isnan can confirm the round trip.
        QVERIFY(std::isnan(RegisterEncoding::real(*words)));
    }

    void beyondSingleRange_data() { testsupport::addBeyondSingleRangeRows(); }
    void beyondSingleRange()
    {
        QFETCH(double, value);
        // Such a value must be refused with an empty result; a NaN, in contrast, does get words.
        QVERIFY(!RegisterEncoding::realWords(value).has_value());
    }

    void integerWords_data() { testsupport::addKnownIntegerWordRows(); }
    void integerWords()
    {
        // A 64-bit column holds the whole unsigned 32-bit range; an int would end at 2147483647.
        QFETCH(qlonglong, value);
        QFETCH(int, low);
        QFETCH(int, high);
        const auto words = RegisterEncoding::integerWords(uint32_t(value));
        QCOMPARE(int(words.low), low);
        QCOMPARE(int(words.high), high);
        QCOMPARE(qlonglong(RegisterEncoding::integer({uint16_t(low), uint16_t(high)})), value);
    }
};

// Needs no application object, as the tests only call plain functions.
QTEST_APPLESS_MAIN(TestRegisterEncoding)
#include "test_register_encoding.moc"
