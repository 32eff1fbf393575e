// The whole road with the built program on a real X server: readings published on the broker
// are typed into the focused receiver window (converted and with Enter as set), retained ones
// are not; the hotkey puts a request on the broker and the gateway's answer is typed; an empty
// MAC is learned from the first matching topic; a broker restart costs no restart of the
// program and types nothing twice; the tray icon is there; SIGTERM ends the program with its
// settings written.

#include "tests/e2e/support/E2eDesktop.h"
#include "tests/integration/mqtt/BrokerProcess.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

class ProgramE2e : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TestSupport::fRunF(u"setxkbmap"_s, {u"de"_s})); }

    void SetUp() override
    {
        ASSERT_TRUE(xDesk.fStartTrayF());
        ASSERT_TRUE(xDesk.fStartBrokerF());
    }

    // The program with these settings, then the receiver in front of it.
    void StartP(const QMap<QString, QString>& Main, const QString& sFilter = QString())
    {
        xDesk.WriteIniP(Main);
        ASSERT_TRUE(xDesk.fStartProgramF(sFilter));
        ASSERT_TRUE(xDesk.fStartReceiverF());
    }

    // What the broker carries on Topics, as mosquitto_sub prints it (-v: topic and payload), in
    // the order the broker took the messages in.
    void WatchP(QProcess& xSub, const QStringList& Topics)
    {
        // Other clients may have subscribed a topic already (the gateway simulator subscribes
        // the request topic): the watcher is ready when the count of its last topic grows.
        const int iBefore = xDesk.iSubscriptionsF(Topics.back());
        QStringList Args{u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(xDesk.wPortF()), u"-v"_s};
        for (const QString& sTopic : Topics)
            Args << u"-t"_s << sTopic;
        xSub.start(sProgramPathF(u"mosquitto_sub"_s), Args);
        ASSERT_TRUE(xSub.waitForStarted(5000));
        ASSERT_TRUE(fWaitForF([&] { return xDesk.iSubscriptionsF(Topics.back()) > iBefore; }, 10000));
    }

    TE2eDesktop xDesk{QString::fromUtf8(TESSARO_PROGRAM), QString::fromUtf8(TESSARO_RECEIVER)};
};

struct TTypedCase
{
    const char* sName;
    bool fConvert;
    bool fAddCr;
    QString sPayload;
    QString sTyped;
};

TEST_F(ProgramE2e, PublishedReadingsAreTypedAsSet)
{
    const TTypedCase Cases[] = {
        {"converted with Enter", true, true, u"0.12"_s, u"0,12\r"_s},
        {"converted, thousands", true, true, u"1,234.5"_s, u"1234,5\r"_s},
        {"as it came, no Enter", false, false, u"12.500"_s, u"12.500"_s},
    };
    for (const TTypedCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        StartP({{u"cbxMeasConvert"_s, c.fConvert ? u"1"_s : u"0"_s}, {u"cbxResAddCr"_s, c.fAddCr ? u"1"_s : u"0"_s}});
        ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), c.sPayload));
        EXPECT_TRUE(xDesk.fWaitReceivedF(c.sTyped)) << xDesk.sReceivedF().toStdString();
        // a reading whose comma is no thousands separator is refused, the next one is typed
        if (c.fConvert) {
            xDesk.ClearReceivedP();
            ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"1,5"_s));
            ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"2.5"_s));
            EXPECT_TRUE(xDesk.fWaitReceivedF(u"2,5\r"_s)) << xDesk.sReceivedF().toStdString();
        }
        EXPECT_TRUE(xDesk.fTerminateProgramF());
    }
}

TEST_F(ProgramE2e, RetainedReadingIsNotTyped)
{
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"99.9"_s, true));
    // The receiver has the focus before the program subscribes (the program starts in the
    // tray): a retained reading typed would land in it.
    ASSERT_TRUE(xDesk.fStartReceiverF());
    xDesk.WriteIniP({{u"cbxMeasConvert"_s, u"0"_s}, {u"cbxResAddCr"_s, u"1"_s}});
    ASSERT_TRUE(xDesk.fStartProgramF());
    // the broker hands the retained reading over with the subscription; the fresh one follows
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"1.25"_s));
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"1.25\r"_s)) << xDesk.sReceivedF().toStdString();
}

