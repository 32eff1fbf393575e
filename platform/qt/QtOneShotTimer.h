#pragma once
// TOneShotTimer over a single-shot QTimer.

#include "platform/OneShotTimer.h"

#include <memory>

class QTimer;

class TQtOneShotTimer final : public TOneShotTimer
{
public:
    TQtOneShotTimer();
    ~TQtOneShotTimer() override;

    void StartP(int iIntervalMs) override;
    void StopP() override;
    bool fActiveF() const override;

    // The factory the program hands to whoever needs timers.
    static std::unique_ptr<TOneShotTimer> xCreateF();

private:
    std::unique_ptr<QTimer> xTimer_;
};
