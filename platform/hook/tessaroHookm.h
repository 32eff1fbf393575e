#pragma once
// The keyboard-hook library seen from the program: the registered message "UM_TESSARO", the
// loading of the hook library (libtessaroHook.so, tessaroHook.dll) with its two exports, the installation of keyboard
// hooks and the hidden application window that the library's messages are posted to. QtCore only: the hotkey source of
// a desktop way (HookHotkeySource.h) is built on it.

#include "hook/TessaroHook.h"
#include "hook/TessaroMessage.h"
#include "platform/HotkeyMatch.h"
#include "platform/ShiftState.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

// The number of the registered message "UM_TESSARO"; 0 until HookLibInitP has run.
extern int iUmTessaro;

// The library handle and the addresses of its exports; null when the library could not be
// loaded or lacks the export.
extern void* xHookLib;
extern TKeyboardProc xKeyboardProc;
extern TTransferHookKeyF xTransferHookKeyF;

// How the loader reports a library that cannot be loaded.
using THookErrorReportP = std::function<void(const QString& sText)>;

// A line on standard error; the program shows the text in a message box instead.
void HookErrorLogP(const QString& sText);

// Registers "UM_TESSARO", loads the library sFileName (by its name alone: found through the
// program's run path on Linux, beside the program on Windows) and looks up its two exports. When the library cannot be
// loaded, ReportError gets the loader's error text and the program runs on without hotkey; a missing export is logged
// and leaves its address empty. A library loaded before is unloaded first.
void HookLibInitP(const QString& sFileName = QStringLiteral(TESSARO_HOOK_LIBRARY),
                  const THookErrorReportP& ReportError = HookErrorLogP);

// Unloads the library. Hooks still installed are removed first, and messages the library
// posted that still wait in the queue are dropped: their code lives in the library.
void HookLibDoneP();

// A keyboard hook; null when none could be installed.
struct THookKey;
using HHOOK = THookKey*;

class TDesktopWay;

// The desktop way whose key source the hooks listen to (the one the program chose at start);
// nullptr: no hook can be installed. The way must outlive every hook installed through it.
void SetHookDesktopWayP(TDesktopWay* xWay);

// Installs a keyboard hook: KeyProc gets every key press and release of the desktop, on the
// GUI thread, with the hook code TESSARO_HC_ACTION, the virtual-key code and the keystroke
// flags. nullptr when KeyProc is null, no desktop way is set or its key source cannot be started
// (logged with the way's reason, which goes to *xWhyNot when given).
HHOOK xHookKeyboardInstallF(TKeyboardProc KeyProc, QString* xWhyNot = nullptr);

// Removes a hook installed by xHookKeyboardInstallF; false for an unknown or null handle.
bool fHookKeyboardRemoveF(HHOOK xHook);

// The hidden object that stands for the program's application window: a direct child of the
// application object named "ApplicationWindow". It keeps the key state as the hook messages
// dispatched so far tell it, the answer to "is this key down" in the state the program's
// thread has seen, and hands every registered message to OnMessage.
class TApplicationWindow : public QObject
{
    Q_OBJECT

public:
    explicit TApplicationWindow(QObject* xParent = QCoreApplication::instance());

    // The application's message event: runs for every "UM_TESSARO" message posted to this
    // object, after the key state has taken it in. The message is consumed either way;
    // fHandled is the handler's verdict for callers that chain handlers.
    std::function<void(const TWindowMessageEvent& Msg, bool& fHandled)> OnMessage;

    // True when the key wVk is down as of the hook message being handled (generic codes
    // VK_SHIFT, VK_CONTROL, VK_MENU for either side; sided codes for one side).
    bool fHookKeyDownF(std::uint16_t wVk) const;

    // The modifiers of a hook message: Shift and Ctrl from the key state above, Alt from
    // bit 29 of the keystroke flags.
    TShiftState eHookShiftStateF(const TWindowMessageEvent& Msg) const;

protected:
    bool event(QEvent* xEvent) override;

private:
    THookKeyState KeyState_;
};

// The application window of the process, created at first use as a child of the application
// object; nullptr while no application object exists.
TApplicationWindow* xApplicationWindowF();