TEST_F(ProgramE2e, HotkeyRequestsAReadingThatIsTyped)
{
    ASSERT_TRUE(xDesk.fStartSimF({u"--value"_s, u"7.125"_s}));
    StartP({{u"cbxMeasConvert"_s, u"1"_s},
            {u"cbxResAddCr"_s, u"1"_s},
            {u"cbxHotkeyMeas"_s, u"1"_s},
            {u"edHotkey"_s, u"F9"_s}});
    QProcess xSub;
    WatchP(xSub, {xDesk.sRequestTopicF(), xDesk.sValueTopicF()});
    ASSERT_TRUE(xDesk.fXdotoolF({u"key"_s, u"F9"_s}));
    const QString sRequest = xDesk.sRequestTopicF() + u" 0\n"_s;
    QString sSeen;
    EXPECT_TRUE(fWaitForF(
        [&] {
            sSeen += QString::fromUtf8(xSub.readAllStandardOutput());
            return sSeen.contains(sRequest);
        },
        10000))
        << sSeen.toStdString();
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"7,125\r"_s)) << xDesk.sReceivedF().toStdString();
    // a second press, a second reading
    ASSERT_TRUE(xDesk.fXdotoolF({u"key"_s, u"F9"_s}));
    ASSERT_TRUE(fWaitForF([&] { return xDesk.sReceivedF().startsWith(u"7,125\r7,125\r"_s); }, 10000))
        << xDesk.sReceivedF().toStdString();
    // A reading published now closes the run: a further request or answer of the two presses
    // came before it, on the broker and in the typed text.
    const QString sLast = xDesk.sValueTopicF() + u" 8.5\n"_s;
    ASSERT_TRUE(xDesk.fCloseRunF(u"8.5"_s, u"8,5\r"_s));
    EXPECT_EQ(xDesk.sReceivedF().toStdString(), "7,125\r7,125\r8,5\r");
    ASSERT_TRUE(fWaitForF(
        [&] {
            sSeen += QString::fromUtf8(xSub.readAllStandardOutput());
            return sSeen.contains(sLast);
        },
        10000))
        << sSeen.toStdString();
    EXPECT_EQ(sSeen.left(sSeen.indexOf(sLast)).count(sRequest), 2) << sSeen.toStdString();
    TestSupport::StopProcessP(xSub);
}

TEST_F(ProgramE2e, HotkeySwitchedOffRequestsNothing)
{
    ASSERT_TRUE(xDesk.fStartSimF({u"--value"_s, u"7.125"_s}));
    StartP({{u"cbxResAddCr"_s, u"1"_s}, {u"cbxHotkeyMeas"_s, u"0"_s}, {u"edHotkey"_s, u"F9"_s}});
    const QString sMarkTopic = u"tessaro-e2e/mark"_s;
    QProcess xSub;
    WatchP(xSub, {xDesk.sRequestTopicF(), sMarkTopic});
    // xdotool returns once the X server has taken the key and handed it to the program's key
    // source; only then is the reading published. Typed, it shows that the program has come
    // round to the key, and a request of the key has left the program before the reading came.
    ASSERT_TRUE(xDesk.fXdotoolF({u"key"_s, u"F9"_s}));
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"3.5"_s));
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"3.5\r"_s)) << xDesk.sReceivedF().toStdString();
    // The broker hands the watcher its messages in the order it took them in: a request of the
    // key comes before a mark published now.
    ASSERT_TRUE(xDesk.fPublishF(sMarkTopic, u"mark"_s));
    QString sSeen;
    ASSERT_TRUE(fWaitForF(
        [&] {
            sSeen += QString::fromUtf8(xSub.readAllStandardOutput());
            return sSeen.contains(sMarkTopic + u" mark\n"_s);
        },
        10000))
        << sSeen.toStdString();
    EXPECT_EQ(sSeen.toStdString(), QString(sMarkTopic + u" mark\n"_s).toStdString())
        << "the switched-off hotkey asked for a reading";
    EXPECT_FALSE(xDesk.sSimOutputF().contains(u"(request"_s)) << xDesk.sSimOutputF().toStdString();
    TestSupport::StopProcessP(xSub);
}

