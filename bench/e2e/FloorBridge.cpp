// bench_e2e_floor_bridge: the least a bridge from MQTT to the keyboard has to do, as the
// yardstick of the end-to-end benchmark. A libmosquitto subscriber that types the characters
// of every message and an Enter through XTest on one Xlib connection, with the key codes
// looked up once at the start: no keyboard state read, no modifiers, no checks, no window, no
// event loop but libmosquitto's. Whatever it takes is the broker's, the X server's and the
// receiver's share, which no bridge can save.
//
// Usage: bench_e2e_floor_bridge PORT TOPIC   (prints "ready" once subscribed)
// Types digits, '.', ',' and '-' (the keys of a US layout without Shift); other characters
// end the program with an error.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mosquitto.h>
#include <string>

namespace {

struct TBridge
{
    Display* xDisplay = nullptr;
    std::array<KeyCode, 128> Codes{};
    KeyCode iReturn = 0;
    std::string sTopic;
};

void TypeP(TBridge& x, const char* s, int iLength)
{
    for (int i = 0; i < iLength; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const KeyCode iCode = c < x.Codes.size() ? x.Codes[c] : 0;
        if (iCode == 0) {
            std::fprintf(stderr, "bench_e2e_floor_bridge: no key for character %d\n", c);
            std::exit(1);
        }
        XTestFakeKeyEvent(x.xDisplay, iCode, True, CurrentTime);
        XTestFakeKeyEvent(x.xDisplay, iCode, False, CurrentTime);
    }
    XTestFakeKeyEvent(x.xDisplay, x.iReturn, True, CurrentTime);
    XTestFakeKeyEvent(x.xDisplay, x.iReturn, False, CurrentTime);
    XFlush(x.xDisplay);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_e2e_floor_bridge PORT TOPIC\n");
        return 2;
    }
    TBridge x;
    x.sTopic = argv[2];
    x.xDisplay = XOpenDisplay(nullptr);
    if (x.xDisplay == nullptr) {
        std::fprintf(stderr, "bench_e2e_floor_bridge: cannot open the X display\n");
        return 1;
    }
    // The keysym of a printable ASCII character is its code.
    for (const char c : std::string("0123456789.,-"))
        x.Codes[static_cast<unsigned char>(c)] = XKeysymToKeycode(x.xDisplay, static_cast<KeySym>(c));
    x.iReturn = XKeysymToKeycode(x.xDisplay, XK_Return);

    mosquitto_lib_init();
    mosquitto* xMosq = mosquitto_new("bench_e2e_floor", true, &x);
    mosquitto_connect_callback_set(xMosq, [](mosquitto* m, void* xData, int iRc) {
        if (iRc != 0) {
            std::fprintf(stderr, "bench_e2e_floor_bridge: connection refused (%d)\n", iRc);
            std::exit(1);
        }
        mosquitto_subscribe(m, nullptr, static_cast<TBridge*>(xData)->sTopic.c_str(), 0);
    });
    mosquitto_subscribe_callback_set(xMosq, [](mosquitto*, void*, int, int, const int*) {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    mosquitto_message_callback_set(xMosq, [](mosquitto*, void* xData, const mosquitto_message* xMsg) {
        if (!xMsg->retain)
            TypeP(*static_cast<TBridge*>(xData), static_cast<const char*>(xMsg->payload), xMsg->payloadlen);
    });
    if (mosquitto_connect(xMosq, "127.0.0.1", std::atoi(argv[1]), 60) != MOSQ_ERR_SUCCESS) {
        std::fprintf(stderr, "bench_e2e_floor_bridge: cannot connect to port %s\n", argv[1]);
        return 1;
    }
    const int iRc = mosquitto_loop_forever(xMosq, -1, 1);
    mosquitto_destroy(xMosq);
    mosquitto_lib_cleanup();
    XCloseDisplay(x.xDisplay);
    return iRc == MOSQ_ERR_SUCCESS ? 0 : 1;
}
