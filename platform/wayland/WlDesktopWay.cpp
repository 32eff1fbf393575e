#include "platform/wayland/WlDesktopWay.h"

#include "platform/SysUtils.h"
#include "platform/portal/PortalHotkeySource.h"
#include "platform/wayland/WlVirtualKeyboard.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

TWlDesktopWay::TWlDesktopWay(int iRetryFirstMs, int iRetryMaxMs)
    : xInjector_(std::make_shared<TWlVirtualKeyboardInjector>()), iRetryFirstMs_(iRetryFirstMs),
      iRetryMaxMs_(iRetryMaxMs)
{
    tmRetry_.setSingleShot(true);
    QObject::connect(&tmRetry_, &QTimer::timeout, &tmRetry_, [this] { RetryP(); });
    xInjector_->OnLost = [this](const QString& sReason) { LostP(sReason); };
}

TWlDesktopWay::~TWlDesktopWay()
{
    xInjector_->OnLost = nullptr;
}

std::unique_ptr<TDesktopWay> TWlDesktopWay::xOfferF(const TSessionInfo& xSession, QString& sWhyNot)
{
    return xWaylandWayF(xSession, sWhyNot, [] { return std::make_unique<TWlDesktopWay>(); });
}

QString TWlDesktopWay::sNameF() const
{
    return u"Wayland virtual-keyboard (wlroots)"_s;
}

std::shared_ptr<TKeyInjector> TWlDesktopWay::xInjectorF()
{
    return xInjector_;
}

std::unique_ptr<QObject> TWlDesktopWay::xKeySourceF(TKeyProc, QString& sWhyNot)
{
    sWhyNot = u"Unter Wayland sieht kein Programm die Tasten anderer Fenster; "_s + sWaylandHotkeyHintF();
    return nullptr;
}

std::unique_ptr<THotkeySource> TWlDesktopWay::xHotkeySourceF(const QString& sId, const QString& sDescription)
{
    return std::make_unique<TPortalHotkeySource>(QDBusConnection::sessionBus(), sId, sDescription);
}

void TWlDesktopWay::LostP(const QString& sReason)
{
    StateChangedP(sReason + u"; neuer Versuch in %1 s"_s.arg(iRetryFirstMs_ / 1000.0));
    tmRetry_.start(iRetryFirstMs_);
}

void TWlDesktopWay::RetryP()
{
    try {
        xInjector_->ReconnectP();
    } catch (const Exception&) {
        // A compositor that stays away is asked less and less often.
        tmRetry_.start(std::min(tmRetry_.interval() * 2, iRetryMaxMs_));
        return;
    }
    StateChangedP(u"Wayland-Verbindung wiederhergestellt: virtuelle Tastatur bereit"_s);
}
