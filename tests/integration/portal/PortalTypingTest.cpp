// Typing through the desktop portal's remote desktop, as on GNOME: tessaro-receiver is a native
// Wayland client of a real mutter (headless), the portal way is the one the program takes from
// its registry, and the real portal frontend routes its session to the test backend, which hands
// approved sessions to mutter's own remote desktop (tests/support/with-portal.sh). The test runs
// once per layout (de, us, fr; mutter reads it at its start). Every reading must arrive exactly,
// the first one after the session's start included; a reading the layout cannot type, and every
// reading while the session is not approved or lost, is refused whole and never typed later.
// A refusal is asked again only by the user; a lost session comes back once by itself.

#include "Vx/keyboard/VxKeyboard.h"
#include "platform/DesktopWay.h"
#include "platform/SysUtils.h"
#include "platform/portal/PortalDesktopWay.h"
#include "platform/qt/QtOneShotTimer.h"
#include "tests/support/ReceiverProcess.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;
using TState = TPortalTypingInjector::TState;

// Readable texts in failure messages (Enter shown as \r).
inline void PrintTo(const QString& s, std::ostream* os)
{
    QString sShown = s;
    sShown.replace(u'\r', u"\\r"_s);
    *os << '"' << sShown.toStdString() << '"';
}

namespace {

// Long enough for a loaded machine: every wait ends as soon as its condition holds.
constexpr int iWaitMs = 30000;

// The receiver window on mutter: a native Wayland client, whose field loses the focus when the
// session's keyboard goes and gets it back with the next one.
class TReceiver : public TestSupport::TReceiverProcess
{
public:
    TReceiver()
        : TReceiverProcess({QProcessEnvironment::systemEnvironment(), QStringLiteral("wayland"), iWaitMs, false})
    {
    }
};

// The control interface of the test backend (tests/support/portal/remote_desktop_backend.py).
class TBackend
{
public:
    static void CallP(const QString& sMethod, const QVariantList& Args = {})
    {
        QDBusMessage xCall = QDBusMessage::createMethodCall(sNameF(), u"/org/tessaro/PortalTest"_s,
                                                            u"org.tessaro.PortalTest"_s, sMethod);
        xCall.setArguments(Args);
        const QDBusMessage xReply = QDBusConnection::sessionBus().call(xCall, QDBus::Block, iWaitMs);
        ASSERT_EQ(xReply.type(), QDBusMessage::ReplyMessage) << xReply.errorMessage().toStdString();
    }

    // The backend's counts since it runs (see the backend's Stats).
    static QVariantMap StatsF()
    {
        QDBusMessage xCall = QDBusMessage::createMethodCall(sNameF(), u"/org/tessaro/PortalTest"_s,
                                                            u"org.tessaro.PortalTest"_s, u"Stats"_s);
        const QDBusMessage xReply = QDBusConnection::sessionBus().call(xCall, QDBus::Block, iWaitMs);
        if (xReply.type() != QDBusMessage::ReplyMessage || xReply.arguments().isEmpty()) {
            ADD_FAILURE() << "no statistics from the backend: " << xReply.errorMessage().toStdString();
            return {};
        }
        return qdbus_cast<QVariantMap>(xReply.arguments().constFirst());
    }

    // How many sessions the backend was asked to start since it runs.
    static uint iStartsF() { return StatsF().value(u"starts"_s).toUInt(); }

    // Every key the backend was given has been answered by mutter.
    static bool fKeysTakenF()
    {
        const QVariantMap x = StatsF();
        return x.value(u"keys"_s).toUInt() == x.value(u"keys_done"_s).toUInt();
    }

    static QString sNameF() { return qEnvironmentVariable("TESSARO_PORTAL_BACKEND_NAME"); }

    // Ends the process that owns sName on the session bus (the frontend or the backend).
    static void KillOwnerP(const QString& sName)
    {
        const QDBusReply<uint> xPid = QDBusConnection::sessionBus().interface()->servicePid(sName);
        ASSERT_TRUE(xPid.isValid()) << xPid.error().message().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(xPid.value()), SIGTERM), 0);
    }
};

struct TLayoutCase
{
    QString sLayout;
    QString sLayoutName; // as xkbcommon names the layout of mutter's keymap
    QStringList Untypable;
};

