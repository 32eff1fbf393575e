// The X11 way joins the desktop backends: it serves wherever an X server answers, under a
// Wayland compositor through XWayland (whose windows are then the only ones it reaches).

#include "platform/x11/X11DesktopWay.h"

#include <X11/Xlib.h>

namespace {

const TDesktopBackendRegistration xX11Backend(TDesktopBackend{
    QStringLiteral("x11"), 100, [](const TSessionInfo& xSession, QString& sWhyNot) -> std::unique_ptr<TDesktopWay> {
        if (!xSession.fX11) {
            sWhyNot = QStringLiteral("kein X-Server (DISPLAY ist nicht gesetzt)");
            return nullptr;
        }
        // The typing connection opens at first use; asking the server once here makes a dead
        // DISPLAY a reason instead of a failure at the first reading.
        Display* xDisplay = XOpenDisplay(nullptr);
        if (xDisplay == nullptr) {
            sWhyNot = QStringLiteral("X-Server %1 antwortet nicht").arg(qEnvironmentVariable("DISPLAY"));
            return nullptr;
        }
        XCloseDisplay(xDisplay);
        return std::make_unique<TX11DesktopWay>(xSession);
    }});

} // namespace
