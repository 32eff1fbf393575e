// The built program under Xvfb with mosquitto, the gateway simulator and the receiver window,
// each test on a session bus of its own: `tessaro --request-reading` puts "0" on the request
// topic and the gateway's answer is typed into the focused receiver; a switched-off request, an
// unreachable broker and no running program each end with their exit code and message; a second
// start shows the first one's window and ends, and every reading is still typed once; without a
// session bus the program runs and says it cannot guard; in a Wayland session a press of the
// shortcut the desktop bound (the real portal frontend and the test backend) requests a reading.

#include "tests/e2e/support/E2eDesktop.h"
#include "tests/integration/request/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

const QString sServiceName = u"com.velmora.Tessaro"_s;

struct TCommandRun
{
    int iExit = -1;
    QString sErr;
};

class RequestE2e : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TestSupport::fRunF(u"setxkbmap"_s, {u"de"_s})); }

    void SetUp() override
    {
        ASSERT_TRUE(xDesk.fStartTrayF());
        ASSERT_TRUE(xDesk.fStartBrokerF());
        ASSERT_TRUE(xBus.fStartF());
    }

    void TearDown() override
    {
        for (QProcess* xProc : {&xProgram, &xSub})
            if (xProc->state() != QProcess::NotRunning)
                TestSupport::StopProcessP(*xProc);
    }

    // The environment of the program and of the command: the test's own bus, German, no
    // secret store (the bus starts none).
    QProcessEnvironment EnvF(const QString& sBusAddress = QString()) const
    {
        QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
        xEnv.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, sBusAddress.isEmpty() ? xBus.sAddressF() : sBusAddress);
        xEnv.insert(u"XDG_CONFIG_HOME"_s, xDesk.sConfigHomeF());
        xEnv.insert(u"LANG"_s, u"de_DE.UTF-8"_s);
        for (const QString& sName : {u"LC_ALL"_s, u"LC_NUMERIC"_s, u"LANGUAGE"_s, u"QT_QPA_PLATFORM"_s,
                                     u"WAYLAND_DISPLAY"_s, u"XDG_SESSION_TYPE"_s})
            xEnv.remove(sName);
        return xEnv;
    }

    bool fOwnedF() { return xBus.BusF().interface()->isServiceRegistered(sServiceName).value(); }

    // Starts the program; waits until it owns its name on the bus (when it has one) and, when
    // fBrokerReachable, until the broker reports its subscription of the value topic.
    bool fStartProgramF(QProcess& xProc, const QProcessEnvironment& xEnv, bool fBrokerReachable = true,
                        bool fOnBus = true)
    {
        const int iBefore = xDesk.iSubscriptionsF(xDesk.sValueTopicF());
        xProc.setProcessEnvironment(xEnv);
        xProc.setProcessChannelMode(QProcess::MergedChannels);
        xProc.start(QString::fromUtf8(TESSARO_PROGRAM), {});
        if (!xProc.waitForStarted(10000)) {
            ADD_FAILURE() << "cannot start the program: " << xProc.errorString().toStdString();
            return false;
        }
        const auto fReadyF = [&] {
            return (!fOnBus || fOwnedF()) &&
                   (!fBrokerReachable || xDesk.iSubscriptionsF(xDesk.sValueTopicF()) > iBefore);
        };
        if (!fWaitForF([&] { return fReadyF() || xProc.state() == QProcess::NotRunning; }, 20000) || !fReadyF()) {
            ADD_FAILURE() << "the program did not come up; its output:\n"
                          << xProc.readAll().toStdString() << "\nbroker:\n"
                          << xDesk.BrokerF().sOutputF().right(2000).toStdString();
            return false;
        }
        return true;
    }

    // A command of the program, run to its end without a display.
    TCommandRun RunP(const QStringList& Args, const QProcessEnvironment& xEnvIn)
    {
        QProcessEnvironment xEnv = xEnvIn;
        QProcess xProc;
        xProc.setProcessEnvironment(xEnv);
        xProc.start(QString::fromUtf8(TESSARO_PROGRAM), Args);
        TCommandRun x;
        if (!xProc.waitForStarted(10000) || !fWaitForF([&] { return xProc.state() == QProcess::NotRunning; }, 30000)) {
            ADD_FAILURE() << "the command did not run to its end";
            TestSupport::StopProcessP(xProc);
            return x;
        }
        x.iExit = xProc.exitStatus() == QProcess::NormalExit ? xProc.exitCode() : -1;
        x.sErr = QString::fromUtf8(xProc.readAllStandardError());
        return x;
    }

    TCommandRun RequestP()
    {
        QProcessEnvironment xEnv = EnvF();
        // The command needs no display.
        xEnv.remove(u"DISPLAY"_s);
        return RunP({u"--request-reading"_s}, xEnv);
    }

    // mosquitto_sub on the request topic and the topics in More (-v: topic and payload, in the
    // order the broker took the messages in), ready when the broker counts its subscription of
    // the last one (others may have subscribed the same topics before).
    void WatchRequestsP(const QStringList& More = {})
    {
        const QStringList Topics = QStringList{xDesk.sRequestTopicF()} + More;
        const int iBefore = xDesk.iSubscriptionsF(Topics.back());
        QStringList Args{u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(xDesk.wPortF()), u"-v"_s};
        for (const QString& sTopic : Topics)
            Args << u"-t"_s << sTopic;
        xSub.start(sProgramPathF(u"mosquitto_sub"_s), Args);
        ASSERT_TRUE(xSub.waitForStarted(5000));
        ASSERT_TRUE(fWaitForF([&] { return xDesk.iSubscriptionsF(Topics.back()) > iBefore; }, 10000));
    }
    QString sSeenF()
    {
        sSeen += QString::fromUtf8(xSub.readAllStandardOutput());
        return sSeen;
    }
    int iRequestsSeenF() { return int(sSeenF().count(xDesk.sRequestTopicF() + u" 0\n"_s)); }

    // The requests the broker took from a program (its client names begin with "tessaro_").
    int iRequestPublishesF()
    {
        return int(xDesk.BrokerF().sOutputF().count(QRegularExpression(
            u"Received PUBLISH from tessaro_[^\\n]*'"_s + QRegularExpression::escape(xDesk.sRequestTopicF()) + u'\'')));
    }
    // The gateway simulator's answers to requests.
    int iRequestsAnsweredF() { return int(xDesk.sSimOutputF().count(u"(request"_s)); }

    // How many connections of the program the broker has seen end.
    int iProgramsGoneF()
    {
        return int(xDesk.BrokerF().sOutputF().count(
            QRegularExpression(u"Client tessaro_\\S+ (disconnected|closed its connection)"_s)));
    }

    // The X window of the program's main window, or 0.
    static QString sWindowIdF()
    {
        return TestSupport::RunF(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Tessaro$"_s})
            .sOut.split(u'\n', Qt::SkipEmptyParts)
            .value(0);
    }

    TE2eDesktop xDesk{QString::fromUtf8(TESSARO_PROGRAM), QString::fromUtf8(TESSARO_RECEIVER)};
    TPrivateSessionBus xBus;
    QProcess xProgram;
    QProcess xSub;
    QString sSeen;
};

