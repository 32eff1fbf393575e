#include "platform/portal/PortalDesktopWay.h"

#include "platform/SysUtils.h"
#include "platform/portal/PortalHotkeySource.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;

TPortalDesktopWay::TPortalDesktopWay(const QDBusConnection& xBus, TPortalTypingInjector::TReadKeyboard fReadKeyboard,
                                     const TOneShotTimerFactory& NewTimerF)
    : xBus_(xBus), xInjector_(std::make_shared<TPortalTypingInjector>(xBus, std::move(fReadKeyboard), NewTimerF))
{
    xInjector_->OnStateChanged = [this](TPortalTypingInjector::TState, const QString& sLine) { StateChangedP(sLine); };
    xInjector_->PortalF().OnRestoreToken = [this](const QString& sToken) {
        if (OnRestoreToken)
            OnRestoreToken(sToken);
    };
    QTimer::singleShot(0, xInjector_.get(), [x = xInjector_.get()] { x->StartP(); });
}

TPortalDesktopWay::~TPortalDesktopWay()
{
    // The injector may outlive the way (the keyboard unit holds it); it must not call back.
    xInjector_->OnStateChanged = nullptr;
    xInjector_->PortalF().OnRestoreToken = nullptr;
}

std::unique_ptr<TDesktopWay>
TPortalDesktopWay::xOfferF(const TSessionInfo& xSession, QString& sWhyNot, const QDBusConnection& xBus,
                           const std::function<TPortalTypingInjector::TReadKeyboard()>& fMakeKeyboard,
                           const TOneShotTimerFactory& NewTimerF)
{
    return xWaylandWayF(xSession, sWhyNot, [&]() -> std::unique_ptr<TDesktopWay> {
        if (!TPortalRemoteDesktop::fAvailableF(xBus, sWhyNot))
            return nullptr;
        return std::make_unique<TPortalDesktopWay>(xBus, fMakeKeyboard(), NewTimerF);
    });
}

QString TPortalDesktopWay::sNameF() const
{
    return u"RemoteDesktop-Portal"_s;
}

std::shared_ptr<TKeyInjector> TPortalDesktopWay::xInjectorF()
{
    return xInjector_;
}

std::unique_ptr<QObject> TPortalDesktopWay::xKeySourceF(TKeyProc, QString& sWhyNot)
{
    sWhyNot = u"Das Fernsteuerungs-Portal gibt die Tasten anderer Fenster nicht weiter; "_s + sWaylandHotkeyHintF();
    return nullptr;
}

std::unique_ptr<THotkeySource> TPortalDesktopWay::xHotkeySourceF(const QString& sId, const QString& sDescription)
{
    return std::make_unique<TPortalHotkeySource>(xBus_, sId, sDescription);
}

void TPortalDesktopWay::AskAgainP()
{
    xInjector_->RetryP();
}

void TPortalDesktopWay::SetRestoreTokenP(const QString& sToken)
{
    xInjector_->PortalF().SetRestoreTokenP(sToken);
}
