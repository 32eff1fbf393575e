// tessaro-demo-pad: a note window for the demonstration. It holds on to the keyboard focus for
// a few seconds after its start, so that the readings Tessaro types appear in it: a window
// manager may give a new window none, and Tessaro's own window, where no tray takes it, may
// appear after this one and take the focus. After that the user decides where the focus goes.
//
// On sway a window cannot take the focus by itself (an activation request only marks it
// urgent): there the window asks sway over its IPC (swaymsg), as the user's key bindings do.

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QApplication xApp(argc, argv);
    QApplication::setApplicationName(u"tessaro-demo-pad"_s);

    QWidget xWindow;
    xWindow.setWindowTitle(u"Tessaro-Demo"_s);
    auto* xLayout = new QVBoxLayout(&xWindow);
    // A native Wayland window's keys reach no other program: F9 here asks for a reading only
    // where the desktop passes the hotkey on to Tessaro.
    const QString sHotkeyHint =
        QGuiApplication::platformName() == u"wayland"_s
            ? u"F9 fordert einen Messwert an, wenn der Desktop Tessaro das Tastenkürzel meldet."_s
            : u"F9 fordert einen Messwert an."_s;
    auto* lbHint =
        new QLabel(u"Tessaro tippt hier jeden Messwert ein, solange dieses Fenster den Fokus hat. "_s + sHotkeyHint);
    lbHint->setWordWrap(true);
    auto* mmoValues = new QPlainTextEdit;
    mmoValues->setObjectName(u"mmoValues"_s);
    xLayout->addWidget(lbHint);
    xLayout->addWidget(mmoValues);
    xWindow.resize(420, 320);
    xWindow.show();

    const bool fSway = !qEnvironmentVariableIsEmpty("SWAYSOCK");
    QProcess xSwaymsg;
    int iTicks = 0;
    QTimer tmFocus;
    QObject::connect(&tmFocus, &QTimer::timeout, &xWindow, [&] {
        if (++iTicks > 100) {
            tmFocus.stop();
            return;
        }
        if (xWindow.isActiveWindow() && mmoValues->hasFocus())
            return;
        xWindow.activateWindow();
        xWindow.raise();
        mmoValues->setFocus(Qt::OtherFocusReason);
        // One request at a time; a missing swaymsg only leaves the focus where it is.
        if (fSway && xSwaymsg.state() == QProcess::NotRunning)
            xSwaymsg.start(u"swaymsg"_s, {u"[pid=%1] focus"_s.arg(QCoreApplication::applicationPid())});
    });
    tmFocus.start(50);
    return QApplication::exec();
}
