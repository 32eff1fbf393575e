#include "platform/hook/HookHotkeySource.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

THookHotkeySource::THookHotkeySource()
{
    if (TApplicationWindow* xAppWindow = xApplicationWindowF())
        xAppWindow->OnMessage = [this](const TWindowMessageEvent& Msg, bool& fHandled) { AppMessageP(Msg, fHandled); };
}

THookHotkeySource::~THookHotkeySource()
{
    if (TApplicationWindow* xAppWindow = xApplicationWindowF())
        xAppWindow->OnMessage = nullptr;
    if (xHook_ != nullptr)
        fHookKeyboardRemoveF(xHook_);
}

QString THookHotkeySource::sNameF() const
{
    return u"Tastatur-Hook"_s;
}

void THookHotkeySource::BindP(TShiftState eShiftState, TShortCut wShortcut)
{
    xMatch_.SetHotkeyP(eShiftState, wShortcut);
    if (!std::exchange(fStarted_, true))
        InstallP();
}

void THookHotkeySource::InstallP()
{
    if (xKeyboardProc == nullptr) {
        NoneP(u"die Bibliothek %1 ist nicht geladen"_s.arg(QStringLiteral(TESSARO_HOOK_LIBRARY)));
        return;
    }
    QString sWhyNot;
    xHook_ = xHookKeyboardInstallF(xKeyboardProc, &sWhyNot);
    if (xHook_ == nullptr) {
        NoneP(sWhyNot);
        return;
    }
    if (xTransferHookKeyF != nullptr)
        xTransferHookKeyF(xHook_);
}

void THookHotkeySource::AppMessageP(const TWindowMessageEvent& Msg, bool& Handled)
{
    if (iUmTessaro == 0 || Msg.Msg() != iUmTessaro)
        return;
    if (xMatch_.fHotkeyF(Msg.WParam, static_cast<std::uint32_t>(Msg.LParam)))
        PressedP();
    Handled = true;
}
