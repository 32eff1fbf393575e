// One Tessaro per user and the request from outside on a local socket, with real sockets and
// the callers in threads of their own (as another process would call): every answer of the
// running program becomes the caller's exit code and German message; whatever else a caller
// sends is refused, logged as printable text and never reaches the window; a second start
// finds the first and has its window shown; no running program is told apart from a refusal; a
// socket left behind by a program that died does not block the next start; a caller that says
// nothing does not block the next; only the user may connect.

#include "platform/localsocket/LocalInstance.h"
#include "tests/integration/instance/LocalSocketFiles.h"
#include "tests/support/RequestAnswerCases.h"
#include "tests/support/TestSupport.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

// Runs Call in a thread of its own while this thread's event loop serves the program's side.
template <typename T> T xCalledF(std::function<T()> Call)
{
    std::future<T> xResult = std::async(std::launch::async, std::move(Call));
    EXPECT_TRUE(
        fWaitForF([&] { return xResult.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000))
        << "the caller did not end";
    return xResult.get();
}

struct TRequestRun
{
    int iExit = -1;
    QString sMessage;
};

// What a caller of its own making gets back for the bytes sSent.
QByteArray sRawAnswerF(const QString& sServerName, const QByteArray& sSent)
{
    QLocalSocket xSocket;
    xSocket.connectToServer(sServerName);
    if (!xSocket.waitForConnected(10000))
        return "no connection: " + xSocket.errorString().toUtf8();
    xSocket.write(sSent);
    xSocket.waitForBytesWritten(10000);
    while (xSocket.state() == QLocalSocket::ConnectedState && xSocket.waitForReadyRead(10000)) {
    }
    return xSocket.readAll();
}

class LocalInstance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xDir.isValid());
        sName = sTestServerNameF(xDir.path());
    }

    // The program's side, owning the name, its log kept.
    std::unique_ptr<TLocalInstanceService> xServedF()
    {
        auto x = std::make_unique<TLocalInstanceService>(sName);
        EXPECT_EQ(x->eClaimF(), TInstanceService::TClaim::Owned) << x->sNoGuardWhyF().toStdString();
        x->OnLog = [this](const QString& sLine) { LogLines << sLine; };
        return x;
    }

    TRequestRun RequestF()
    {
        const QString sServer = sName;
        return xCalledF<TRequestRun>([sServer] {
            TRequestRun x;
            x.iExit = iLocalRequestReadingF(sServer, x.sMessage);
            return x;
        });
    }

    // What a second start gets when it asks the program on the name to show its window.
    std::pair<bool, QString> ShowRunningF()
    {
        const QString sServer = sName;
        return xCalledF<std::pair<bool, QString>>([sServer] {
            QString sWhy;
            const bool fShown = fLocalShowRunningF(sServer, sWhy);
            return std::make_pair(fShown, sWhy);
        });
    }

    QTemporaryDir xDir;
    QString sName;
    QStringList LogLines;
};

TEST_F(LocalInstance, EveryAnswerOfTheProgramBecomesExitCodeAndMessage)
{
    std::vector<TRequestAnswerCase> Cases = RequestAnswerCasesF();
    // a line protocol: the reason comes on one line
    Cases.push_back({"a reason of two lines",
                     [] { throw ERequestRefused(ERequestRefused::TReason::Off, u"Zeile eins\nZeile zwei"_s); },
                     iExitRequestOff, u"Zeile eins Zeile zwei"_s});
    const auto xService = xServedF();
    for (const TRequestAnswerCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        int iCalled = 0;
        if (c.Answer)
            xService->OnRequestReading = [&] {
                ++iCalled;
                c.Answer();
            };
        else
            xService->OnRequestReading = nullptr;
        const TRequestRun x = RequestF();
        EXPECT_EQ(x.iExit, c.iExit) << x.sMessage.toStdString();
        EXPECT_EQ(iCalled, c.Answer ? 1 : 0);
        if (c.sMessageContains.isEmpty())
            EXPECT_EQ(x.sMessage, QString());
        else
            EXPECT_TRUE(x.sMessage.contains(c.sMessageContains)) << x.sMessage.toStdString();
    }
    EXPECT_TRUE(LogLines.isEmpty()) << LogLines.join(u'\n').toStdString();
}

