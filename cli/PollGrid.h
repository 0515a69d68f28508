#pragma once
#include <QString>
#include <chrono>

// The gateway's poll times: one point a second on the monotonic clock, the first half-way through
// a wall-clock second, as the tool polls. Point k stamps the wall-clock second it falls in, read
// from the grid rather than from the clock at the poll, so a poll that runs late still carries its
// own second and consecutive points never repeat or skip one.
class PollGrid {
public:
    using Clock = std::chrono::steady_clock;
    using WallClock = std::chrono::system_clock;

    // The grid whose first point is the next middle of a wall-clock second after the given
    // moment, read on both clocks at once.
    static PollGrid alignedToMidSecond(Clock::time_point monotonicNow, WallClock::time_point wallNow,
                                       std::chrono::milliseconds period = std::chrono::seconds(1));
    static PollGrid alignedToMidSecond() { return alignedToMidSecond(Clock::now(), WallClock::now()); }

    Clock::time_point point(long long index) const { return base_ + index * period_; }
    // The wall-clock second of point `index`, in seconds since the epoch.
    long long second(long long index) const;
    // That second in UTC, ISO 8601 with a Z: "2026-12-15T20:14:03Z".
    QString secondText(long long index) const;
    std::chrono::milliseconds period() const { return period_; }
    // The point to poll after a round at point `done` ended at `now`: the next one, or, when the
    // round overran past a later point too, the last point passed. A line with more sensors than
    // it can poll in a period so skips the seconds it missed instead of stamping ever later polls
    // with seconds long gone; a poll is never more than a period behind its point.
    long long nextIndex(long long done, Clock::time_point now) const;

private:
    PollGrid(Clock::time_point base, long long firstSecond, std::chrono::milliseconds period)
        : base_(base), firstSecond_(firstSecond), period_(period)
    { }

    Clock::time_point base_;
    long long firstSecond_;
    std::chrono::milliseconds period_;
};
