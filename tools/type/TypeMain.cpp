// tessaro-type: types its argument into the window that has the keyboard focus, through the
// same keyboard unit as the program. Users check with it what their layout can type; the
// tests drive the receiver window with it.

#include "Vx/keyboard/VxKeyboard.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

void UsageP(QTextStream& xOut)
{
    xOut << u"usage: tessaro-type [--layout] [--enter] [--extended] [--] TEXT\n"
            u"  Types TEXT into the window that has the keyboard focus.\n"
            u"  --layout    print the name of the active keyboard layout\n"
            u"  --enter     press Enter after TEXT\n"
            u"  --extended  TEXT may hold modifier commands: ~A/~B Alt down/up, ~C/~D Ctrl down/up,\n"
            u"              ~S/~T Shift down/up; characters are typed without automatic modifiers\n"
            u"exit codes: 0 typed, 1 not typed (the reason is printed), 2 wrong arguments\n"_s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    QTextStream xOut(stdout);
    QTextStream xErr(stderr);

    bool fLayout = false, fEnter = false, fExtended = false, fHaveText = false, fOptionsEnd = false;
    QString sText;
    const QStringList Args = QCoreApplication::arguments().mid(1);
    for (const QString& sArg : Args) {
        if (!fOptionsEnd && sArg == u"--"_s) {
            fOptionsEnd = true;
        } else if (!fOptionsEnd && sArg == u"--layout"_s) {
            fLayout = true;
        } else if (!fOptionsEnd && sArg == u"--enter"_s) {
            fEnter = true;
        } else if (!fOptionsEnd && sArg == u"--extended"_s) {
            fExtended = true;
        } else if (!fOptionsEnd && (sArg == u"--help"_s || sArg == u"-h"_s)) {
            UsageP(xOut);
            return 0;
        } else if (!fOptionsEnd && sArg.startsWith(u"--"_s)) {
            xErr << u"tessaro-type: unknown option "_s << sArg << u"\n"_s;
            UsageP(xErr);
            return 2;
        } else if (fHaveText) {
            xErr << u"tessaro-type: give the text as one argument (quote it)\n"_s;
            return 2;
        } else {
            sText = sArg;
            fHaveText = true;
        }
    }
    if (!fHaveText && !fLayout) {
        UsageP(xErr);
        return 2;
    }

    try {
        if (fLayout) {
            const QString sName = TVxKeyboard::GetKeyboardLayoutName();
            xOut << sName << u"\n"_s;
            xOut.flush();
            if (sName == u"?"_s) {
                xErr << u"tessaro-type: the keyboard layout cannot be read\n"_s;
                return 1;
            }
        }
        if (fEnter)
            sText += u'\r';
        if (fHaveText || fEnter)
            TVxKeyboard::SendString(sText, fExtended);
    } catch (const Exception& e) {
        xErr << u"tessaro-type: "_s << e.Message() << u"\n"_s;
        return 1;
    }
    return 0;
}
