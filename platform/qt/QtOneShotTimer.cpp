#include "platform/qt/QtOneShotTimer.h"

#include <QTimer>

TQtOneShotTimer::TQtOneShotTimer() : xTimer_(std::make_unique<QTimer>())
{
    xTimer_->setSingleShot(true);
    // The retry clock counts 100 ms ticks; a coarse timer may be 5 % off.
    xTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(xTimer_.get(), &QTimer::timeout, xTimer_.get(), [this] {
        if (OnTimer)
            OnTimer();
    });
}

TQtOneShotTimer::~TQtOneShotTimer() = default;

void TQtOneShotTimer::StartP(int iIntervalMs)
{
    xTimer_->start(iIntervalMs);
}

void TQtOneShotTimer::StopP()
{
    xTimer_->stop();
}

bool TQtOneShotTimer::fActiveF() const
{
    return xTimer_->isActive();
}

std::unique_ptr<TOneShotTimer> TQtOneShotTimer::xCreateF()
{
    return std::make_unique<TQtOneShotTimer>();
}
