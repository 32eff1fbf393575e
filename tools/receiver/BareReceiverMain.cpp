// tessaro-receiver-bare: the same reports as tessaro-receiver from a window of plain Xlib,
// without a toolkit: every key press is reported as soon as the X server's event is read, so
// latency measurements that end here count the keys' way to the window and no toolkit's work
// on them. It takes the focus itself (there need not be a window manager) and keeps it.
//
// Standard output, one line each, flushed at once:
//   ready                 the window has the input focus
//   text <percent-encoded> <ns>   the text of one key press (Latin-1, as XLookupString gives
//                         it: the same as UTF-8 for the ASCII of readings) and the steady clock
//                         (CLOCK_MONOTONIC) when its event was read
//   focus-lost            the window lost the focus

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

long long iSteadyNsF()
{
    timespec xNow{};
    clock_gettime(CLOCK_MONOTONIC, &xNow);
    return static_cast<long long>(xNow.tv_sec) * 1000000000LL + xNow.tv_nsec;
}

std::string sPercentEncodedF(const char* s, int iLength)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string sOut;
    for (int i = 0; i < iLength; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            sOut += static_cast<char>(c);
        } else {
            sOut += '%';
            sOut += Hex[c >> 4];
            sOut += Hex[c & 15];
        }
    }
    return sOut;
}

bool fFocusedF(Display* xDisplay, Window iWindow)
{
    Window iFocus = None;
    int iRevert = 0;
    XGetInputFocus(xDisplay, &iFocus, &iRevert);
    return iFocus == iWindow;
}

} // namespace

int main()
{
    Display* xDisplay = XOpenDisplay(nullptr);
    if (xDisplay == nullptr) {
        std::fprintf(stderr, "tessaro-receiver-bare: cannot open the X display\n");
        return 1;
    }
    const Window iWindow = XCreateSimpleWindow(xDisplay, DefaultRootWindow(xDisplay), 0, 0, 400, 60, 0, 0,
                                               WhitePixel(xDisplay, DefaultScreen(xDisplay)));
    XStoreName(xDisplay, iWindow, "tessaro-receiver-bare");
    XSelectInput(xDisplay, iWindow, KeyPressMask | FocusChangeMask | StructureNotifyMask);
    XMapRaised(xDisplay, iWindow);
    for (;;) {
        XEvent Event;
        XNextEvent(xDisplay, &Event);
        if (Event.type == MapNotify)
            break;
    }
    XSetInputFocus(xDisplay, iWindow, RevertToParent, CurrentTime);
    if (!fFocusedF(xDisplay, iWindow)) {
        std::fprintf(stderr, "tessaro-receiver-bare: the window did not get the focus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    for (;;) {
        XEvent Event;
        XNextEvent(xDisplay, &Event);
        if (Event.type == KeyPress) {
            const long long iArrivedNs = iSteadyNsF();
            char Text[32];
            KeySym iSym = NoSymbol;
            const int iLength = XLookupString(&Event.xkey, Text, sizeof(Text), &iSym, nullptr);
            if (iLength > 0) {
                std::printf("text %s %lld\n", sPercentEncodedF(Text, iLength).c_str(), iArrivedNs);
                std::fflush(stdout);
            }
        } else if (Event.type == FocusOut && Event.xfocus.mode == NotifyNormal) {
            std::printf("focus-lost\n");
            std::fflush(stdout);
        }
    }
}