TEST_F(RequestE2e, TheCommandRequestsAReadingThatIsTyped)
{
    ASSERT_TRUE(xDesk.fStartSimF({u"--value"_s, u"7.125"_s}));
    xDesk.WriteIniP({{u"cbxMeasConvert"_s, u"1"_s}, {u"cbxResAddCr"_s, u"1"_s}, {u"cbxHotkeyMeas"_s, u"1"_s}});
    ASSERT_TRUE(fStartProgramF(xProgram, EnvF()));
    ASSERT_TRUE(xDesk.fStartReceiverF());
    WatchRequestsP({xDesk.sValueTopicF()});

    TCommandRun x = RequestP();
    EXPECT_EQ(x.iExit, 0) << x.sErr.toStdString();
    EXPECT_EQ(x.sErr, QString());
    EXPECT_TRUE(fWaitForF([&] { return iRequestsSeenF() >= 1; }, 10000)) << sSeen.toStdString();
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"7,125\r"_s)) << xDesk.sReceivedF().toStdString();
    // again: a second reading
    x = RequestP();
    EXPECT_EQ(x.iExit, 0) << x.sErr.toStdString();
    ASSERT_TRUE(fWaitForF([&] { return xDesk.sReceivedF().startsWith(u"7,125\r7,125\r"_s); }, 10000))
        << xDesk.sReceivedF().toStdString();
    // A reading published now closes the run: a further request or answer of the two commands
    // came before it, on the broker and in the typed text.
    const QString sLast = xDesk.sValueTopicF() + u" 8.5\n"_s;
    ASSERT_TRUE(xDesk.fCloseRunF(u"8.5"_s, u"8,5\r"_s));
    EXPECT_EQ(xDesk.sReceivedF().toStdString(), "7,125\r7,125\r8,5\r");
    ASSERT_TRUE(fWaitForF([&] { return sSeenF().contains(sLast); }, 10000)) << sSeen.toStdString();
    EXPECT_EQ(sSeen.left(sSeen.indexOf(sLast)).count(xDesk.sRequestTopicF() + u" 0\n"_s), 2) << sSeen.toStdString();
}