struct TRefusedCase
{
    const char* sName;
    QByteArray sSent;
};

TEST_F(LocalInstance, WhatACallerSendsBeyondTheTwoCommandsIsRefusedAndLogged)
{
    const TRefusedCase Cases[] = {
        {"a value to type", "12.5\n"},
        {"a command with an argument", "request-reading 12.5\n"},
        {"a command with a carriage return", "show\r\n"},
        {"a command in capitals", "SHOW\n"},
        {"an empty line", "\n"},
        {"bytes that are no text", QByteArray("\x00\xff\x1b[A\n", 6)},
        {"a line longer than a command", QByteArray(200, 'A') + '\n'},
        {"a long stream without a line end", QByteArray(100, 'B')},
    };
    const auto xService = xServedF();
    int iRequests = 0;
    int iShows = 0;
    xService->OnRequestReading = [&] { ++iRequests; };
    xService->OnShow = [&] { ++iShows; };
    for (const TRefusedCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        LogLines.clear();
        const QString sServer = sName;
        const QByteArray sSent = c.sSent;
        const QByteArray sAnswer = xCalledF<QByteArray>([sServer, sSent] { return sRawAnswerF(sServer, sSent); });
        EXPECT_TRUE(sAnswer.startsWith("unknown ")) << sAnswer.constData();
        ASSERT_EQ(LogLines.size(), 1) << LogLines.join(u'\n').toStdString();
        EXPECT_TRUE(LogLines.front().contains(u"abgelehnt"_s)) << LogLines.front().toStdString();
        // the log shows what came as printable text, never the raw bytes
        for (const QChar c16 : LogLines.front())
            EXPECT_TRUE(c16.unicode() >= 0x20 && c16.unicode() != 0x7f) << LogLines.front().toStdString();
    }
    EXPECT_EQ(iRequests, 0);
    EXPECT_EQ(iShows, 0);
    // the two commands themselves still answer
    EXPECT_EQ(RequestF().iExit, iExitOk);
    EXPECT_EQ(iRequests, 1);
}

TEST_F(LocalInstance, ASecondStartFindsTheFirstAndHasItsWindowShown)
{
    auto xFirst = xServedF();
    int iShows = 0;
    int iRequests = 0;
    xFirst->OnShow = [&] { ++iShows; };
    xFirst->OnRequestReading = [&] { ++iRequests; };
    TLocalInstanceService xSecond(sName);
    EXPECT_EQ(xSecond.eClaimF(), TInstanceService::TClaim::OtherRuns);
    const auto xShown = xCalledF<std::pair<bool, QString>>([&xSecond] {
        QString sWhy;
        const bool fShown = xSecond.fShowRunningF(sWhy);
        return std::make_pair(fShown, sWhy);
    });
    EXPECT_TRUE(xShown.first) << xShown.second.toStdString();
    EXPECT_EQ(iShows, 1);
    // a request reaches the first, once
    EXPECT_EQ(RequestF().iExit, iExitOk);
    EXPECT_EQ(iRequests, 1);
    // once the first ends, the name is free for the next start
    xFirst.reset();
    TLocalInstanceService xThird(sName);
    EXPECT_EQ(xThird.eClaimF(), TInstanceService::TClaim::Owned) << xThird.sNoGuardWhyF().toStdString();
}

TEST_F(LocalInstance, NoRunningProgramIsToldApartFromARefusal)
{
    const TRequestRun x = RequestF();
    EXPECT_EQ(x.iExit, iExitNotRunning);
    EXPECT_TRUE(x.sMessage.contains(u"Tessaro läuft in dieser Sitzung nicht."_s)) << x.sMessage.toStdString();
    const auto xShown = ShowRunningF();
    EXPECT_FALSE(xShown.first);
    EXPECT_TRUE(xShown.second.contains(u"läuft in dieser Sitzung nicht"_s)) << xShown.second.toStdString();
}

