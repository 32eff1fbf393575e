#include "platform/fake/VirtualClock.h"

#include <algorithm>

class TVirtualClock::TTimer final : public TOneShotTimer
{
public:
    explicit TTimer(TVirtualClock* xClock) : xClock_(xClock) { xClock_->Timers_.push_back(this); }
    ~TTimer() override
    {
        if (xClock_)
            std::erase(xClock_->Timers_, this);
    }

    void StartP(int iIntervalMs) override
    {
        if (!xClock_)
            return;
        fActive_ = true;
        iDueMs_ = xClock_->iNowMs_ + std::max(0, iIntervalMs);
        iSeq_ = xClock_->iNextSeq_++;
    }
    void StopP() override { fActive_ = false; }
    bool fActiveF() const override { return fActive_; }

    TVirtualClock* xClock_;
    bool fActive_ = false;
    qint64 iDueMs_ = 0;
    quint64 iSeq_ = 0;
};

TVirtualClock::~TVirtualClock()
{
    for (TTimer* xTimer : Timers_)
        xTimer->xClock_ = nullptr;
}

std::unique_ptr<TOneShotTimer> TVirtualClock::xCreateTimerF()
{
    return std::make_unique<TTimer>(this);
}

TOneShotTimerFactory TVirtualClock::TimerFactoryF()
{
    return [this] { return xCreateTimerF(); };
}

void TVirtualClock::AdvanceP(qint64 iMs)
{
    const qint64 iTargetMs = iNowMs_ + std::max<qint64>(0, iMs);
    for (;;) {
        TTimer* xNext = nullptr;
        for (TTimer* xTimer : Timers_) {
            if (!xTimer->fActive_ || xTimer->iDueMs_ > iTargetMs)
                continue;
            if (!xNext || xTimer->iDueMs_ < xNext->iDueMs_ ||
                (xTimer->iDueMs_ == xNext->iDueMs_ && xTimer->iSeq_ < xNext->iSeq_))
                xNext = xTimer;
        }
        if (!xNext)
            break;
        iNowMs_ = std::max(iNowMs_, xNext->iDueMs_);
        xNext->fActive_ = false;
        // The handler may destroy the timer; do not touch it afterwards.
        if (xNext->OnTimer) {
            auto OnTimer = xNext->OnTimer;
            OnTimer();
        }
    }
    iNowMs_ = iTargetMs;
}

bool TVirtualClock::fAdvanceUntilF(const std::function<bool()>& fCond, qint64 iLimitMs, qint64 iStepMs)
{
    const qint64 iEndMs = iNowMs_ + iLimitMs;
    AdvanceP(0);
    while (!fCond() && iNowMs_ < iEndMs)
        AdvanceP(std::min(iStepMs, iEndMs - iNowMs_));
    return fCond();
}

int TVirtualClock::iActiveTimersF() const
{
    return static_cast<int>(std::count_if(Timers_.begin(), Timers_.end(), [](const TTimer* x) { return x->fActive_; }));
}
