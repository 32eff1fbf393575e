#include "platform/windows/WinDesktopWay.h"

#include "platform/SysUtils.h"
#include "platform/windows/WinKeyboardHook.h"
#include "platform/windows/WinTyping.h"

#include <windows.h>

#include <array>

using namespace Qt::Literals::StringLiterals;

TWinDesktopWay::TWinDesktopWay() : xInjector_(std::make_shared<TWinTypingInjector>()) {}

QString TWinDesktopWay::sNameF() const
{
    return u"Windows (SendInput)"_s;
}

std::shared_ptr<TKeyInjector> TWinDesktopWay::xInjectorF()
{
    return xInjector_;
}

std::unique_ptr<QObject> TWinDesktopWay::xKeySourceF(TKeyProc KeyProc, QString& sWhyNot)
{
    try {
        return std::make_unique<TWinKeyboardHook>(std::move(KeyProc));
    } catch (const Exception& e) {
        sWhyNot = e.Message();
        return nullptr;
    }
}

std::uint64_t TWinDesktopWay::iTargetWindowF()
{
    return reinterpret_cast<std::uintptr_t>(GetForegroundWindow());
}

QString TWinDesktopWay::sTargetWindowNameF(std::uint64_t iWindow)
{
    const auto xWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(iWindow));
    if (xWindow == nullptr || IsWindow(xWindow) == FALSE)
        return {};
    std::array<wchar_t, 512> sTitle{};
    std::array<wchar_t, 256> sClass{};
    const int nTitle = GetWindowTextW(xWindow, sTitle.data(), static_cast<int>(sTitle.size()));
    const int nClass = GetClassNameW(xWindow, sClass.data(), static_cast<int>(sClass.size()));
    return QString::fromWCharArray(sTitle.data(), std::max(nTitle, 0)) + u" ("_s +
           QString::fromWCharArray(sClass.data(), std::max(nClass, 0)) + u')';
}

bool TWinDesktopWay::fOwnWindowInFrontF()
{
    const HWND xWindow = GetForegroundWindow();
    if (xWindow == nullptr)
        return false;
    DWORD iProcess = 0;
    GetWindowThreadProcessId(xWindow, &iProcess);
    return iProcess == GetCurrentProcessId();
}