struct TRefusalCase
{
    const char* sName;
    bool fProgram;         // a Tessaro runs in the session
    bool fBrokerReachable; // its settings name the running broker
    QString sHotkeyMeas;   // "Messwert über Tastaturkürzel anfordern"
    int iExit;
    QString sErrContains;
};

TEST_F(RequestE2e, EveryRefusalEndsWithItsExitCodeAndMessage)
{
    const TRefusalCase Cases[] = {
        {"no program runs", false, true, u"1"_s, 1, u"Tessaro läuft in dieser Sitzung nicht."_s},
        {"request switched off", true, true, u"0"_s, 3, u"Messwert anfordern ist ausgeschaltet"_s},
        {"broker unreachable", true, false, u"1"_s, 4, u"Keine Verbindung zum MQTT-Broker"_s},
        // the control, last: a request that goes out, seen by the same checks
        {"requested", true, true, u"1"_s, 0, QString()},
    };
    ASSERT_TRUE(xDesk.fStartSimF({u"--value"_s, u"7.125"_s}));
    for (const TRefusalCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        QMap<QString, QString> Main{{u"cbxResAddCr"_s, u"1"_s}, {u"cbxHotkeyMeas"_s, c.sHotkeyMeas}};
        if (!c.fBrokerReachable)
            Main[u"edMqttPort"_s] = QString::number(TestSupport::iFreeTcpPortF());
        xDesk.WriteIniP(Main);
        if (c.fProgram) {
            ASSERT_TRUE(fStartProgramF(xProgram, EnvF(), c.fBrokerReachable));
        }
        const int iGoneBefore = iProgramsGoneF();
        const int iRequestsBefore = iRequestPublishesF();
        const TCommandRun x = RequestP();
        EXPECT_EQ(x.iExit, c.iExit) << x.sErr.toStdString();
        EXPECT_TRUE(x.sErr.contains(c.sErrContains)) << x.sErr.toStdString();
        if (c.fProgram)
            TestSupport::StopProcessP(xProgram);
        ASSERT_TRUE(fWaitForF([&] { return !fOwnedF(); }, 10000));
        // The broker logs what a client sent in the order it came: once the program's connection
        // is gone, a request it sent stands in the log before that.
        if (c.fProgram && c.fBrokerReachable) {
            ASSERT_TRUE(fWaitForF([&] { return iProgramsGoneF() > iGoneBefore; }, 10000))
                << xDesk.BrokerF().sOutputF().right(2000).toStdString();
        }
        // a refused request never reached the broker; the control's did
        EXPECT_EQ(iRequestPublishesF() - iRequestsBefore, c.iExit == 0 ? 1 : 0)
            << xDesk.BrokerF().sOutputF().right(3000).toStdString();
    }
    // The gateway answers in the order the broker handed it the requests: once the control's
    // answer is out, a refused one's would be out before it.
    EXPECT_TRUE(fWaitForF([&] { return iRequestsAnsweredF() >= 1; }, 10000)) << xDesk.sSimOutputF().toStdString();
    EXPECT_EQ(iRequestsAnsweredF(), 1) << xDesk.sSimOutputF().toStdString();
}

