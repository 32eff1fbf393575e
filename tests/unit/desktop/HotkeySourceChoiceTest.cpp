// The hotkey source each desktop way hands out for its session: the keyboard hook where the way
// hears the keys of every window (X11), the desktop's GlobalShortcuts portal where it hears none
// of the Wayland windows (the X11 way on XWayland inside a Wayland session, the portal way). Told
// apart by what each says of itself and by why it has no hotkey here: no hook library is loaded
// and the session bus names no bus at all (the test's environment).

#include "platform/DesktopWay.h"
#include "platform/HotkeySource.h"
#include "platform/x11/X11DesktopWay.h"
#ifdef TESSARO_WITH_PORTAL_WAY
#include "platform/portal/PortalDesktopWay.h"
#include "platform/qt/QtOneShotTimer.h"
#endif

#include <QDBusConnection>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TCase
{
    const char* sWhat;
    std::function<std::unique_ptr<TDesktopWay>()> MakeWay;
    bool fDesktopBinds;
    QString sName;
    QString sWhyNone;
};

} // namespace

TEST(HotkeySourceChoice, EachWayHandsOutTheSourceOfItsSession)
{
    ASSERT_FALSE(QDBusConnection::sessionBus().isConnected()) << "the test's session bus must name none";
    const QString sNoHook = u"die Bibliothek libtessaroHook.so ist nicht geladen"_s;
    const QString sNoBus = u"keine Verbindung zur Sitzungs-D-Bus"_s;
    std::vector<TCase> Cases{
        {"X11",
         [] {
             return std::make_unique<TX11DesktopWay>(TSessionInfo{false, true, {}});
         },
         false, u"Tastatur-Hook"_s, sNoHook},
        {"X11 on XWayland in a Wayland session",
         [] {
             return std::make_unique<TX11DesktopWay>(TSessionInfo{true, true, u"GNOME"_s});
         },
         true, u"GlobalShortcuts-Portal"_s, sNoBus},
    };
#ifdef TESSARO_WITH_PORTAL_WAY
    Cases.push_back({"portal",
                     [] {
                         return std::make_unique<TPortalDesktopWay>(
                             QDBusConnection::sessionBus(), [] { return TKeyboardView{}; }, &TQtOneShotTimer::xCreateF);
                     },
                     true, u"GlobalShortcuts-Portal"_s, sNoBus});
#endif
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        const std::unique_ptr<TDesktopWay> xWay = c.MakeWay();
        const std::unique_ptr<THotkeySource> xSource =
            xWay->xHotkeySourceF(u"request-reading"_s, u"Tessaro: Messwert anfordern"_s);
        ASSERT_NE(xSource, nullptr);
        EXPECT_EQ(xSource->fDesktopBindsF(), c.fDesktopBinds);
        EXPECT_EQ(xSource->sNameF().toStdString(), c.sName.toStdString());
        QStringList Why;
        xSource->OnNone = [&Why](const QString& sWhy) { Why << sWhy; };
        xSource->OnGranted = [](const QString&, const QString&) { ADD_FAILURE() << "nothing can be granted here"; };
        xSource->BindP(TShiftState(ssCtrl), 0x78);
        EXPECT_EQ(Why.join(u'\n').toStdString(), c.sWhyNone.toStdString());
    }
}
