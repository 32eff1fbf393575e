// The main window offscreen with the real xdg-desktop-portal frontend and the test backend of
// the GlobalShortcuts portal on a private session bus, served the X11 way as the program serves
// it the way it chose: in a Wayland session (Tessaro on XWayland) the way's hotkey source is the
// portal, the desktop binds the hotkey of the options (bound again when it changes, never while
// it is half pressed), the granted trigger stands beside the hotkey field and in the protocol
// log, a press requests a reading while the option is ticked; without the portal the status line
// and the log say to bind `tessaro --request-reading`; in an X11 session the hotkey comes from
// the keyboard hook and no portal is asked. A request from outside follows the option, the
// connection and the MAC. The MQTT client talks through a scripted transport in virtual time.

#include "Vx/keyboard/VxKeyboard.h"
#include "Vx/keyboard/VxKeyboardHotkey.h"
#include "Vx/mqtt/VxMqttGui.h"
#include "app/MainTessaro.h"
#include "app/OptionsPage.h"
#include "app/SessionCommand.h"
#include "platform/fake/FakeTransport.h"
#include "platform/fake/RecordingKeyInjector.h"
#include "platform/fake/VirtualClock.h"
#include "platform/hook/tessaroHookm.h"
#include "platform/x11/X11DesktopWay.h"
#include "tests/integration/request/PrivateSessionBus.h"
#include "tests/support/BrokerView.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetLayoutCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

// GCC's null-dereference analysis reports QPointer internals inlined into the test bodies.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif

namespace {

const QString sRequestPub = u"PUB velm/AB:CD:EF:01:02:03/digimatic/request/set=0 q1"_s;
const QString sShortcutId = u"request-reading"_s;
const TSessionInfo xWaylandSession{true, true, u"GNOME"_s};
const TSessionInfo xX11Session{false, true, {}};

// The preferred triggers of the backend's BindShortcuts calls, oldest first.
QStringList BoundTriggersF(TPrivateSessionBus& xBus)
{
    QStringList Triggers;
    for (const QString& sLine : xBus.sBackendCallsF().split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject x = QJsonDocument::fromJson(sLine.toUtf8()).object();
        if (x.value(u"method"_s).toString() == u"BindShortcuts"_s)
            Triggers << x.value(u"shortcuts"_s)
                            .toArray()
                            .at(0)
                            .toArray()
                            .at(1)
                            .toObject()
                            .value(u"preferred_trigger"_s)
                            .toString(u"<none>"_s);
    }
    return Triggers;
}

class RequestWindow : public ::testing::Test
{
protected:
    // One bus for the whole run: the program's session bus connection is made once per process.
    static void SetUpTestSuite()
    {
        HookLibInitP(u"/nonexistent/libtessaroHook.so"_s, [](const QString&) {});
        xBus = new TPrivateSessionBus();
        ASSERT_TRUE(xBus->fStartF());
        qputenv("DBUS_SESSION_BUS_ADDRESS", xBus->sAddressF().toUtf8());
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("DISPLAY");
    }
    static void TearDownTestSuite()
    {
        delete xBus;
        xBus = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(xConfigHome.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(xConfigHome.path()));
        xSession = xWaylandSession;
        TfrVxMqttGuiBase::SetClientFactoryP([this](QObject* xOwner) {
            auto xLink = std::make_unique<TFakeTransport>(xClock);
            Link = xLink.get();
            return new TMQTTClient(xOwner, std::move(xLink), xClock.TimerFactoryF());
        });
        TVxKeyboard::SetInjectorP(std::make_shared<TRecordingKeyInjector>(xOfflineKeyboardViewF("de")));
    }

    void TearDown() override
    {
        if (fm) {
            fm->LeaveDesktopWayP();
            fm->DestroyP();
        }
        fm = nullptr;
        xWay.reset();
        xBus->StopPortalP();
        TfrVxMqttGuiBase::SetLinkSettingsSourceP({});
        TfrVxMqttGuiBase::SetCredentialsSourceP({});
        TfrVxMqttGuiBase::SetClientFactoryP({});
        TVxKeyboard::SetInjectorP(nullptr);
    }

