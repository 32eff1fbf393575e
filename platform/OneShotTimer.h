#pragma once
// A timer that fires once per start, on the thread that owns it. Starting a running timer
// starts it anew; stopping an idle one does nothing. Timers come from a factory so that a test
// can hand out timers of a virtual clock.

#include <functional>
#include <memory>

class TOneShotTimer
{
public:
    TOneShotTimer() = default;
    TOneShotTimer(const TOneShotTimer&) = delete;
    TOneShotTimer& operator=(const TOneShotTimer&) = delete;
    virtual ~TOneShotTimer() = default;

    virtual void StartP(int iIntervalMs) = 0;
    virtual void StopP() = 0;
    virtual bool fActiveF() const = 0;

    // Called when the interval has run out; the timer is idle again by then, so the handler
    // may start it anew.
    std::function<void()> OnTimer;
};

using TOneShotTimerFactory = std::function<std::unique_ptr<TOneShotTimer>()>;
