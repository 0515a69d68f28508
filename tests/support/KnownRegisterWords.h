#pragma once
// Reals and 32-bit integers with the two register words that hold them, worked out from the IEEE
// 754 single format rather than by either encoder. The tool and the simulator encode on their own
// on purpose; each is checked against these words, so they meet on known values, not on each other.
#include <QtTest>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace testsupport {

// Columns value, low, high, single: a real, its words (low word first), and the real they stand for.
inline void addKnownRealWordRows()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<double>("single");
    const double infinity = std::numeric_limits<double>::infinity();
    const double belowRounding = std::ldexp(1.0, 128) - std::ldexp(1.0, 103) - std::ldexp(1.0, 80);
    QTest::newRow("one") << 1.0 << 0x0000 << 0x3F80 << 1.0;
    QTest::newRow("12.7") << 12.7 << 0x3333 << 0x414B << double(12.7f);
    QTest::newRow("span gas 2.5") << 2.5 << 0x0000 << 0x4020 << 2.5;
    QTest::newRow("negative zero") << -0.0 << 0x0000 << 0x8000 << -0.0;
    QTest::newRow("reference 15") << 15.0 << 0x0000 << 0x4170 << 15.0;
    QTest::newRow("reference 14.696") << 14.696 << 0x22D1 << 0x416B << double(14.696f);
    QTest::newRow("0.1") << 0.1 << 0xCCCD << 0x3DCC << double(0.1f);
    QTest::newRow("-42.75") << -42.75 << 0x0000 << 0xC22B << -42.75;
    QTest::newRow("serial 1234567") << 1234567.0 << 0xB438 << 0x4996 << 1234567.0;
    QTest::newRow("smallest denormal") << double(std::numeric_limits<float>::denorm_min()) << 0x0001 << 0x0000
                                       << double(std::numeric_limits<float>::denorm_min());
    QTest::newRow("largest single") << double(FLT_MAX) << 0xFFFF << 0x7F7F << double(FLT_MAX);
    QTest::newRow("rounds down to largest single") << belowRounding << 0xFFFF << 0x7F7F << double(FLT_MAX);
    QTest::newRow("infinity") << infinity << 0x0000 << 0x7F80 << infinity;
    QTest::newRow("minus infinity") << -infinity << 0x0000 << 0xFF80 << -infinity;
}

// Column value: finite reals that would round beyond the single range, which neither encodes.
inline void addBeyondSingleRangeRows()
{
    QTest::addColumn<double>("value");
    QTest::newRow("rounds to infinity") << std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    QTest::newRow("1e39") << 1e39;
    QTest::newRow("-1e39") << -1e39;
    QTest::newRow("double max") << DBL_MAX;
}

// Columns value, low, high: 32-bit integers and their words, low word first.
inline void addKnownIntegerWordRows()
{
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("zero") << 0LL << 0 << 0;
    QTest::newRow("65535") << 65535LL << 0xFFFF << 0;
    QTest::newRow("65536") << 65536LL << 0x0000 << 0x0001;
    QTest::newRow("largest") << 4294967295LL << 0xFFFF << 0xFFFF;
    QTest::newRow("serial") << 987654321LL << 0x68B1 << 0x3ADE;
}

}  // namespace testsupport
