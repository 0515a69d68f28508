#include "PollGrid.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

PollGrid PollGrid::alignedToMidSecond(Clock::time_point monotonicNow, WallClock::time_point wallNow,
                                      std::chrono::milliseconds period)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<nanoseconds>(wallNow.time_since_epoch());
    auto whole = duration_cast<seconds>(sinceEpoch);
    if (whole > sinceEpoch)  // before the epoch, truncation rounds up
        whole -= seconds(1);
    const nanoseconds fraction = sinceEpoch - whole;
    const nanoseconds middle = milliseconds(500);
    nanoseconds wait = middle - fraction;
    long long firstSecond = whole.count();
    if (wait <= nanoseconds(0)) {
        wait += seconds(1);
        ++firstSecond;
    }
    return PollGrid(monotonicNow + duration_cast<Clock::duration>(wait), firstSecond, period);
}

long long PollGrid::second(long long index) const
{
    // Points half a period in; a period other than one second (tests) still stamps by the point.
    const auto offset = std::chrono::duration_cast<std::chrono::milliseconds>(index * period_).count();
    return firstSecond_ + (500 + offset) / 1000;
}

QString PollGrid::secondText(long long index) const
{
    return QDateTime::fromSecsSinceEpoch(second(index), QTimeZone::utc()).toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'");
}

long long PollGrid::nextIndex(long long done, Clock::time_point now) const
{
    const long long lastPassed = now < base_ ? -1 : (now - base_) / period_;
    return std::max(done + 1, lastPassed);
}
