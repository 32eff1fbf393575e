#pragma once
// The audit file tests' helpers: a file's text, and a typed reading of the test's instrument.

#include "Vx/mqtt/ReadingOutcome.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTime>
#include <QTimeZone>

inline QString sFileF(const QString& sPath)
{
    QFile x(sPath);
    return x.open(QIODevice::ReadOnly) ? QString::fromUtf8(x.readAll()) : QString();
}

inline TReadingOutcome OutcomeF(const QString& sPayload, TReadingFate eFate = TReadingFate::Typed)
{
    TReadingOutcome x;
    x.xAt = QDateTime(QDate(2026, 12, 17), QTime(9, 41, 7, 123), QTimeZone(3600));
    x.sMac = QStringLiteral("AB:CD:EF:01:02:03");
    x.sTopic = QStringLiteral("velm/AB:CD:EF:01:02:03/digimatic/value");
    x.sPayload = sPayload;
    x.eFate = eFate;
    return x;
}
