// The measuring station's day with the built program on a real X server, mosquitto, the gateway
// simulator and the receiver window: every reading and request leaves a line in the audit file,
// read back field by field with a CSV reader (typed with the receiver as target, refused,
// retained, own window; a payload with quotes, commas, line breaks and a leading "=" stays
// text); a folder that cannot be written costs lines, never readings; a program killed during a
// burst leaves whole lines only. A burst of readings at a pace arrives in order and exact while
// the keep-alive goes on; Tab and nothing after the value; a request without answer shows the
// fly-out and is recorded, its late answer with the delay.

#include "tests/e2e/support/E2eDesktop.h"
#include "tests/support/CsvRecords.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using TestSupport::CsvRecordsF;
using TestSupport::fWaitForF;

namespace {

// Columns of the audit file.
enum : int
{
    iTime,
    iMac,
    iTopic,
    iPayload,
    iTyped,
    iKeyAfter,
    iTarget,
    iOutcome,
    iSinceRequest,
    iColumns
};

class StationE2e : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TestSupport::fRunF(u"setxkbmap"_s, {u"de"_s})); }

    void SetUp() override
    {
        ASSERT_TRUE(xDesk.fStartTrayF());
        ASSERT_TRUE(xDesk.fStartBrokerF());
    }

    void StartP(const QMap<QString, QString>& Main, bool fMinimize = true)
    {
        xDesk.WriteIniP(Main, fMinimize);
        ASSERT_TRUE(xDesk.fStartProgramF());
        ASSERT_TRUE(xDesk.fStartReceiverF());
    }

    QString sDataDirF() const { return QFileInfo(xDesk.sIniPathF()).path(); }
    QString sAuditPathF() const
    {
        return sDataDirF() + u"/tessaro-audit-"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".csv"_s;
    }
    QString sAuditTextF() const
    {
        QFile x(sAuditPathF());
        return x.open(QIODevice::ReadOnly) ? QString::fromUtf8(x.readAll()) : QString();
    }
    // The records of the audit file without its header.
    QList<QStringList> AuditF() const
    {
        QList<QStringList> Records = CsvRecordsF(sAuditTextF());
        if (!Records.isEmpty())
            Records.removeFirst();
        return Records;
    }
    bool fWaitAuditLinesF(qsizetype iLines, int iTimeoutMs = 10000) const
    {
        return fWaitForF([&] { return sAuditTextF().count(u"\r\n"_s) >= iLines + 1; }, iTimeoutMs);
    }

    // Many messages on one topic through one mosquitto_pub: they reach the broker at once.
    bool fPublishLinesF(const QString& sTopic, const QStringList& Payloads)
    {
        QProcess xPub;
        xPub.start(sProgramPathF(u"mosquitto_pub"_s),
                   {u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(xDesk.wPortF()), u"-t"_s, sTopic, u"-l"_s});
        if (!xPub.waitForStarted(5000))
            return false;
        xPub.write((Payloads.join(u'\n') + u'\n').toUtf8());
        xPub.closeWriteChannel();
        return xPub.waitForFinished(10000) && xPub.exitCode() == 0;
    }

    // The keyboard focus to the visible window of class sClass (there is no window manager).
    bool fFocusF(const QString& sClass)
    {
        return xDesk.fXdotoolF({u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--class"_s, u'^' + sClass + u'$',
                                u"windowfocus"_s, u"--sync"_s});
    }

    TE2eDesktop xDesk{QString::fromUtf8(TESSARO_PROGRAM), QString::fromUtf8(TESSARO_RECEIVER)};
};

