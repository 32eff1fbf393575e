#pragma once
// Virtual time for unit tests. Timers made by the clock fire only while the test advances the
// clock, in the order of their due times (ties in the order they were started), each with the
// clock set to its due time. A 54-second retry sequence thus runs in microseconds.

#include "platform/OneShotTimer.h"

#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class TVirtualClock
{
public:
    TVirtualClock() = default;
    TVirtualClock(const TVirtualClock&) = delete;
    TVirtualClock& operator=(const TVirtualClock&) = delete;
    ~TVirtualClock();

    qint64 iNowMsF() const { return iNowMs_; }

    // A timer of this clock; it may outlive the clock (it then never fires).
    std::unique_ptr<TOneShotTimer> xCreateTimerF();
    TOneShotTimerFactory TimerFactoryF();

    // Moves time forward by iMs, firing every timer that falls due on the way, including
    // timers that the handlers start. AdvanceP(0) runs what is due now.
    void AdvanceP(qint64 iMs);
    // Advances in steps of iStepMs until fCond() holds or iLimitMs have passed; returns fCond().
    bool fAdvanceUntilF(const std::function<bool()>& fCond, qint64 iLimitMs, qint64 iStepMs = 1);
    // Number of timers that are running.
    int iActiveTimersF() const;

private:
    class TTimer;
    friend class TTimer;

    qint64 iNowMs_ = 0;
    quint64 iNextSeq_ = 0;
    std::vector<TTimer*> Timers_;
};