TEST_F(ProgramE2e, EmptyMacIsLearnedFromTheFirstTopic)
{
    ASSERT_TRUE(xDesk.fStartSimF({u"--value"_s, u"4.5"_s, u"--every"_s, u"300"_s}));
    // the program listens on velm/# until it knows the MAC
    StartP({{u"edToken2nd"_s, QString()}, {u"cbxResAddCr"_s, u"1"_s}}, u"velm/#"_s);
    // learned: on the same connection the wildcard goes and the instrument's value topic comes,
    // and the readings of that instrument are typed
    EXPECT_TRUE(fWaitForF([&] { return xDesk.iSubscriptionsF(xDesk.sValueTopicF()) >= 1; }, 15000))
        << xDesk.BrokerF().sOutputF().right(3000).toStdString();
    EXPECT_TRUE(fWaitForF([&] { return xDesk.sReceivedF().contains(u"4.5\r4.5\r"_s); }, 15000))
        << xDesk.sReceivedF().toStdString();
    const QString sLog = xDesk.BrokerF().sOutputF();
    const qsizetype iUnsub = sLog.indexOf(u"Received UNSUBSCRIBE from tessaro_"_s);
    EXPECT_GE(iUnsub, 0) << sLog.toStdString();
    EXPECT_TRUE(sLog.indexOf(u"\tvelm/#\n"_s, iUnsub) > iUnsub) << sLog.toStdString();
    EXPECT_LT(iUnsub, sLog.indexOf(u'\t' + xDesk.sValueTopicF() + u" (QoS"_s)) << sLog.toStdString();
    EXPECT_EQ(xDesk.iSubscriptionsF(u"velm/#"_s), 1) << sLog.toStdString();
    EXPECT_EQ(sLog.count(u" as tessaro_"_s), 1) << sLog.toStdString();
    ASSERT_TRUE(xDesk.fTerminateProgramF());
    EXPECT_EQ(xDesk.sIniValueF(u"Main"_s, u"edToken2nd"_s), QString::fromUtf16(TE2eDesktop::sMac));
}

TEST_F(ProgramE2e, BrokerRestartNeedsNoProgramRestartAndTypesNothingTwice)
{
    StartP({{u"cbxResAddCr"_s, u"1"_s}});
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"1.1"_s));
    ASSERT_TRUE(xDesk.fWaitReceivedF(u"1.1\r"_s)) << xDesk.sReceivedF().toStdString();
    const int iSubscribed = xDesk.iSubscriptionsF(xDesk.sValueTopicF());
    ASSERT_TRUE(xDesk.fRestartBrokerF());
    // the program reconnects by itself and renews its subscription with the new broker
    EXPECT_TRUE(fWaitForF([&] { return xDesk.iSubscriptionsF(xDesk.sValueTopicF()) > iSubscribed; }, 60000))
        << xDesk.BrokerF().sOutputF().right(3000).toStdString();
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"2.2"_s));
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"3.3"_s));
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"1.1\r2.2\r3.3\r"_s)) << xDesk.sReceivedF().toStdString();
}

TEST_F(ProgramE2e, TrayIconIsShown)
{
    StartP({});
    const TestSupport::TRun xTrayers = TestSupport::RunF(u"xdotool"_s, {u"search"_s, u"--class"_s, u"trayer"_s});
    ASSERT_EQ(xTrayers.iExit, 0);
    EXPECT_TRUE(fWaitForF(
        [&] {
            for (const QString& sId : xTrayers.sOut.split(u'\n', Qt::SkipEmptyParts))
                if (TestSupport::RunF(u"xwininfo"_s, {u"-tree"_s, u"-id"_s, sId}).sOut.contains(u"\"tessaro\""_s))
                    return true;
            return false;
        },
        10000));
}

TEST_F(ProgramE2e, SigtermEndsTheProgramWithTheSettingsWritten)
{
    // settings that lack most keys: the program writes all of its options at the end
    xDesk.WriteIniP({{u"cbxResAddCr"_s, u"1"_s}});
    ASSERT_TRUE(xDesk.fStartProgramF());
    EXPECT_TRUE(xDesk.fTerminateProgramF());
    for (const QString& sKey : {u"edBaseTopic1st"_s, u"edMqttPort"_s, u"cbxResToKey"_s, u"cbxHotkeyMeas"_s,
                                u"cbxMeasConvert"_s, u"edKeystrokeMs"_s, u"edHotkey"_s, u"edMqttUser"_s})
        EXPECT_TRUE(xDesk.sIniTextF().contains(sKey + u'=')) << sKey.toStdString() << "\n"
                                                             << xDesk.sIniTextF().toStdString();
    EXPECT_EQ(xDesk.sIniValueF(u"Main"_s, u"edMqttPort"_s), QString::number(xDesk.wPortF()));
    // the password is never written to the INI file
    EXPECT_FALSE(xDesk.sIniTextF().contains(u"bluejays"_s));
    EXPECT_FALSE(xDesk.sIniTextF().contains(u"edMqttPassword"_s, Qt::CaseInsensitive));
}

} // namespace