TEST_F(StationE2e, AuditLinesOfTypedRefusedRetainedAndOwnWindowReadBackFieldByField)
{
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"9.5"_s, true));
    StartP({{u"cbxResAddCr"_s, u"1"_s}}, false);
    const QString sTricky = u"=HYPERLINK(\"http://x\";\"a,b\")\nzweite Zeile"_s;
    for (const QString& s : {u"1.25"_s, u"=1+1"_s, sTricky, u"-0.5"_s})
        ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), s));
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"1.25\r-0.5\r"_s)) << xDesk.sReceivedF().toStdString();
    // the program's own window in front
    ASSERT_TRUE(fFocusF(u"tessaro"_s));
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"3.5"_s));
    ASSERT_TRUE(fWaitAuditLinesF(6)) << sAuditTextF().toStdString();
    EXPECT_EQ(xDesk.sReceivedF(), u"1.25\r-0.5\r"_s);

    const QList<QStringList> Lines = AuditF();
    ASSERT_EQ(Lines.size(), 6) << sAuditTextF().toStdString();
    struct TExpected
    {
        QString sPayload;
        QString sTyped;
        QString sKeyAfter;
        bool fTarget;
        QString sOutcome;
    };
    const TExpected Expected[] = {
        {u"9.5"_s, {}, {}, false, u"übersprungen: gespeicherter Messwert (retained)"_s},
        {u"1.25"_s, u"1.25"_s, u"Enter"_s, true, u"getippt"_s},
        {u"'=1+1"_s, {}, {}, false, u"abgewiesen: Messwert nicht getippt, keine Zahl: =1+1"_s},
        {u'\'' + sTricky, {}, {}, false, u"abgewiesen: Messwert nicht getippt, enthält Steuerzeichen: "_s},
        {u"-0.5"_s, u"-0.5"_s, u"Enter"_s, true, u"getippt"_s},
        {u"3.5"_s, {}, {}, false, u"übersprungen: eigenes Fenster aktiv"_s},
    };
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QStringList& f = Lines[i];
        const TExpected& e = Expected[i];
        SCOPED_TRACE(f.join(u'|').toStdString());
        ASSERT_EQ(f.size(), iColumns);
        const QDateTime xAt = QDateTime::fromString(f[iTime], Qt::ISODateWithMs);
        EXPECT_TRUE(xAt.isValid());
        EXPECT_LT(std::abs(xAt.secsTo(QDateTime::currentDateTime())), 600);
        EXPECT_EQ(f[iMac], QString::fromUtf16(TE2eDesktop::sMac));
        EXPECT_EQ(f[iTopic], xDesk.sValueTopicF());
        EXPECT_EQ(f[iPayload], e.sPayload);
        EXPECT_EQ(f[iTyped], e.sTyped);
        EXPECT_EQ(f[iKeyAfter], e.sKeyAfter);
        // the receiver's title and class where the keys went
        EXPECT_EQ(f[iTarget].contains(u"tessaro-receiver ("_s), e.fTarget) << f[iTarget].toStdString();
        EXPECT_TRUE(f[iOutcome].startsWith(e.sOutcome)) << f[iOutcome].toStdString();
        EXPECT_TRUE(f[iSinceRequest].isEmpty());
        // nothing a spreadsheet would compute
        for (const QString& s : f)
            EXPECT_FALSE(s.startsWith(u'=') || s.startsWith(u'@')) << s.toStdString();
    }
}

// Root writes into every folder: run as root, the case runs again in a child of this test that
// has given up root, with a tray, broker, program and receiver of its own.
class StationE2eUnprivileged : public StationE2e
{
protected:
    void SetUp() override
    {
        if (!TestSupport::fRootF())
            StationE2e::SetUp();
    }
};

TEST_F(StationE2eUnprivileged, UnwritableAuditFolderCostsLinesNotReadings)
{
    if (TestSupport::fRootF()) {
        TestSupport::RunAsUnprivilegedP(180000);
        return;
    }
    StartP({{u"cbxResAddCr"_s, u"1"_s}});
    const QString sDir = sDataDirF();
    ASSERT_TRUE(QFile::setPermissions(sDir, QFile::ReadOwner | QFile::ExeOwner));
    // A reading's line is written once the program's event loop had a turn after its keys. The
    // program handles a message that arrives after a reading's keys in a later turn than that
    // reading's, so when the keys of the third reading are out, the lines of the first two have
    // been tried (and failed); the third's may still wait.
    QString sTyped;
    for (const QString& s : {u"1.5"_s, u"1.6"_s, u"1.7"_s}) {
        ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), s));
        sTyped += s + u'\r';
        ASSERT_TRUE(xDesk.fWaitReceivedF(sTyped)) << xDesk.sReceivedF().toStdString();
    }
    EXPECT_FALSE(QFile::exists(sAuditPathF()));
    ASSERT_TRUE(QFile::setPermissions(sDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // writable again: the next reading is typed and recorded, the program still runs
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"2.5"_s));
    EXPECT_TRUE(xDesk.fWaitReceivedF(sTyped + u"2.5\r"_s)) << xDesk.sReceivedF().toStdString();
    ASSERT_TRUE(fWaitForF([&] { return sAuditTextF().contains(u",2.5,2.5,"_s); }, 10000))
        << sAuditTextF().toStdString();
    QStringList Payloads;
    for (const QStringList& f : AuditF())
        Payloads << f[iPayload];
    EXPECT_TRUE(Payloads == QStringList{u"2.5"_s} || Payloads == (QStringList{u"1.7"_s, u"2.5"_s}))
        << Payloads.join(u' ').toStdString();
    EXPECT_EQ(xDesk.ProgramF().state(), QProcess::Running);
}

