// The floor of the Windows end-to-end benchmark (bench_e2e_windows --floor-topic): the least any
// bridge from the broker to the keyboard must do on Windows: the MQTT codec on a socket and one
// SendInput per reading with its characters as Unicode key events and Enter, no checks, no
// layout, no event loop. Its times are what the broker, the system's (or Wine's) input path and
// the receiver take by themselves.
//
// Usage: bench_e2e_windows_floor PORT TOPIC   (runs until it is ended)

#include "bench/e2e-windows/BenchMqttLink.h"

#include <windows.h>

#include <QCoreApplication>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

INPUT KeyF(WORD wVk, WORD wScan, DWORD iFlags)
{
    INPUT x{};
    x.type = INPUT_KEYBOARD;
    x.ki.wVk = wVk;
    x.ki.wScan = wScan;
    x.ki.dwFlags = iFlags;
    return x;
}

void TypeP(const QString& sText)
{
    std::vector<INPUT> Inputs;
    for (const QChar c : sText) {
        Inputs.push_back(KeyF(0, c.unicode(), KEYEVENTF_UNICODE));
        Inputs.push_back(KeyF(0, c.unicode(), KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    const auto wEnterScan = static_cast<WORD>(MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC));
    Inputs.push_back(KeyF(VK_RETURN, wEnterScan, 0));
    Inputs.push_back(KeyF(VK_RETURN, wEnterScan, KEYEVENTF_KEYUP));
    SendInput(static_cast<UINT>(Inputs.size()), Inputs.data(), sizeof(INPUT));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    const QStringList Args = xApp.arguments();
    bool fPort = false;
    const int iPort = Args.size() == 3 ? Args[1].toInt(&fPort) : 0;
    if (!fPort || iPort < 1 || iPort > 65535 || Args[2].isEmpty()) {
        std::fprintf(stderr, "usage: bench_e2e_windows_floor PORT TOPIC\n");
        return 2;
    }
    TBenchMqttLink xLink;
    if (!xLink.fConnectF(static_cast<quint16>(iPort), u"bench_e2e_win_floor"_s, 10000) ||
        !xLink.fSubscribeF(Args[2], 10000)) {
        std::fprintf(stderr, "bench_e2e_windows_floor: %s\n", qPrintable(xLink.sErrorF()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QString sTopic;
    QString sMessage;
    while (xLink.fNextMessageF(sTopic, sMessage, -1))
        TypeP(sMessage);
    std::fprintf(stderr, "bench_e2e_windows_floor: %s\n", qPrintable(xLink.sErrorF()));
    return 1;
}