    void CreateP(const QString& sMain)
    {
        const QString sDir = xConfigHome.path() + u"/Velmora/tessaro/"_s;
        QDir().mkpath(sDir);
        QFile xFile(sDir + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u".ini"_s);
        ASSERT_TRUE(xFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        xFile.write((u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\nedMqttPort=1884\n"_s + sMain).toUtf8());
        xFile.close();
        fm = TfmVxMainTnaFly::xCreateF<TfmMain>();
        // the login and the link's settings as the program hands them in (app/main.cpp)
        TfrVxMqttGuiBase::SetCredentialsSourceP(fm->xCredentialsSourceF());
        TfrVxMqttGuiBase::SetLinkSettingsSourceP(fm->xLinkSettingsSourceF());
        xWay = std::make_unique<TX11DesktopWay>(xSession);
        fm->ServeDesktopWayP(*xWay);
        fm->show();
        QApplication::processEvents();
    }

    void GoOnlineP()
    {
        xClock.AdvanceP(100);
        ASSERT_EQ(Link->eStateF(), TFakeTransport::TState::Connecting);
        Link->AcceptP();
        Link->FeedP(QByteArray::fromHex("20020000"));
        ASSERT_TRUE(fm->frMqtt->xMqtt->Online());
        Broker.TakeF(*Link);
    }

    QString sLogF() const { return fm->frMqtt->mmo->toPlainText(); }
    // A screenshot of the options page scrolled to what the desktop says under the hotkey field,
    // judged as the options page is: laid out by Qt, every control whole and inside the scroll
    // area's visible width.
    void SaveOptionsShotP(const QString& sName)
    {
        fm->pc->setCurrentWidget(fm->tshOptions);
        auto* sbxOptions = fm->findChild<QScrollArea*>(u"sbxOptions"_s);
        ASSERT_NE(sbxOptions, nullptr);
        QApplication::processEvents();
        sbxOptions->ensureWidgetVisible(fm->lbHotkeyGranted);
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral(TESSARO_SHOT_DIR));
        EXPECT_TRUE(fm->grab().save(QStringLiteral(TESSARO_SHOT_DIR) + u'/' + sName));
        TestSupport::ExpectWidgetsWholeP(fm->pnlOptions, 21, TestSupport::TControlHeight::LayoutHints,
                                         sbxOptions->viewport());
    }
    int iRequestsF() { return int(Broker.TakeF(*Link).count(sRequestPub)); }

    static TPrivateSessionBus* xBus;
    TSessionInfo xSession; // the session the way is made for
    std::unique_ptr<TDesktopWay> xWay;
    QTemporaryDir xConfigHome;
    TVirtualClock xClock;
    TFakeTransport* Link = nullptr;
    TBrokerView Broker{TBrokerView::TForm::Brief};
    TfmMain* fm = nullptr;
};

TPrivateSessionBus* RequestWindow::xBus = nullptr;

TEST_F(RequestWindow, TheDesktopBindsTheHotkeyAndItsGrantedTriggerIsShown)
{
    ASSERT_TRUE(xBus->fStartPortalF({u"--grant"_s, u"Strg+Umschalt+F9"_s}));
    CreateP(u"edToken2nd=AB:CD:EF:01:02:03\nedHotkey=CTRL SHIFT F9\ncbxHotkeyMeas=1\n"_s);
    ASSERT_TRUE(fWaitForF([&] { return fm->lbHotkeyGranted->text().contains(u"Strg+Umschalt+F9"_s); }, 20000))
        << fm->lbHotkeyGranted->text().toStdString() << "\n"
        << sLogF().toStdString() << "\n"
        << xBus->sPortalOutputF().toStdString();
    EXPECT_TRUE(fm->lbHotkeyGranted->isVisible());
    EXPECT_EQ(BoundTriggersF(*xBus), QStringList{u"CTRL+SHIFT+F9"_s});
    EXPECT_TRUE(sLogF().contains(u"Tastaturkürzel der Arbeitsumgebung für „Messwert anfordern“: Strg+Umschalt+F9 "
                                 u"(vorgeschlagen: CTRL+SHIFT+F9)"_s))
        << sLogF().toStdString();
    SaveOptionsShotP(u"request-granted.png"_s);

    // half pressed (a modifier alone) binds nothing; the complete new hotkey binds again
    fm->frVxKeyboardHotkeyMeas->edHotkey->setText(u"ALT"_s);
    fm->frVxKeyboardHotkeyMeas->edHotkey->setText(u"ALT F7"_s);
    ASSERT_TRUE(fWaitForF([&] { return BoundTriggersF(*xBus).size() == 2; }, 10000));
    EXPECT_EQ(BoundTriggersF(*xBus), (QStringList{u"CTRL+SHIFT+F9"_s, u"ALT+F7"_s}));
    // the same hotkey pressed again in the field is no new bind; the next other one is, after the
    // binds before it (one session's calls go on in order)
    fm->frVxKeyboardHotkeyMeas->edHotkey->setText(u"ALT"_s);
    fm->frVxKeyboardHotkeyMeas->edHotkey->setText(u"ALT F7"_s);
    fm->frVxKeyboardHotkeyMeas->edHotkey->setText(u"CTRL F6"_s);
    ASSERT_TRUE(fWaitForF([&] { return BoundTriggersF(*xBus).contains(u"CTRL+F6"_s); }, 10000));
    EXPECT_EQ(BoundTriggersF(*xBus), (QStringList{u"CTRL+SHIFT+F9"_s, u"ALT+F7"_s, u"CTRL+F6"_s}));

    // the user sets another trigger in the desktop's settings
    ASSERT_TRUE(xBus->fChangeTriggerF(sShortcutId, u"Strg+Alt+M"_s));
    EXPECT_TRUE(fWaitForF([&] { return fm->lbHotkeyGranted->text().contains(u"Strg+Alt+M"_s); }, 10000))
        << fm->lbHotkeyGranted->text().toStdString();
    EXPECT_EQ(BoundTriggersF(*xBus).size(), 3);
}

TEST_F(RequestWindow, APressAtTheDesktopRequestsAReadingWhileTheOptionIsTicked)
{
    ASSERT_TRUE(xBus->fStartPortalF());
    CreateP(u"edToken2nd=AB:CD:EF:01:02:03\nedHotkey=F9\ncbxHotkeyMeas=0\n"_s);
    ASSERT_TRUE(fWaitForF([&] { return !BoundTriggersF(*xBus).isEmpty(); }, 20000))
        << xBus->sPortalOutputF().toStdString();
    GoOnlineP();
    // switched off: the press requests nothing. The frontend passes the desktop's signals on in
    // order, so once the trigger change after the press has arrived, the press has too.
    ASSERT_TRUE(xBus->fActivateF(sShortcutId));
    ASSERT_TRUE(xBus->fChangeTriggerF(sShortcutId, u"F10"_s));
    ASSERT_TRUE(fWaitForF([&] { return fm->lbHotkeyGranted->text().contains(u"F10"_s); }, 10000));
    EXPECT_EQ(iRequestsF(), 0);
    fm->pnlOptions->cbxHotkeyMeas->setChecked(true);
    ASSERT_TRUE(xBus->fActivateF(sShortcutId));
    int iRequests = 0;
    EXPECT_TRUE(fWaitForF([&] { return (iRequests += iRequestsF()) >= 1; }, 10000));
    ASSERT_TRUE(xBus->fChangeTriggerF(sShortcutId, u"F11"_s));
    ASSERT_TRUE(fWaitForF([&] { return fm->lbHotkeyGranted->text().contains(u"F11"_s); }, 10000));
    EXPECT_EQ(iRequests + iRequestsF(), 1);
}

struct TNoPortalCase
{
    const char* sName;
    bool fFrontend;
};

TEST_F(RequestWindow, WithoutThePortalTheUserIsToldToBindTheCommand)
{
    const TNoPortalCase Cases[] = {
        {"no portal on the bus", false},
        {"a portal without GlobalShortcuts", true},
    };
    for (const TNoPortalCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        if (c.fFrontend) {
            ASSERT_TRUE(xBus->fStartPortalF({}, false));
        }
        CreateP(u"edToken2nd=AB:CD:EF:01:02:03\nedHotkey=F9\ncbxHotkeyMeas=1\n"_s);
        EXPECT_TRUE(fWaitForF([&] { return fm->edStat->text().contains(u"tessaro --request-reading"_s); }, 20000))
            << fm->edStat->text().toStdString();
        EXPECT_TRUE(sLogF().contains(u"Globales Tastaturkürzel nicht verfügbar"_s)) << sLogF().toStdString();
        EXPECT_TRUE(sLogF().contains(u"„tessaro --request-reading“ anlegen"_s)) << sLogF().toStdString();
        EXPECT_EQ(fm->lbHotkeyGranted->text(), u"Arbeitsumgebung: nicht verfügbar"_s);
        SaveOptionsShotP(u"request-unavailable.png"_s);
        TearDown();
        SetUp();
    }
}

TEST_F(RequestWindow, AnX11SessionKeepsItsHookAndAsksNoPortal)
{
    ASSERT_TRUE(xBus->fStartPortalF());
    xSession = xX11Session;
    CreateP(u"edToken2nd=AB:CD:EF:01:02:03\nedHotkey=F9\ncbxHotkeyMeas=1\n"_s);
    // The hook it asked for: without the library no hook, and the log says why.
    EXPECT_TRUE(
        sLogF().contains(u"Tastaturkürzel nicht verfügbar: die Bibliothek libtessaroHook.so ist nicht geladen"_s))
        << sLogF().toStdString();
    EXPECT_FALSE(fm->lbHotkeyGranted->isVisible());
    // The backend heard nothing of the window: a session the test asks for on the window's own
    // bus connection, once the window's start has run, reaches it alone. The frontend hands a
    // connection's calls on in the order they came, so whatever the window asked for at its
    // start would stand before it.
    QApplication::processEvents();
    QDBusMessage xProbe =
        QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
                                       u"org.freedesktop.portal.GlobalShortcuts"_s, u"CreateSession"_s);
    xProbe.setArguments({QVariantMap{{u"handle_token"_s, u"probe"_s}, {u"session_handle_token"_s, u"probe"_s}}});
    ASSERT_TRUE(QDBusConnection::sessionBus().send(xProbe));
    ASSERT_TRUE(fWaitForF([&] { return xBus->sBackendCallsF().contains(u"/probe\""_s); }, 10000))
        << xBus->sPortalOutputF().toStdString();
    const QStringList Calls = xBus->sBackendCallsF().split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(Calls.size(), 1) << xBus->sBackendCallsF().toStdString();
}

struct TRefusalCase
{
    const char* sName;
    QString sMain; // settings of the section "Main"
    bool fOnline;  // the broker accepted the connection
    bool fRefused;
    ERequestRefused::TReason eReason;
    QString sWhy;
};

TEST_F(RequestWindow, ARequestFromOutsideFollowsTheOptionTheConnectionAndTheMac)
{
    xSession = xX11Session;
    using TReason = ERequestRefused::TReason;
    const TRefusalCase Cases[] = {
        {"requested", u"edToken2nd=AB:CD:EF:01:02:03\ncbxHotkeyMeas=1\n"_s, true, false, TReason::Off, QString()},
        {"switched off", u"edToken2nd=AB:CD:EF:01:02:03\ncbxHotkeyMeas=0\n"_s, true, true, TReason::Off,
         u"ausgeschaltet"_s},
        {"not connected", u"edToken2nd=AB:CD:EF:01:02:03\ncbxHotkeyMeas=1\n"_s, false, true, TReason::NotConnected,
         u"Keine Verbindung zum MQTT-Broker"_s},
        {"no MAC yet", u"edToken2nd=\ncbxHotkeyMeas=1\n"_s, true, true, TReason::NotConnected, u"MAC"_s},
    };
    for (const TRefusalCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        CreateP(c.sMain);
        if (c.fOnline)
            GoOnlineP();
        bool fRefused = false;
        try {
            fm->RequestReadingP();
        } catch (const ERequestRefused& E) {
            fRefused = true;
            EXPECT_EQ(E.eReasonF(), c.eReason);
            EXPECT_TRUE(E.Message().contains(c.sWhy)) << E.Message().toStdString();
            EXPECT_TRUE(sLogF().contains(E.Message())) << sLogF().toStdString();
        }
        EXPECT_EQ(fRefused, c.fRefused);
        if (c.fOnline) {
            EXPECT_EQ(iRequestsF(), c.fRefused ? 0 : 1);
        }
        TearDown();
        SetUp();
        xSession = xX11Session;
    }
}

} // namespace
