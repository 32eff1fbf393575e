#pragma once
// A failed comparison of two station settings shows every option of both.

#include "app/StationSettings.h"

#include <ostream>

inline void PrintTo(const TStationSettings& x, std::ostream* os)
{
    *os << "{server " << x.sServer.toStdString() << ", port " << x.iPort << ", user " << x.sUser.toStdString()
        << ", tls " << x.Link.fTls << " ca " << x.Link.sCaFile.toStdString() << " cert "
        << x.Link.sCertFile.toStdString() << " key " << x.Link.sKeyFile.toStdString() << " v311 " << x.Link.fV311
        << ", base " << x.sBaseTopic.toStdString() << ", mac " << x.sMac.toStdString() << ", hotkeyMeas "
        << x.fHotkeyMeas << ", hotkey " << x.sHotkey.toStdString() << ", answerS " << x.iAnswerS << ", resToKey "
        << x.fResToKey << ", convert " << x.fMeasConvert << ", text " << x.fMeasText << ", keyAfter "
        << sKeyAfterNameF(x.eKeyAfter).toStdString() << ", delayMs " << x.iKeyDelayMs << ", pauseMs "
        << x.iKeyAfterPauseMs << ", keystrokeMs " << x.iKeystrokeMs << ", audit " << x.fAudit << ", token "
        << x.sRestoreToken.toStdString() << "}";
}
