#include "platform/portal/PortalHotkeySource.h"

#include "platform/portal/GlobalShortcuts.h"

using namespace Qt::Literals::StringLiterals;

TPortalHotkeySource::TPortalHotkeySource(const QDBusConnection& xBus, const QString& sShortcutId,
                                         const QString& sDescription)
    : xShortcuts_(std::make_unique<TGlobalShortcuts>(xBus, sShortcutId, sDescription))
{
    xShortcuts_->OnActivated = [this] { PressedP(); };
    xShortcuts_->OnGranted = [this](const QString& sGranted) { GrantedP(sGranted, sTrigger_); };
    xShortcuts_->OnFailed = [this](const QString& sWhy, bool) { NoneP(sWhy); };
}

TPortalHotkeySource::~TPortalHotkeySource() = default;

QString TPortalHotkeySource::sNameF() const
{
    return u"GlobalShortcuts-Portal"_s;
}

void TPortalHotkeySource::BindP(TShiftState eShiftState, TShortCut wShortcut)
{
    if (wShortcut & scShift)
        eShiftState |= ssShift;
    if (wShortcut & scCtrl)
        eShiftState |= ssCtrl;
    if (wShortcut & scAlt)
        eShiftState |= ssAlt;
    const QString sTrigger = sXdgTriggerF(eShiftState, static_cast<std::uint16_t>(wShortcut & 0xFF));
    if (fBound_ && sTrigger == sTrigger_)
        return;
    fBound_ = true;
    sTrigger_ = sTrigger;
    xShortcuts_->BindP(sTrigger);
}