const TLayoutCase LayoutCases[] = {
    {u"de"_s, u"German"_s, {}},
    {u"us"_s, u"English (US)"_s, {u"äöü@€"_s}},
    // Digits and the full stop need Shift; umlauts only come from dead keys, which are not typed.
    {u"fr"_s, u"French"_s, {u"äöü@€"_s}},
};

const TLayoutCase& LayoutCaseF()
{
    const QString sLayout = qEnvironmentVariable("TESSARO_TEST_LAYOUT");
    for (const TLayoutCase& x : LayoutCases) {
        if (x.sLayout == sLayout)
            return x;
    }
    static const TLayoutCase xUnknown{sLayout, QString(), {}};
    ADD_FAILURE() << "no readings for the layout " << sLayout.toStdString();
    return xUnknown;
}

class PortalTypingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (TBackend::sNameF().isEmpty())
            GTEST_SKIP() << "needs tests/support/with-portal.sh";
        iStartsBefore_ = TBackend::iStartsF();
    }

    void TearDown() override
    {
        if (TBackend::sNameF().isEmpty())
            return;
        TVxKeyboard::SetInjectorP(nullptr);
        xWay_.reset();
        // The next test's backend answers as set by the environment.
        TBackend::CallP(u"SetApproval"_s, {u"yes"_s});
        TBackend::CallP(u"SetGrantedDevices"_s, {QVariant::fromValue<uint>(1)});
    }

    // Takes the program's way of the backend "portal", as the program would in this session.
    void TakeWayP()
    {
        for (const TDesktopBackend& xBackend : DesktopBackendsF()) {
            if (xBackend.sName != u"portal"_s)
                continue;
            QString sWhyNot;
            std::unique_ptr<TDesktopWay> xWay = xBackend.xCreateF(xSessionInfoF(), sWhyNot);
            ASSERT_TRUE(xWay) << sWhyNot.toStdString();
            xWay_.reset(dynamic_cast<TPortalDesktopWay*>(xWay.release()));
            ASSERT_TRUE(xWay_);
            xWay_->OnStateChanged = [this](const QString& sLine) { Lines_ << sLine; };
            TVxKeyboard::SetInjectorP(xWay_->xInjectorF());
            return;
        }
        FAIL() << "the backend \"portal\" is not registered";
    }

    TPortalTypingInjector& InjectorF() { return xWay_->InjectorF(); }

    bool fReachesF(TState eState)
    {
        return fWaitForF([&] { return InjectorF().eStateF() == eState; }, iWaitMs);
    }

    // A reading handed to the keyboard unit as the measurement frame does; the exception's text.
    static QString sRefusalOfF(const QString& sText)
    {
        try {
            TVxKeyboard::SendString(sText, false);
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }

    // No new start comes by itself, however long one waited: the backend was asked iStarts
    // times, and nothing of the injector's own is under way (no session being asked for, no timer
    // of its running), which is where every later step of its own would come from.
    void ExpectNoStartByItselfP(uint iStarts)
    {
        EXPECT_EQ(TBackend::iStartsF(), iStarts) << "asked again without the user";
        EXPECT_FALSE(InjectorF().fActsLaterF()) << "a start without the user is under way or due";
    }

    std::unique_ptr<TPortalDesktopWay> xWay_;
    QStringList Lines_;
    uint iStartsBefore_ = 0;
};

TEST_F(PortalTypingTest, ReadingsArriveExactlyFromTheFirstOn)
{
    const TLayoutCase& xCase = LayoutCaseF();
    TReceiver xReceiver;
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    TakeWayP();
    ASSERT_TRUE(fReachesF(TState::Ready)) << Lines_.join(u'\n').toStdString();
    ASSERT_EQ(Lines_.size(), 2) << Lines_.join(u'\n').toStdString();
    EXPECT_TRUE(Lines_[0].contains(u"Warte auf die Freigabe"_s)) << Lines_[0].toStdString();
    EXPECT_TRUE(Lines_[1].contains(u"Bereit zum Tippen"_s)) << Lines_[1].toStdString();
    // The planner works on mutter's keymap, which came from the layout of the session.
    EXPECT_EQ(sLayoutNameF(InjectorF().ReadKeyboardF()), xCase.sLayoutName);

    // The first reading is the first thing typed in the session: its first key must not be lost.
    const QStringList Readings{u"12.34,5"_s, u"-0.001"_s, u"+1234567890"_s, u"12,345\r"_s, u"äöü@€"_s};
    for (const QString& sReading : Readings) {
        SCOPED_TRACE(sReading.toStdString());
        if (xCase.Untypable.contains(sReading)) {
            EXPECT_THROW(TVxKeyboard::SendString(sReading, false), ERangeError);
            // Refused whole: nothing of it arrives before the marker typed next.
            TVxKeyboard::SendString(u"x"_s, false);
            EXPECT_EQ(xReceiver.sTakeF(1), u"x"_s);
            continue;
        }
        TVxKeyboard::SendString(sReading, false);
        EXPECT_EQ(xReceiver.sTakeF(sReading.size()), sReading);
    }
    EXPECT_FALSE(xReceiver.fFocusLostF());
    EXPECT_EQ(TBackend::iStartsF() - iStartsBefore_, 1u);
}

