#include "platform/x11/X11DesktopWay.h"

#include "platform/SysUtils.h"
#include "platform/hook/HookHotkeySource.h"
#include "platform/portal/PortalHotkeySource.h"
#include "platform/x11/XFocusedWindow.h"
#include "platform/x11/XRawKeys.h"
#include "platform/x11/XTyping.h"

TX11DesktopWay::TX11DesktopWay(const TSessionInfo& xSession)
    : fWaylandSession_(xSession.fWayland), xInjector_(std::make_shared<TXTypingInjector>())
{
    if (!fWaylandSession_)
        xFocus_ = std::make_unique<TX11FocusedWindow>();
}

TX11DesktopWay::~TX11DesktopWay() = default;

QString TX11DesktopWay::sNameF() const
{
    return QStringLiteral("X11 (XTest)");
}

std::shared_ptr<TKeyInjector> TX11DesktopWay::xInjectorF()
{
    return xInjector_;
}

std::uint64_t TX11DesktopWay::iTargetWindowF()
{
    return xFocus_ ? xFocus_->iFocusF() : 0;
}

QString TX11DesktopWay::sTargetWindowNameF(std::uint64_t iWindow)
{
    return xFocus_ ? xFocus_->sNameF(iWindow) : QString();
}

std::unique_ptr<QObject> TX11DesktopWay::xKeySourceF(TKeyProc KeyProc, QString& sWhyNot)
{
    try {
        return std::make_unique<TXRawKeys>(std::move(KeyProc));
    } catch (const Exception& e) {
        sWhyNot = e.Message();
        return nullptr;
    }
}

std::unique_ptr<THotkeySource> TX11DesktopWay::xHotkeySourceF(const QString& sId, const QString& sDescription)
{
    if (fWaylandSession_)
        return std::make_unique<TPortalHotkeySource>(QDBusConnection::sessionBus(), sId, sDescription);
    return std::make_unique<THookHotkeySource>();
}