TEST_F(RequestE2e, ASecondStartShowsTheFirstWindowAndEveryReadingIsTypedOnce)
{
    xDesk.WriteIniP({{u"cbxResAddCr"_s, u"1"_s}}, true);
    ASSERT_TRUE(fStartProgramF(xProgram, EnvF()));
    // the first one sits in the tray
    ASSERT_TRUE(fWaitForF([] { return sWindowIdF().isEmpty(); }, 10000));
    const int iSubscribed = xDesk.iSubscriptionsF(xDesk.sValueTopicF());

    QProcess xSecond;
    xSecond.setProcessEnvironment(EnvF());
    xSecond.start(QString::fromUtf8(TESSARO_PROGRAM), {});
    ASSERT_TRUE(xSecond.waitForStarted(10000));
    ASSERT_TRUE(fWaitForF([&] { return xSecond.state() == QProcess::NotRunning; }, 30000));
    const QString sErr = QString::fromUtf8(xSecond.readAllStandardError());
    EXPECT_EQ(xSecond.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(xSecond.exitCode(), 0) << sErr.toStdString();
    EXPECT_TRUE(sErr.contains(u"Tessaro läuft in dieser Sitzung bereits; sein Fenster wird gezeigt."_s))
        << sErr.toStdString();

    // the first one's window is shown and has the focus
    QString sWindow;
    EXPECT_TRUE(fWaitForF([&] { return !(sWindow = sWindowIdF()).isEmpty(); }, 10000));
    EXPECT_TRUE(fWaitForF(
        [&] { return TestSupport::RunF(u"xdotool"_s, {u"getwindowfocus"_s}).sOut.trimmed() == sWindow; }, 10000))
        << "focus: " << TestSupport::RunF(u"xdotool"_s, {u"getwindowfocus"_s}).sOut.toStdString()
        << " window: " << sWindow.toStdString();

    // the second one never reached the broker, and each reading is typed once. Qt takes the
    // focus from the window it had given only a moment after the receiver took it (readings in
    // between are not typed, the program's own window being active): the first reading is
    // published until one arrives.
    ASSERT_TRUE(xDesk.fStartReceiverF());
    bool fThrough = false;
    for (int iTry = 0; iTry < 30 && !fThrough; ++iTry) {
        ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"1.1"_s));
        fThrough = fWaitForF([&] { return xDesk.sReceivedF().contains(u"1.1\r"_s); }, 1000);
    }
    ASSERT_TRUE(fThrough) << xDesk.sReceivedF().toStdString();
    xDesk.ClearReceivedP();
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"2.2"_s));
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"3.3"_s));
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"2.2\r3.3\r"_s)) << xDesk.sReceivedF().toStdString();
    EXPECT_EQ(xDesk.iSubscriptionsF(xDesk.sValueTopicF()), iSubscribed);
    EXPECT_EQ(xProgram.state(), QProcess::Running);
}