TEST_F(LocalInstance, ASocketLeftByAProgramThatDiedDoesNotBlockTheNextStart)
{
    QString sWhy;
    if (!fLeaveStaleSocketF(sName, sWhy))
        GTEST_SKIP() << sWhy.toStdString();
    // the socket is there and nobody answers on it
    EXPECT_EQ(RequestF().iExit, iExitNotRunning);
    const auto xService = xServedF();
    int iRequests = 0;
    xService->OnRequestReading = [&] { ++iRequests; };
    EXPECT_EQ(RequestF().iExit, iExitOk);
    EXPECT_EQ(iRequests, 1);
}

TEST_F(LocalInstance, ACallerThatSaysNothingDoesNotBlockTheNext)
{
    const auto xService = xServedF();
    int iRequests = 0;
    xService->OnRequestReading = [&] { ++iRequests; };
    QLocalSocket xSilent;
    xSilent.connectToServer(sName);
    ASSERT_TRUE(xSilent.waitForConnected(10000));
    EXPECT_EQ(RequestF().iExit, iExitOk);
    EXPECT_EQ(iRequests, 1);
    EXPECT_EQ(xSilent.state(), QLocalSocket::ConnectedState);
}

TEST_F(LocalInstance, OnlyTheUserMayConnect)
{
    // even for a user whose new files are open to everyone
    const TOpenFileCreation xOpen;
    const auto xService = xServedF();
    const std::optional<bool> fOthers = fOthersMayConnectF(sName);
    if (!fOthers)
        GTEST_SKIP() << "the server is no file here; its pipe carries the user's access rules";
    EXPECT_FALSE(*fOthers);
}

TEST_F(LocalInstance, ANameTakenByAnotherUsersProgramIsNeitherAskedNorObeyed)
{
    QProcess xForeign;
    QString sWhy;
    if (!fStartForeignServerF(sName, xForeign, sWhy))
        GTEST_SKIP() << sWhy.toStdString();
    const QString sForeign = u"gehört nicht zu Tessaro dieses Benutzers"_s;
    // the request is not sent
    const TRequestRun x = RequestF();
    EXPECT_EQ(x.iExit, iExitFailed);
    EXPECT_TRUE(x.sMessage.contains(sForeign)) << x.sMessage.toStdString();
    // a second start neither has that program show a window nor ends
    const auto xShown = ShowRunningF();
    EXPECT_FALSE(xShown.first);
    EXPECT_TRUE(xShown.second.contains(sForeign)) << xShown.second.toStdString();
    TLocalInstanceService xMine(sName);
    EXPECT_EQ(xMine.eClaimF(), TInstanceService::TClaim::NoGuard);
    EXPECT_TRUE(xMine.sNoGuardWhyF().contains(sForeign)) << xMine.sNoGuardWhyF().toStdString();
    // the other program heard nothing
    TestSupport::StopProcessP(xForeign);
    const QString sHeard = QString::fromUtf8(xForeign.readAll());
    EXPECT_FALSE(sHeard.contains(u"got"_s)) << sHeard.toStdString();
}

TEST(LocalServerName, EveryUserHasANameOfHisOwnWithoutAPathSeparator)
{
    const QString Users[] = {u"anna"_s,          u"Anna"_s,    u"anna maier"_s, u"anna_maier"_s, u"anna_20maier"_s,
                             u"VELMORA\\anna"_s, u"../anna"_s, u"Jörg"_s,       u"J_c3_b6rg"_s,  QString()};
    QStringList Names;
    for (const QString& sUser : Users) {
        const QString sName = sLocalServerNameF(sUser);
        EXPECT_TRUE(sName.startsWith(u"tessaro"_s)) << sName.toStdString();
        EXPECT_FALSE(sName.contains(u'\\') || sName.contains(u'/')) << sName.toStdString();
        EXPECT_FALSE(Names.contains(sName)) << "two users share " << sName.toStdString();
        Names << sName;
    }
    EXPECT_EQ(sLocalServerNameF(u"anna"_s), u"tessaro-anna"_s);
}

} // namespace
