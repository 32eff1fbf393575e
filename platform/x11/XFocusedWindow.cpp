#include "platform/x11/XFocusedWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The focused window may vanish between the questions: its errors are expected here and must
// not reach Xlib's default handler, which ends the process.
int fIgnoreXErrorF(Display*, XErrorEvent*)
{
    return 0;
}

class TErrorGuard
{
public:
    explicit TErrorGuard(Display* x) : xDisplay_(x), xOld_(XSetErrorHandler(fIgnoreXErrorF)) {}
    ~TErrorGuard()
    {
        XSync(xDisplay_, False);
        XSetErrorHandler(xOld_);
    }
    TErrorGuard(const TErrorGuard&) = delete;
    TErrorGuard& operator=(const TErrorGuard&) = delete;

private:
    Display* xDisplay_;
    XErrorHandler xOld_;
};

QString sUtf8PropertyF(Display* xDisplay, Window w, Atom aName, Atom aType)
{
    Atom aActual = None;
    int iFormat = 0;
    unsigned long iItems = 0;
    unsigned long iAfter = 0;
    unsigned char* pData = nullptr;
    if (XGetWindowProperty(xDisplay, w, aName, 0, 1024, False, aType, &aActual, &iFormat, &iItems, &iAfter, &pData) !=
            Success ||
        pData == nullptr)
        return QString();
    const QString s =
        iFormat == 8 ? QString::fromUtf8(reinterpret_cast<const char*>(pData), qsizetype(iItems)) : QString();
    XFree(pData);
    return s;
}

} // namespace

TX11FocusedWindow::TX11FocusedWindow() : xDisplay_(XOpenDisplay(nullptr)) {}

TX11FocusedWindow::~TX11FocusedWindow()
{
    if (xDisplay_ != nullptr)
        XCloseDisplay(xDisplay_);
}

std::uint64_t TX11FocusedWindow::iFocusF() const
{
    if (xDisplay_ == nullptr)
        return 0;
    Window w = None;
    int iRevert = 0;
    XGetInputFocus(xDisplay_, &w, &iRevert);
    return w == PointerRoot ? 0 : w;
}

QString TX11FocusedWindow::sNameF(std::uint64_t iWindow) const
{
    if (xDisplay_ == nullptr || iWindow == 0)
        return QString();
    const TErrorGuard xGuard(xDisplay_);
    auto w = static_cast<Window>(iWindow);
    const Atom aNetName = XInternAtom(xDisplay_, "_NET_WM_NAME", False);
    const Atom aUtf8 = XInternAtom(xDisplay_, "UTF8_STRING", False);
    // Up from the focus to the first window with a class: the application's top-level window.
    for (int iDepth = 0; iDepth < 16 && w != None && w != PointerRoot; ++iDepth) {
        XClassHint xHint{};
        if (XGetClassHint(xDisplay_, w, &xHint) != 0) {
            const QString sClass = QString::fromLocal8Bit(xHint.res_class != nullptr ? xHint.res_class : "");
            XFree(xHint.res_name);
            XFree(xHint.res_class);
            QString sTitle = sUtf8PropertyF(xDisplay_, w, aNetName, aUtf8);
            if (sTitle.isEmpty())
                sTitle = sUtf8PropertyF(xDisplay_, w, XA_WM_NAME, XA_STRING);
            return sTitle + u" ("_s + sClass + u')';
        }
        Window xRoot = None;
        Window xParent = None;
        Window* pChildren = nullptr;
        unsigned int iChildren = 0;
        if (XQueryTree(xDisplay_, w, &xRoot, &xParent, &pChildren, &iChildren) == 0)
            break;
        if (pChildren != nullptr)
            XFree(pChildren);
        if (xParent == xRoot)
            break;
        w = xParent;
    }
    return QString();
}