TEST_F(RequestE2e, WithoutASessionBusTheProgramRunsAndSaysItCannotGuard)
{
    xDesk.WriteIniP({{u"cbxResAddCr"_s, u"1"_s}});
    ASSERT_TRUE(
        fStartProgramF(xProgram, EnvF(u"unix:path=/nonexistent/tessaro-e2e-bus"_s), /*fBrokerReachable=*/true, false));
    ASSERT_TRUE(xDesk.fStartReceiverF());
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"3.5"_s));
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"3.5\r"_s)) << xDesk.sReceivedF().toStdString();
    const QString sOut = QString::fromUtf8(xProgram.readAll());
    EXPECT_TRUE(sOut.contains(u"Keine Sitzungs-D-Bus"_s)) << sOut.toStdString();
    EXPECT_TRUE(sOut.contains(u"ein zweiter Start von Tessaro in dieser Sitzung wird nicht verhindert"_s))
        << sOut.toStdString();
}

TEST_F(RequestE2e, InAWaylandSessionThePortalsShortcutRequestsAReadingThatIsTyped)
{
    ASSERT_TRUE(xBus.fStartPortalF({u"--grant"_s, u"Strg+Umschalt+F9"_s}));
    ASSERT_TRUE(xDesk.fStartSimF({u"--value"_s, u"7.125"_s}));
    xDesk.WriteIniP({{u"cbxMeasConvert"_s, u"1"_s},
                     {u"cbxResAddCr"_s, u"1"_s},
                     {u"cbxHotkeyMeas"_s, u"1"_s},
                     {u"edHotkey"_s, u"CTRL SHIFT F9"_s}});
    // Typed on Xvfb as on X11; the session says Wayland, so the desktop binds the hotkey.
    QProcessEnvironment xEnv = EnvF();
    xEnv.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    xEnv.insert(u"XDG_CURRENT_DESKTOP"_s, QString::fromUtf16(TPrivateSessionBus::sDesktop));
    ASSERT_TRUE(fStartProgramF(xProgram, xEnv));
    ASSERT_TRUE(xDesk.fStartReceiverF());
    WatchRequestsP({xDesk.sValueTopicF()});

    // the backend got the options' hotkey as the preferred trigger
    QString sBind;
    ASSERT_TRUE(fWaitForF(
        [&] {
            for (const QString& sLine : xBus.sBackendCallsF().split(u'\n', Qt::SkipEmptyParts))
                if (sLine.contains(u"\"BindShortcuts\""_s))
                    sBind = sLine;
            return !sBind.isEmpty();
        },
        20000))
        << xBus.sPortalOutputF().toStdString();
    const QJsonObject xBind = QJsonDocument::fromJson(sBind.toUtf8()).object();
    const QJsonArray Shortcut = xBind.value(u"shortcuts"_s).toArray().at(0).toArray();
    EXPECT_EQ(Shortcut.at(0).toString(), u"request-reading"_s);
    EXPECT_EQ(Shortcut.at(1).toObject().value(u"preferred_trigger"_s).toString(), u"CTRL+SHIFT+F9"_s)
        << sBind.toStdString();

    // a press at the desktop: "0" on the request topic, the answer typed
    ASSERT_TRUE(xBus.fActivateF(u"request-reading"_s));
    EXPECT_TRUE(fWaitForF([&] { return iRequestsSeenF() >= 1; }, 10000)) << sSeen.toStdString();
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"7,125\r"_s)) << xDesk.sReceivedF().toStdString();
    // A reading published now closes the run: a second request or answer of the one press came
    // before it, on the broker and in the typed text.
    const QString sLast = xDesk.sValueTopicF() + u" 8.5\n"_s;
    ASSERT_TRUE(xDesk.fCloseRunF(u"8.5"_s, u"8,5\r"_s));
    EXPECT_EQ(xDesk.sReceivedF().toStdString(), "7,125\r8,5\r");
    ASSERT_TRUE(fWaitForF([&] { return sSeenF().contains(sLast); }, 10000)) << sSeen.toStdString();
    EXPECT_EQ(sSeen.left(sSeen.indexOf(sLast)).count(xDesk.sRequestTopicF() + u" 0\n"_s), 1) << sSeen.toStdString();
}

} // namespace
