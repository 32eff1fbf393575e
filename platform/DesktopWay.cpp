#include "platform/DesktopWay.h"

#include <QProcessEnvironment>

TSessionInfo xSessionInfoF()
{
    const QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
    TSessionInfo xSession;
    xSession.fWayland =
        !xEnv.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
        xEnv.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QStringLiteral("wayland"), Qt::CaseInsensitive) == 0;
    xSession.fX11 = !xEnv.value(QStringLiteral("DISPLAY")).isEmpty();
    xSession.sCurrentDesktop = xEnv.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    return xSession;
}

namespace {

// Filled while static objects are constructed, before main; read only afterwards.
std::vector<TDesktopBackend>& BackendsF()
{
    static std::vector<TDesktopBackend> Backends;
    return Backends;
}

} // namespace

const std::vector<TDesktopBackend>& DesktopBackendsF()
{
    return BackendsF();
}

TDesktopBackendRegistration::TDesktopBackendRegistration(TDesktopBackend xBackend)
{
    BackendsF().push_back(std::move(xBackend));
}
