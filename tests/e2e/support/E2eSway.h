#pragma once
// The Wayland side of the end-to-end desktop, under a headless sway (the caller runs under
// tests/support/with-sway.sh): the seat's keyboard, which stands in for the user's physical one
// (tessaro-sway-keyboard), the windows as sway's tree shows them (which one has the focus, and
// whether a program is a native Wayland client or an XWayland one), the focus moved as the user
// would, and screenshots with grim.

#include <QList>
#include <QProcess>
#include <QString>

// A window in sway's tree.
struct TSwayWindow
{
    qint64 iPid = 0;
    QString sAppId; // the Wayland app_id, or the X11 class of an XWayland window
    QString sTitle;
    QString sShell; // "xdg_shell" (native Wayland) or "xwayland"
    bool fFocused = false;
};

class TE2eSway
{
public:
    TE2eSway() = default;
    ~TE2eSway();
    TE2eSway(const TE2eSway&) = delete;
    TE2eSway& operator=(const TE2eSway&) = delete;

    // True when this process runs inside with-sway.sh.
    static bool fInSwayF();

    // The seat's keyboard with sLayout (sKeyboard: the built tessaro-sway-keyboard); true once it
    // is on the seat.
    bool fStartKeyboardF(const QString& sKeyboard, const QString& sLayout = QStringLiteral("de"));
    // The user presses Shift on that keyboard: the seat's keymap is its own again (after another
    // program's virtual keyboard typed). True once the keyboard reports it.
    bool fTouchKeyboardF();

    // Every window of the tree; empty when swaymsg fails (the test is failed then).
    QList<TSwayWindow> WindowsF();
    // The window of the process iPid, or one with iPid 0.
    TSwayWindow WindowOfF(qint64 iPid);
    // The focused window, or one with iPid 0.
    TSwayWindow FocusedF();
    // Gives the window of iPid the focus, as a click into it would.
    bool fFocusF(qint64 iPid);

    // A screenshot of the whole output into sFile (PNG).
    bool fScreenshotF(const QString& sFile);

private:
    QProcess xKeyboard_;
    QString sKeyboardOutput_;
};
