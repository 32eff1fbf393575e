#pragma once
// The hotkey from the program's keyboard hook (tessaroHookm.h): the hook library's procedure is
// installed on the key source of the desktop way the hooks listen to (SetHookDesktopWayP), its
// "UM_TESSARO" messages reach the application window, and each is matched against the hotkey
// (HotkeyMatch.h). The program decides the hotkey itself: nothing is granted by the desktop.
// For the desktops where one program hears the keys of every window (X11).

#include "platform/HotkeyMatch.h"
#include "platform/HotkeySource.h"
#include "platform/hook/tessaroHookm.h"

class THookHotkeySource final : public THotkeySource
{
public:
    // Handles the application window's messages from now on (TApplicationWindow::OnMessage).
    THookHotkeySource();
    // Removes the hook and leaves the application window's messages.
    ~THookHotkeySource() override;
    THookHotkeySource(const THookHotkeySource&) = delete;
    THookHotkeySource& operator=(const THookHotkeySource&) = delete;

    QString sNameF() const override;
    bool fDesktopBindsF() const override { return false; }
    // The first bind installs the hook; OnNone says why when none can be installed (the library
    // is not loaded, or the way has no key source).
    void BindP(TShiftState eShiftState, TShortCut wShortcut) override;

    // The application's message event: a "UM_TESSARO" message that matches the hotkey is a press
    // (OnPressed); presses and releases are marked handled, other messages are left alone. A
    // press whose virtual-key code does not fit in 16 bits raises ERangeError.
    void AppMessageP(const TWindowMessageEvent& Msg, bool& Handled);

private:
    void InstallP();

    THotkeyMatch xMatch_;
    HHOOK xHook_ = nullptr;
    bool fStarted_ = false;
};
