// Registers the portal way with the program's desktop backends: asked after the wlroots way
// (200; it needs no approval) and before the X11 way (100; inside a Wayland session it would
// reach only XWayland windows), offered where the session is Wayland and the portal frontend
// has the remote desktop. The compositor's keyboard comes from the Wayland seat, the timers are
// Qt's.

#include "platform/DesktopWay.h"
#include "platform/portal/PortalDesktopWay.h"
#include "platform/portal/PortalSeatKeyboard.h"
#include "platform/qt/QtOneShotTimer.h"

using namespace Qt::Literals::StringLiterals;

namespace {

std::unique_ptr<TDesktopWay> xOfferF(const TSessionInfo& xSession, QString& sWhyNot)
{
    return TPortalDesktopWay::xOfferF(
        xSession, sWhyNot, QDBusConnection::sessionBus(),
        [] {
            auto xKeyboard = std::make_shared<TPortalSeatKeyboard>();
            return TPortalTypingInjector::TReadKeyboard([xKeyboard] { return xKeyboard->ReadKeyboardF(); });
        },
        &TQtOneShotTimer::xCreateF);
}

const TDesktopBackendRegistration xPortalBackend(TDesktopBackend{u"portal"_s, 150, &xOfferF});

} // namespace