TEST_F(StationE2e, KilledDuringABurstLeavesWholeLinesOnly)
{
    StartP({{u"cbxResAddCr"_s, u"0"_s}, {u"cbxResToKey"_s, u"0"_s}});
    QProcess xPub;
    xPub.start(sProgramPathF(u"mosquitto_pub"_s), {u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(xDesk.wPortF()),
                                                   u"-t"_s, xDesk.sValueTopicF(), u"-l"_s});
    ASSERT_TRUE(xPub.waitForStarted(5000));
    // one message per line, each with a quote, a comma and a formula's sign to be written
    const int iReadings = 3000;
    for (int i = 0; i < iReadings; ++i)
        xPub.write(u"=\"Wert, %1\" =%1\n"_s.arg(i).toUtf8());
    xPub.closeWriteChannel();
    ASSERT_TRUE(fWaitAuditLinesF(50));
    ::kill(static_cast<pid_t>(xDesk.ProgramF().processId()), SIGKILL);
    ASSERT_TRUE(xDesk.ProgramF().waitForFinished(10000));
    xPub.waitForFinished(10000);
    const QString sText = sAuditTextF();
    EXPECT_TRUE(sText.endsWith(u"\r\n"_s)) << sText.right(200).toStdString();
    const QList<QStringList> Lines = AuditF();
    // The kill came while lines were still being written: some of the burst is in the file, not
    // all of it. A burst written whole before the kill would show nothing about a torn line.
    EXPECT_GE(Lines.size(), 50);
    EXPECT_LT(Lines.size(), iReadings) << "the burst was written whole before the kill";
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        ASSERT_EQ(Lines[i].size(), iColumns) << Lines[i].join(u'|').toStdString();
        EXPECT_EQ(Lines[i][iPayload], u"'=\"Wert, %1\" =%1"_s.arg(i)) << "in the order published";
        EXPECT_EQ(Lines[i][iOutcome], u"übersprungen: Tastatureingabe ausgeschaltet"_s);
    }
}

TEST_F(StationE2e, PacedBurstArrivesInOrderAndExactWhileTheKeepAliveGoesOn)
{
    // 20 ms between keys and 100 ms before Enter: 30 readings take about 10 s, longer than the
    // three quarters of the keep-alive (10 s) after which the program pings the broker when it
    // has sent nothing else. Typing that held the event loop would ping only after the burst.
    StartP({{u"cbKeyAfter"_s, u"Enter"_s}, {u"edKeyDelayMs"_s, u"20"_s}, {u"edKeyAfterPauseMs"_s, u"100"_s}});
    QStringList Payloads;
    QString sExpected;
    for (int i = 0; i < 30; ++i) {
        Payloads << u"-%1.2500%2"_s.arg(1000 + i).arg(i % 10);
        sExpected += Payloads.back() + u'\r';
    }
    // Every key with the moment the receiver got it, on the steady clock all processes share.
    QList<qint64> KeyArrivedNs;
    xDesk.OnReceived = [&](const QString&, qint64 iNs) { KeyArrivedNs << iNs; };
    const auto xForget = qScopeGuard([&] { xDesk.OnReceived = nullptr; });
    const qsizetype iLogBefore = xDesk.BrokerF().sOutputF().size();
    ASSERT_TRUE(fPublishLinesF(xDesk.sValueTopicF(), Payloads));
    ASSERT_TRUE(fWaitForF([&] { return !xDesk.sReceivedF().isEmpty(); }, 10000));
    // A mark in the broker's log, published once the first key had arrived: the broker logs in
    // the order it works, so a keep-alive logged after the mark was asked during the burst.
    const QString sMark = u"'tessaro-e2e/mark'"_s;
    ASSERT_TRUE(xDesk.fPublishF(u"tessaro-e2e/mark"_s, u"erste Taste"_s));
    // When the test saw the keep-alive asked and answered after the mark: it happened before.
    std::optional<qint64> iAnsweredSeenNs;
    const auto fAnsweredF = [&] {
        const QString sLog = xDesk.BrokerF().sOutputF();
        const qsizetype iMark = sLog.indexOf(sMark);
        const qsizetype iAsked = iMark < 0 ? -1 : sLog.indexOf(u"Received PINGREQ from tessaro_"_s, iMark);
        return iAsked >= 0 && sLog.indexOf(u"Sending PINGRESP to tessaro_"_s, iAsked) >= 0;
    };
    EXPECT_TRUE(fWaitForF(
        [&] {
            if (!iAnsweredSeenNs && fAnsweredF())
                iAnsweredSeenNs = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
            return xDesk.sReceivedF() == sExpected;
        },
        60000))
        << xDesk.sReceivedF().toStdString();
    const QString sLog = xDesk.BrokerF().sOutputF();
    const QString sSinceMark = sLog.mid(sLog.indexOf(sMark));
    ASSERT_TRUE(iAnsweredSeenNs.has_value()) << "no keep-alive asked and answered during the burst\n"
                                             << sSinceMark.toStdString();
    // At least the last reading was typed after that, from its first key on: the keep-alive was
    // served between keys, not after the burst.
    ASSERT_EQ(KeyArrivedNs.size(), sExpected.size());
    const qint64 iLastReadingBeganNs = KeyArrivedNs[KeyArrivedNs.size() - Payloads.back().size() - 1];
    EXPECT_LT(*iAnsweredSeenNs, iLastReadingBeganNs) << "the keep-alive waited for the end of the burst";
    EXPECT_FALSE(sLog.mid(iLogBefore).contains(QRegularExpression(u"Client tessaro_\\S+ (disconnected|closed)"_s)))
        << sLog.mid(iLogBefore).toStdString();
}

