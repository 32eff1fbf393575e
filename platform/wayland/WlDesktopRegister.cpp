// Registers the wlroots way with the program's desktop backends: preferred over the X11 way
// (100; it would reach only XWayland windows) and the portal way (150; it asks the user for
// approval), offered only where the compositor has virtual keyboards.

#include "platform/DesktopWay.h"
#include "platform/wayland/WlDesktopWay.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const TDesktopBackendRegistration xWlrootsBackend(TDesktopBackend{u"wlroots"_s, 200, &TWlDesktopWay::xOfferF});

} // namespace
