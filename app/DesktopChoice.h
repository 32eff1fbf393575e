#pragma once
// The one place where the program picks its desktop way: the registered backends
// (platform/DesktopWay.h) are asked in the order of their preference, and the first that offers
// a way for this session is taken. What was taken and why every other backend was not go to the
// protocol log and the status line, so that a user on a desktop where readings cannot arrive
// learns why. TESSARO_DESKTOP=<backend name> takes that backend only (for a user whose desktop
// is recognised wrongly, and for the tests).

#include "platform/DesktopWay.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct TDesktopChoice
{
    // The way taken; never null: where no backend offers one, a way that refuses every reading
    // with the reason and has no hotkey, for the same reason.
    std::unique_ptr<TDesktopWay> xWay;
    // The backend taken ("x11", "wlroots", "portal"), empty when none.
    QString sBackend;
    // For the status line: which way typing goes (or why it cannot).
    QString sStatus;
    // For the protocol log: the way taken, and each backend not taken with its reason.
    QStringList LogLines;
};

// Asks Backends for a way for xSession; sForced non-empty limits the choice to that backend.
TDesktopChoice xChooseDesktopWayF(const TSessionInfo& xSession, const std::vector<TDesktopBackend>& Backends,
                                  const QString& sForced = QString());
