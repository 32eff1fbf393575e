// The choice of the desktop way: backends asked by preference, the first that offers a way taken,
// every other one named with its reason; XTest in a Wayland session said to reach XWayland
// windows only; TESSARO_DESKTOP limiting the choice; and where nothing offers a way, typing that
// refuses every reading with the reason instead of a missing backend, and no hotkey, also with the
// reason.

#include "app/DesktopChoice.h"
#include "platform/SysUtils.h"
#include "tests/support/FakeDesktopWay.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A backend that offers a way when fOffers, else gives sWhyNot (or throws it, when fThrows).
TDesktopBackend xBackendF(const QString& sName, int iPreference, bool fOffers, const QString& sWhyNot = {},
                          bool fThrows = false)
{
    return TDesktopBackend{sName, iPreference, [=](const TSessionInfo&, QString& sWhy) -> std::unique_ptr<TDesktopWay> {
                               if (fThrows)
                                   throw Exception(sWhyNot);
                               if (!fOffers) {
                                   sWhy = sWhyNot;
                                   return nullptr;
                               }
                               return std::make_unique<TFakeDesktopWay>(u"Weg "_s + sName);
                           }};
}

} // namespace

TEST(DesktopChoice, TakesTheFirstOfferByPreferenceAndNamesTheOthers)
{
    struct TCase
    {
        const char* sWhat;
        TSessionInfo xSession;
        std::vector<TDesktopBackend> Backends;
        QString sForced;
        QString sBackend;
        QStringList LogLines;
    };
    const TSessionInfo xX11{false, true, {}};
    const TSessionInfo xWayland{true, true, u"sway"_s};
    const std::vector<TCase> Cases{
        {"highest preference first, registration order does not matter",
         xWayland,
         {xBackendF(u"x11"_s, 100, true), xBackendF(u"wlroots"_s, 200, true)},
         {},
         u"wlroots"_s,
         {u"Tastatureingabe über Weg wlroots"_s}},
        {"declined backends are named with their reason, a thrown reason too",
         xX11,
         {xBackendF(u"x11"_s, 100, true), xBackendF(u"wlroots"_s, 200, false, u"keine Wayland-Sitzung"_s),
          xBackendF(u"portal"_s, 150, false, u"kein Portal"_s, true)},
         {},
         u"x11"_s,
         {u"Tastatureingabe über Weg x11"_s, u"Nicht genommen, wlroots: keine Wayland-Sitzung"_s,
          u"Nicht genommen, portal: kein Portal"_s}},
        {"XTest in a Wayland session reaches XWayland windows only, and says so",
         xWayland,
         {xBackendF(u"x11"_s, 100, true), xBackendF(u"wlroots"_s, 200, false, u"kein virtual-keyboard"_s)},
         {},
         u"x11"_s,
         {u"Tastatureingabe über Weg x11: Wayland-Sitzung, nur XWayland-Fenster erhalten Messwerte"_s,
          u"Nicht genommen, wlroots: kein virtual-keyboard"_s}},
        {"TESSARO_DESKTOP takes only the named backend, whatever its preference",
         xWayland,
         {xBackendF(u"x11"_s, 100, true), xBackendF(u"wlroots"_s, 200, true)},
         u"X11"_s,
         u"x11"_s,
         {u"Tastatureingabe über Weg x11: Wayland-Sitzung, nur XWayland-Fenster erhalten Messwerte"_s}},
        {"a backend without a reason is not available",
         xX11,
         {xBackendF(u"x11"_s, 100, true), xBackendF(u"wlroots"_s, 200, false)},
         {},
         u"x11"_s,
         {u"Tastatureingabe über Weg x11"_s, u"Nicht genommen, wlroots: nicht verfügbar"_s}},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        const TDesktopChoice xChoice = xChooseDesktopWayF(c.xSession, c.Backends, c.sForced);
        ASSERT_NE(xChoice.xWay, nullptr);
        EXPECT_EQ(xChoice.sBackend, c.sBackend);
        EXPECT_EQ(xChoice.LogLines, c.LogLines);
        EXPECT_EQ(xChoice.sStatus, c.LogLines.value(0));
    }
}

TEST(DesktopChoice, WithoutAnyWayEveryReadingIsRefusedWithTheReason)
{
    struct TCase
    {
        const char* sWhat;
        std::vector<TDesktopBackend> Backends;
        QString sForced;
        QString sWhy;
    };
    const std::vector<TCase> Cases{
        {"every backend declines",
         {xBackendF(u"x11"_s, 100, false, u"kein X-Server (DISPLAY ist nicht gesetzt)"_s),
          xBackendF(u"wlroots"_s, 200, false, u"keine Wayland-Sitzung"_s)},
         {},
         u"Keine Tastatureingabe möglich (wlroots: keine Wayland-Sitzung; x11: kein X-Server (DISPLAY ist nicht "
         u"gesetzt))"_s},
        {"no backend registered", {}, {}, u"Keine Tastatureingabe möglich"_s},
        {"an unknown forced backend",
         {xBackendF(u"x11"_s, 100, true)},
         u"kwin"_s,
         u"Keine Tastatureingabe möglich über TESSARO_DESKTOP=kwin (unbekannter Weg)"_s},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        const TDesktopChoice xChoice = xChooseDesktopWayF(TSessionInfo{}, c.Backends, c.sForced);
        ASSERT_NE(xChoice.xWay, nullptr);
        EXPECT_TRUE(xChoice.sBackend.isEmpty());
        EXPECT_EQ(xChoice.sStatus, c.sWhy);
        EXPECT_EQ(xChoice.LogLines, QStringList{c.sWhy});
        const std::shared_ptr<TKeyInjector> xInjector = xChoice.xWay->xInjectorF();
        ASSERT_NE(xInjector, nullptr);
        try {
            xInjector->SendEventsP({TKeyEvent{2, true, 0}});
            ADD_FAILURE() << "a reading was taken without a way to type it";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.sWhy);
        }
        EXPECT_THROW(xInjector->ReadKeyboardF(), Exception);
        QString sWhyNot;
        EXPECT_EQ(xChoice.xWay->xKeySourceF([](std::uint16_t, std::uint32_t) {}, sWhyNot), nullptr);
        EXPECT_EQ(sWhyNot, c.sWhy);
        const std::unique_ptr<THotkeySource> xHotkey = xChoice.xWay->xHotkeySourceF(u"id"_s, u"Beschreibung"_s);
        ASSERT_NE(xHotkey, nullptr);
        EXPECT_FALSE(xHotkey->fDesktopBindsF());
        QStringList Why;
        xHotkey->OnNone = [&Why](const QString& sWhy) { Why << sWhy; };
        xHotkey->BindP(TShiftState(), 0x78);
        xHotkey->BindP(TShiftState(), 0x79);
        EXPECT_EQ(Why.join(u'\n').toStdString(), c.sWhy.toStdString()) << "said once, at the first bind";
    }
}
