// tessaro-sway-keyboard: the keyboard of a headless sway. The headless backend has no input
// device, so a seat there has no keymap until some keyboard appears; this program stands for the
// desktop's physical keyboard: a virtual keyboard with the keymap of an XKB layout, which sway
// configures like any keyboard (`swaymsg input type:keyboard xkb_layout us` replaces its
// keymap). It lives until its standard input ends.
//
// Standard input, one command a line:
//   touch      presses and releases Left Shift: the seat's keys come from this keyboard again,
//              as when the user types on the physical keyboard (no text arrives anywhere)
// Standard output: "ready" once the keyboard exists, "touched" after each touch.

#include "platform/SysUtils.h"
#include "platform/wayland/WlConnection.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void PrintLineP(const char* s)
{
    std::fputs(s, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray sKeymapOfLayoutF(const QByteArray& sLayout)
{
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> xContext(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                        &xkb_context_unref);
    const xkb_rule_names Names{"evdev", "pc105", sLayout.constData(), "", ""};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> xKeymap(
        xkb_keymap_new_from_names(xContext.get(), &Names, XKB_KEYMAP_COMPILE_NO_FLAGS), &xkb_keymap_unref);
    if (!xKeymap)
        throw Exception(u"no keymap for the layout "_s + QString::fromLatin1(sLayout));
    char* s = xkb_keymap_get_as_string(xKeymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    QByteArray sText(s);
    free(s);
    return sText;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    QCommandLineParser xParser;
    xParser.setApplicationDescription(u"The keyboard of a headless sway, until standard input ends."_s);
    xParser.addHelpOption();
    const QCommandLineOption xLayoutOpt(u"layout"_s, u"XKB layout of the keyboard (default de)."_s, u"LAYOUT"_s,
                                        u"de"_s);
    xParser.addOption(xLayoutOpt);
    xParser.process(xApp);

    try {
        TWlConnection xConnection;
        auto* xSeat = static_cast<wl_seat*>(xConnection.xBindF(&wl_seat_interface, 1));
        auto* xManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            xConnection.xBindF(&zwp_virtual_keyboard_manager_v1_interface, 1));
        zwp_virtual_keyboard_v1* xKeyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(xManager, xSeat);

        const QByteArray sKeymap = sKeymapOfLayoutF(xParser.value(xLayoutOpt).toLatin1());
        const int iFd = memfd_create("tessaro-sway-keyboard", MFD_CLOEXEC);
        const auto iSize = static_cast<size_t>(sKeymap.size()) + 1;
        if (iFd < 0 || write(iFd, sKeymap.constData(), iSize) != static_cast<ssize_t>(iSize))
            throw Exception(u"cannot write the keymap"_s);
        zwp_virtual_keyboard_v1_keymap(xKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, iFd, static_cast<uint32_t>(iSize));
        close(iFd);
        xConnection.RoundtripP();
        PrintLineP("ready");

        xConnection.OnLost = [](const QString& sReason) {
            std::fprintf(stderr, "tessaro-sway-keyboard: %s\n", qPrintable(sReason));
            QCoreApplication::exit(1);
        };
        QSocketNotifier xInput(STDIN_FILENO, QSocketNotifier::Read);
        QByteArray sPending;
        QObject::connect(&xInput, &QSocketNotifier::activated, &xApp, [&] {
            char Buffer[256];
            const ssize_t n = read(STDIN_FILENO, Buffer, sizeof Buffer);
            if (n <= 0) {
                QCoreApplication::quit();
                return;
            }
            sPending.append(Buffer, n);
            qsizetype iEnd;
            while ((iEnd = sPending.indexOf('\n')) >= 0) {
                const QByteArray sLine = sPending.left(iEnd).trimmed();
                sPending.remove(0, iEnd + 1);
                if (sLine == "touch") {
                    constexpr uint32_t iLeftShift = 42;
                    zwp_virtual_keyboard_v1_key(xKeyboard, 0, iLeftShift, WL_KEYBOARD_KEY_STATE_PRESSED);
                    zwp_virtual_keyboard_v1_key(xKeyboard, 0, iLeftShift, WL_KEYBOARD_KEY_STATE_RELEASED);
                    xConnection.RoundtripP();
                    PrintLineP("touched");
                }
            }
        });
        const int iExit = QCoreApplication::exec();
        if (!xConnection.fLostF()) {
            zwp_virtual_keyboard_v1_destroy(xKeyboard);
            xConnection.RoundtripP();
        }
        return iExit;
    } catch (const Exception& x) {
        std::fprintf(stderr, "tessaro-sway-keyboard: %s\n", x.what());
        return 1;
    }
}
