#pragma once
// The running program's answers to a request for a reading from outside, and what the caller
// must make of each (exit code, German message), the same on every way in: the session bus on
// Linux, the local socket on Windows. Each way's test runs them all and adds its own.

#include "platform/InstanceService.h"

#include <QString>
#include <functional>
#include <vector>

struct TRequestAnswerCase
{
    const char* sName;
    std::function<void()> Answer; // the window's answer; nullptr: the window is not there yet
    int iExit;
    QString sMessageContains; // empty: no message at all
};

inline std::vector<TRequestAnswerCase> RequestAnswerCasesF()
{
    using namespace Qt::Literals::StringLiterals;
    using TReason = ERequestRefused::TReason;
    return {
        {"handed over", [] {}, iExitOk, QString()},
        {"switched off", [] { throw ERequestRefused(TReason::Off, u"Messwert anfordern ist ausgeschaltet."_s); },
         iExitRequestOff, u"Messwert anfordern ist ausgeschaltet."_s},
        {"not connected", [] { throw ERequestRefused(TReason::NotConnected, u"Keine Verbindung zum MQTT-Broker."_s); },
         iExitNotConnected, u"Keine Verbindung zum MQTT-Broker."_s},
        {"still starting", nullptr, iExitFailed, u"Tessaro startet gerade"_s},
        {"another error", [] { throw EConvertError(u"Wert unlesbar"_s); }, iExitFailed, u"Wert unlesbar"_s},
    };
}
