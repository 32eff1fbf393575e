#include "platform/DesktopWay.h"

#include "platform/SysUtils.h"

#include <QProcessEnvironment>

using namespace Qt::Literals::StringLiterals;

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

std::unique_ptr<TDesktopWay> xWaylandWayF(const TSessionInfo& xSession, QString& sWhyNot,
                                          const std::function<std::unique_ptr<TDesktopWay>()>& fMake)
{
    if (!xSession.fWayland) {
        sWhyNot = u"Keine Wayland-Sitzung"_s;
        return nullptr;
    }
    try {
        return fMake();
    } catch (const Exception& e) {
        sWhyNot = e.Message();
        return nullptr;
    }
}

QString sWaylandHotkeyHintF()
{
    return u"das Tastenkürzel kommt hier über das GlobalShortcuts-Portal oder „tessaro --request-reading“"_s;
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
