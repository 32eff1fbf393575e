// tessaro-type: types its argument into the window that has the keyboard focus, through the
// same keyboard unit and the same desktop way as the program. Users check with it what their layout can type; the
// tests drive the receiver window with it.

#include "Vx/keyboard/VxKeyboard.h"
#include "platform/SysUtils.h"
#include "app/DesktopChoice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QStringList>
#include <QTextStream>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A negative value ("-0.5") is text, not an option: no option of this tool starts with a
// digit or a decimal sign. Everything from the first such argument on is taken as text.
QStringList ArgumentsF()
{
    QStringList Args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < Args.size(); ++i) {
        const QString& sArg = Args.at(i);
        if (sArg == u"--"_s)
            break;
        if (sArg.size() > 1 && sArg.at(0) == u'-' &&
            (sArg.at(1).isDigit() || sArg.at(1) == u'.' || sArg.at(1) == u',')) {
            Args.insert(i, u"--"_s);
            break;
        }
    }
    return Args;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    QCoreApplication::setApplicationName(u"tessaro-type"_s);
    QTextStream xOut(stdout);
    QTextStream xErr(stderr);

    QCommandLineParser xArgs;
    xArgs.setApplicationDescription(
        u"Types TEXT into the window that has the keyboard focus, the way Tessaro types values.\n"
        u"Exit codes: 0 typed, 1 not typed (the reason is printed), 2 wrong arguments."_s);
    const QCommandLineOption xHelp = xArgs.addHelpOption();
    const QCommandLineOption xLayout(u"layout"_s, u"Print the name of the active keyboard layout."_s);
    const QCommandLineOption xEnter(u"enter"_s, u"Press Enter after TEXT."_s);
    const QCommandLineOption xExtended(
        u"extended"_s, u"TEXT may hold modifier commands: ~A/~B Alt down/up, ~C/~D Ctrl down/up, ~S/~T Shift "
                       u"down/up; characters are typed without automatic modifiers."_s);
    xArgs.addOptions({xLayout, xEnter, xExtended});
    xArgs.addPositionalArgument(u"TEXT"_s,
                                u"The text to type (one argument; quote it). Put -- before a text "
                                u"that begins with a dash."_s,
                                u"[--] TEXT"_s);

    const auto UsageErrorF = [&](const QString& sReason) {
        xErr << u"tessaro-type: "_s << sReason << u"\n\n"_s << xArgs.helpText();
        return 2;
    };
    if (!xArgs.parse(ArgumentsF()))
        return UsageErrorF(xArgs.errorText());
    if (xArgs.isSet(xHelp)) {
        xOut << xArgs.helpText();
        return 0;
    }
    const QStringList Texts = xArgs.positionalArguments();
    if (Texts.size() > 1)
        return UsageErrorF(u"give the text as one argument (quote it)"_s);
    const bool fLayout = xArgs.isSet(xLayout);
    if (Texts.isEmpty() && !fLayout)
        return UsageErrorF(u"no text given"_s);

    try {
        // The desktop way the program would take in this session.
        const TDesktopChoice xDesktop =
            xChooseDesktopWayF(xSessionInfoF(), DesktopBackendsF(), qEnvironmentVariable("TESSARO_DESKTOP"));
        TVxKeyboard::SetInjectorP(xDesktop.xWay->xInjectorF());
        // The backend goes with its way, before the application object.
        const auto Release = qScopeGuard([] { TVxKeyboard::SetInjectorP(nullptr); });
        if (fLayout) {
            const QString sName = TVxKeyboard::GetKeyboardLayoutName();
            xOut << sName << u"\n"_s;
            xOut.flush();
            if (sName == u"?"_s) {
                xErr << u"tessaro-type: the keyboard layout cannot be read\n"_s;
                return 1;
            }
        }
        QString sText = Texts.value(0);
        if (xArgs.isSet(xEnter))
            sText += u'\r';
        if (!sText.isEmpty())
            TVxKeyboard::SendString(sText, xArgs.isSet(xExtended));
    } catch (const Exception& e) {
        xErr << u"tessaro-type: "_s << e.Message() << u"\n"_s;
        return 1;
    }
    return 0;
}