TEST_F(StationE2e, TabOrNothingAfterTheValue)
{
    for (const auto& [sKey, sTyped] : {std::pair{u"Tab"_s, u"2.5\t3\t"_s}, std::pair{u"None"_s, u"2.53"_s}}) {
        SCOPED_TRACE(sKey.toStdString());
        // an earlier version's check box says Enter; the new key decides
        StartP({{u"cbKeyAfter"_s, sKey}, {u"cbxResAddCr"_s, u"1"_s}});
        ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"2.5"_s));
        ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"3"_s));
        EXPECT_TRUE(xDesk.fWaitReceivedF(sTyped)) << xDesk.sReceivedF().toStdString();
        EXPECT_TRUE(xDesk.fTerminateProgramF());
    }
}

TEST_F(StationE2e, UnansweredRequestShowsTheFlyOutAndIsRecordedItsLateAnswerWithTheDelay)
{
    // no gateway answers: the simulator is not running
    StartP(
        {{u"cbxResAddCr"_s, u"1"_s}, {u"cbxHotkeyMeas"_s, u"1"_s}, {u"edHotkey"_s, u"F9"_s}, {u"edAnswerS"_s, u"2"_s}});
    ASSERT_TRUE(xDesk.fXdotoolF({u"key"_s, u"F9"_s}));
    ASSERT_TRUE(fWaitAuditLinesF(2, 15000)) << sAuditTextF().toStdString();
    // the fly-out is on the screen
    EXPECT_TRUE(fWaitForF(
        [&] {
            return TestSupport::RunF(u"xdotool"_s,
                                     {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Tessaro: Meldungen$"_s})
                       .iExit == 0;
        },
        5000));
    // fully in from the screen's edge
    EXPECT_TRUE(fWaitForF(
        [&] {
            return TestSupport::RunF(u"xwininfo"_s, {u"-name"_s, u"Tessaro: Meldungen"_s})
                .sOut.contains(u"Width: 320\n"_s);
        },
        5000));
    QDir().mkpath(QStringLiteral(TESSARO_SHOT_DIR));
    TestSupport::RunF(u"import"_s,
                      {u"-window"_s, u"root"_s, QStringLiteral(TESSARO_SHOT_DIR "/station-no-answer.png")});
    QList<QStringList> Lines = AuditF();
    ASSERT_EQ(Lines.size(), 2) << sAuditTextF().toStdString();
    EXPECT_EQ(Lines[0][iTopic], xDesk.sRequestTopicF());
    EXPECT_EQ(Lines[0][iOutcome], u"angefordert"_s);
    EXPECT_TRUE(Lines[1][iOutcome].startsWith(u"keine Antwort: Kein Messwert 2,0 s nach der Anforderung"_s))
        << Lines[1][iOutcome].toStdString();
    EXPECT_GE(Lines[1][iSinceRequest].toLongLong(), 2000);
    // the answer comes late: typed, with its delay since the request
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"4.5"_s));
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"4.5\r"_s)) << xDesk.sReceivedF().toStdString();
    ASSERT_TRUE(fWaitAuditLinesF(3));
    Lines = AuditF();
    EXPECT_EQ(Lines[2][iOutcome], u"getippt"_s);
    EXPECT_GE(Lines[2][iSinceRequest].toLongLong(), Lines[1][iSinceRequest].toLongLong());
}

} // namespace
