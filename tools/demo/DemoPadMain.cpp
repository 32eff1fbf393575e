// tessaro-demo-pad: a note window for the demonstration. It asks for the keyboard focus for a
// few seconds after its start (a window manager may give a new window none), so that the
// readings Tessaro types appear in it; after that the user decides where the focus goes.

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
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
    auto* lbHint = new QLabel(u"Tessaro tippt hier jeden Messwert ein, solange dieses Fenster den Fokus hat. "
                              u"F9 fordert einen Messwert an."_s);
    lbHint->setWordWrap(true);
    auto* mmoValues = new QPlainTextEdit;
    mmoValues->setObjectName(u"mmoValues"_s);
    xLayout->addWidget(lbHint);
    xLayout->addWidget(mmoValues);
    xWindow.resize(420, 320);
    xWindow.show();

    int iTries = 0;
    QTimer tmFocus;
    QObject::connect(&tmFocus, &QTimer::timeout, &xWindow, [&] {
        if ((xWindow.isActiveWindow() && mmoValues->hasFocus()) || ++iTries > 100) {
            tmFocus.stop();
            return;
        }
        xWindow.activateWindow();
        xWindow.raise();
        mmoValues->setFocus(Qt::OtherFocusReason);
    });
    tmFocus.start(50);
    return QApplication::exec();
}