// How a start can end without a session; each is asked again only by the user.
struct TRefusalCase
{
    const char* sName;
    QString sApproval;    // the backend's answer
    uint iGrantedDevices; // what an approval grants
    QString sLinePart;    // what the state line says
};

void PrintTo(const TRefusalCase& x, std::ostream* os)
{
    *os << x.sName;
}

class PortalRefusalTest : public PortalTypingTest, public ::testing::WithParamInterface<TRefusalCase>
{
};

TEST_P(PortalRefusalTest, ReadingsAreRefusedUntilTheUserAsksAgain)
{
    TReceiver xReceiver;
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    TBackend::CallP(u"SetApproval"_s, {GetParam().sApproval});
    TBackend::CallP(u"SetGrantedDevices"_s, {QVariant::fromValue(GetParam().iGrantedDevices)});
    TakeWayP();
    ASSERT_TRUE(fReachesF(TState::Refused)) << Lines_.join(u'\n').toStdString();
    const QString sLine = InjectorF().sStateLineF();
    EXPECT_TRUE(sLine.contains(GetParam().sLinePart)) << sLine.toStdString();
    EXPECT_TRUE(sLine.contains(u"bis Sie die Verbindung erneut anfordern"_s)) << sLine.toStdString();

    const QString sRefusal = sRefusalOfF(u"1.5"_s);
    EXPECT_TRUE(sRefusal.startsWith(u"Der Messwert wurde nicht getippt"_s)) << sRefusal.toStdString();
    EXPECT_EQ(InjectorF().eStateF(), TState::Refused) << "a reading asked again";
    ExpectNoStartByItselfP(iStartsBefore_ + 1);

    // The user asks again and approves this time.
    TBackend::CallP(u"SetApproval"_s, {u"yes"_s});
    TBackend::CallP(u"SetGrantedDevices"_s, {QVariant::fromValue<uint>(1)});
    xWay_->AskAgainP();
    ASSERT_TRUE(fReachesF(TState::Ready)) << Lines_.join(u'\n').toStdString();
    TVxKeyboard::SendString(u"2.5"_s, false);
    // The refused reading was not kept to be typed now.
    EXPECT_EQ(xReceiver.sTakeF(3), u"2.5"_s);
    EXPECT_EQ(TBackend::iStartsF(), iStartsBefore_ + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PortalRefusalTest,
    ::testing::Values(
        TRefusalCase{"UserSaysNo", u"no"_s, 1,
                     u"Keine Freigabe zum Tippen. Die Fernsteuerung wurde im Dialog des Desktops abgelehnt."_s},
        TRefusalCase{
            "DialogEndsOtherwise", u"other"_s, 1,
            u"Keine Sitzung zum Tippen. Der Dialog des Desktops zur Fernsteuerung wurde ohne Freigabe beendet"_s},
        TRefusalCase{"KeyboardNotGranted", u"yes"_s, 0,
                     u"Keine Freigabe zum Tippen. Die Fernsteuerung wurde ohne die Tastatur freigegeben."_s}),
    [](const auto& xInfo) { return std::string(xInfo.param.sName); });

// How a ready session can end.
struct TLossCase
{
    const char* sName;
    std::function<void()> LoseP;
    QString sLinePart;
    bool fNewBackend; // the backend comes back as a new process and counts its starts anew
};

void PrintTo(const TLossCase& x, std::ostream* os)
{
    *os << x.sName;
}

class PortalLossTest : public PortalTypingTest, public ::testing::WithParamInterface<TLossCase>
{
};

TEST_P(PortalLossTest, ReadingsAreRefusedWhileLostAndTheSessionComesBackOnce)
{
    TReceiver xReceiver;
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    TakeWayP();
    ASSERT_TRUE(fReachesF(TState::Ready)) << Lines_.join(u'\n').toStdString();
    TVxKeyboard::SendString(u"1.5"_s, false);
    ASSERT_EQ(xReceiver.sTakeF(3), u"1.5"_s);
    // The loss comes between readings: a key cut off in the middle would stay down in mutter.
    ASSERT_TRUE(
        fWaitForF([&] { return InjectorF().PortalF().iPendingKeyCallsF() == 0 && TBackend::fKeysTakenF(); }, iWaitMs));

    // A reading that comes while the session is lost or asked for again; tried the moment the
    // way says so.
    QStringList Refusals;
    xWay_->OnStateChanged = [&](const QString& sLine) {
        Lines_ << sLine;
        if (InjectorF().eStateF() != TState::Ready)
            Refusals << sRefusalOfF(u"9"_s);
    };
    GetParam().LoseP();
    ASSERT_TRUE(fWaitForF([&] { return !Refusals.isEmpty(); }, iWaitMs)) << "the loss was not noticed";
    EXPECT_EQ(Lines_.filter(GetParam().sLinePart).size(), 1) << Lines_.join(u'\n').toStdString();
    for (const QString& s : Refusals)
        EXPECT_TRUE(s.startsWith(u"Der Messwert wurde nicht getippt"_s)) << s.toStdString();

    ASSERT_TRUE(fReachesF(TState::Ready)) << Lines_.join(u'\n').toStdString();
    EXPECT_TRUE(Lines_.last().contains(u"wieder aufgebaut"_s)) << Lines_.last().toStdString();
    EXPECT_EQ(TBackend::iStartsF(), GetParam().fNewBackend ? 1u : iStartsBefore_ + 2) << "one start by itself";
    TVxKeyboard::SendString(u"2.5"_s, false);
    // Nothing of the refused readings was kept to be typed now, and the first key of the new
    // session arrived.
    EXPECT_EQ(xReceiver.sTakeF(3), u"2.5"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PortalLossTest,
    ::testing::Values(TLossCase{"DesktopClosesTheSession", [] { TBackend::CallP(u"CloseSessions"_s); },
                                u"Der Desktop hat die Sitzung der Fernsteuerung beendet"_s, false},
                      TLossCase{"FrontendLeaves", [] { TBackend::KillOwnerP(u"org.freedesktop.portal.Desktop"_s); },
                                u"Das Desktop-Portal (org.freedesktop.portal.Desktop) hat den Sitzungsbus verlassen"_s,
                                false},
                      TLossCase{"BackendLeaves", [] { TBackend::KillOwnerP(TBackend::sNameF()); },
                                u"Das Backend des Desktop-Portals"_s, true}),
    [](const auto& xInfo) { return std::string(xInfo.param.sName); });

// A session that ends while a reading's keys are still on their way: the rest is dropped, never
// typed into the window that has the focus later, and the user learns that the reading may be
// incomplete.
TEST_F(PortalTypingTest, ReadingCutOffByALossIsReported)
{
    TReceiver xReceiver;
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    TakeWayP();
    ASSERT_TRUE(fReachesF(TState::Ready)) << Lines_.join(u'\n').toStdString();
    const QString sLong = u"1234567890"_s.repeated(3);
    TVxKeyboard::SendString(sLong, false);
    // The keys go one per answer of the portal, and no answer is taken while this call blocks.
    TBackend::CallP(u"CloseSessions"_s);
    ASSERT_TRUE(fWaitForF([&] { return Lines_.filter(u"nur zum Teil"_s).size() == 1; }, iWaitMs))
        << Lines_.join(u'\n').toStdString();
    ASSERT_TRUE(fReachesF(TState::Ready)) << Lines_.join(u'\n').toStdString();
    TVxKeyboard::SendString(u"x"_s, false);
    const QString sReceived = xReceiver.sTakeUntilF(u"x"_s);
    // A beginning of the long reading, then the marker: nothing of the rest came later.
    ASSERT_TRUE(sReceived.endsWith(u"x"_s)) << sReceived.toStdString();
    EXPECT_TRUE(sLong.startsWith(sReceived.chopped(1))) << sReceived.toStdString();
    EXPECT_LT(sReceived.size() - 1, sLong.size()) << sReceived.toStdString();
}

// The session comes back by itself only once: when that start is refused, only the user asks.
TEST_F(PortalTypingTest, RefusedComebackWaitsForTheUser)
{
    TReceiver xReceiver;
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    TakeWayP();
    ASSERT_TRUE(fReachesF(TState::Ready)) << Lines_.join(u'\n').toStdString();
    TBackend::CallP(u"SetApproval"_s, {u"no"_s});
    TBackend::CallP(u"CloseSessions"_s);
    ASSERT_TRUE(fReachesF(TState::Refused)) << Lines_.join(u'\n').toStdString();
    ExpectNoStartByItselfP(iStartsBefore_ + 2);
    EXPECT_FALSE(sRefusalOfF(u"1"_s).isEmpty());

    TBackend::CallP(u"SetApproval"_s, {u"yes"_s});
    xWay_->AskAgainP();
    ASSERT_TRUE(fReachesF(TState::Ready)) << Lines_.join(u'\n').toStdString();
    TVxKeyboard::SendString(u"3.5"_s, false);
    EXPECT_EQ(xReceiver.sTakeF(3), u"3.5"_s);
}

// The backend offers the way only in a Wayland session whose portal has the remote desktop.
TEST(PortalWayTest, OfferedOnlyWhereThePortalHasTheRemoteDesktop)
{
    if (TBackend::sNameF().isEmpty())
        GTEST_SKIP() << "needs tests/support/with-portal.sh";
    const auto itBackend = std::find_if(DesktopBackendsF().begin(), DesktopBackendsF().end(),
                                        [](const TDesktopBackend& x) { return x.sName == u"portal"_s; });
    ASSERT_NE(itBackend, DesktopBackendsF().end());
    EXPECT_EQ(itBackend->iPreference, 150);

    const auto fNoKeyboard = [] { return TPortalTypingInjector::TReadKeyboard([] { return TKeyboardView(); }); };
    const TOneShotTimerFactory NewTimerF = &TQtOneShotTimer::xCreateF;
    TSessionInfo xWayland;
    xWayland.fWayland = true;
    QString sWhyNot;
    EXPECT_FALSE(
        TPortalDesktopWay::xOfferF(TSessionInfo{}, sWhyNot, QDBusConnection::sessionBus(), fNoKeyboard, NewTimerF));
    EXPECT_EQ(sWhyNot, u"Keine Wayland-Sitzung"_s);

    // The private system bus of the test has no portal frontend.
    sWhyNot.clear();
    EXPECT_FALSE(TPortalDesktopWay::xOfferF(xWayland, sWhyNot, QDBusConnection::systemBus(), fNoKeyboard, NewTimerF));
    EXPECT_TRUE(sWhyNot.contains(u"Desktop-Portal"_s)) << sWhyNot.toStdString();

    sWhyNot.clear();
    EXPECT_FALSE(TPortalDesktopWay::xOfferF(
        xWayland, sWhyNot, QDBusConnection::sessionBus(),
        []() -> TPortalTypingInjector::TReadKeyboard { throw Exception(u"kein Compositor (Test)"_s); }, NewTimerF));
    EXPECT_EQ(sWhyNot, u"kein Compositor (Test)"_s);

    std::unique_ptr<TDesktopWay> xWay =
        TPortalDesktopWay::xOfferF(xWayland, sWhyNot, QDBusConnection::sessionBus(), fNoKeyboard, NewTimerF);
    ASSERT_TRUE(xWay) << sWhyNot.toStdString();
    EXPECT_EQ(xWay->sNameF(), u"RemoteDesktop-Portal"_s);
    QString sNoKeys;
    EXPECT_FALSE(xWay->xKeySourceF([](std::uint16_t, std::uint32_t) {}, sNoKeys));
    EXPECT_TRUE(sNoKeys.contains(u"GlobalShortcuts"_s)) << sNoKeys.toStdString();
    // Debian 12's frontend (1.16) has interface version 1: no restore token to keep.
    auto* xPortalWay = dynamic_cast<TPortalDesktopWay*>(xWay.get());
    ASSERT_TRUE(xPortalWay);
    ASSERT_TRUE(fWaitForF([&] { return xPortalWay->InjectorF().PortalF().iVersionF() != 0; }, iWaitMs));
    EXPECT_EQ(xPortalWay->InjectorF().PortalF().iVersionF(), 1u);
}

} // namespace
