// The program's object on a private session bus and the built `tessaro --request-reading`
// calling it, without a display: every answer of the running program (handed over, switched
// off, not connected, still starting, any other error) becomes its exit code and German message
// on standard error, no running Tessaro and no bus are told apart from a refusal, arguments a
// caller sends are refused without reaching the window, and of two programs in one session
// exactly one owns the name.

#include "platform/dbus/SessionService.h"
#include "tests/integration/request/PrivateSessionBus.h"
#include "tests/support/RequestAnswerCases.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

struct TCommandRun
{
    int iExit = -1;
    QString sOut;
    QString sErr;
};

class SessionCommand : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(xBus.fStartF()); }
    void TearDown() override
    {
        xService.reset();
        QDBusConnection::disconnectFromBus(u"service"_s);
        QDBusConnection::disconnectFromBus(u"second"_s);
    }

    // The program's object, owning the name on the private bus.
    void ServeP()
    {
        xService = std::make_unique<TSessionService>(QDBusConnection::connectToBus(xBus.sAddressF(), u"service"_s));
        ASSERT_EQ(xService->eClaimF(), TSessionService::TClaim::Owned);
    }

    // A program run to its end while this process's event loop serves the object.
    TCommandRun RunP(const QString& sProgram, const QStringList& Args, const QString& sBusAddress)
    {
        QProcess xProc;
        QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
        xEnv.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, sBusAddress);
        // The command needs no display.
        xEnv.remove(u"DISPLAY"_s);
        xEnv.remove(u"WAYLAND_DISPLAY"_s);
        xEnv.insert(u"LANG"_s, u"C.UTF-8"_s);
        xProc.setProcessEnvironment(xEnv);
        xProc.start(sProgram, Args);
        TCommandRun x;
        if (!xProc.waitForStarted(10000)) {
            ADD_FAILURE() << "cannot start " << sProgram.toStdString();
            return x;
        }
        if (!fWaitForF([&] { return xProc.state() == QProcess::NotRunning; }, 30000)) {
            ADD_FAILURE() << sProgram.toStdString() << " did not end";
            TestSupport::StopProcessP(xProc);
            return x;
        }
        x.iExit = xProc.exitStatus() == QProcess::NormalExit ? xProc.exitCode() : -1;
        x.sOut = QString::fromUtf8(xProc.readAllStandardOutput());
        x.sErr = QString::fromUtf8(xProc.readAllStandardError());
        return x;
    }

    TCommandRun RequestP(const QString& sBusAddress = QString())
    {
        return RunP(QString::fromUtf8(TESSARO_PROGRAM), {u"--request-reading"_s},
                    sBusAddress.isEmpty() ? xBus.sAddressF() : sBusAddress);
    }

    TPrivateSessionBus xBus;
    std::unique_ptr<TSessionService> xService;
};

TEST_F(SessionCommand, EveryAnswerOfTheProgramBecomesExitCodeAndMessage)
{
    const std::vector<TRequestAnswerCase> Cases = RequestAnswerCasesF();
    ServeP();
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
        const TCommandRun x = RequestP();
        EXPECT_EQ(x.iExit, c.iExit) << x.sErr.toStdString();
        EXPECT_EQ(iCalled, c.Answer ? 1 : 0);
        if (c.sMessageContains.isEmpty()) {
            EXPECT_EQ(x.sErr, QString());
        } else {
            EXPECT_TRUE(x.sErr.contains(c.sMessageContains)) << x.sErr.toStdString();
        }
        EXPECT_EQ(x.sOut, QString());
    }
}

TEST_F(SessionCommand, NoRunningProgramAndNoBusAreToldApart)
{
    // nobody owns the name on this bus
    TCommandRun x = RequestP();
    EXPECT_EQ(x.iExit, iExitNotRunning);
    EXPECT_TRUE(x.sErr.contains(u"Tessaro läuft in dieser Sitzung nicht."_s)) << x.sErr.toStdString();
    // no bus at all
    x = RequestP(u"unix:path=/nonexistent/tessaro-no-bus"_s);
    EXPECT_EQ(x.iExit, iExitNotRunning);
    EXPECT_TRUE(x.sErr.contains(u"Keine Sitzungs-D-Bus"_s)) << x.sErr.toStdString();
}

TEST_F(SessionCommand, WhatACallerSendsNeverReachesTheWindow)
{
    ServeP();
    int iRequests = 0;
    int iShows = 0;
    xService->OnRequestReading = [&] { ++iRequests; };
    xService->OnShow = [&] { ++iShows; };
    const QString sDest = u"--dest="_s + QString::fromUtf16(sSessionServiceName);
    const QString sPath = QString::fromUtf16(sSessionObjectPath);
    const QString sIface = QString::fromUtf16(sSessionInterface);
    const QStringList Calls[] = {
        {sIface + u".RequestReading"_s, u"string:12.5\r"_s},
        {sIface + u".Show"_s, u"string:rm -rf ~"_s},
        {sIface + u".RequestReading"_s, u"int32:7"_s, u"string:x"_s},
        {sIface + u".Type"_s, u"string:12.5"_s},
        {u"com.velmora.Other.RequestReading"_s},
    };
    for (const QStringList& Call : Calls) {
        SCOPED_TRACE(Call.join(u' ').toStdString());
        const TCommandRun x = RunP(u"dbus-send"_s, QStringList{u"--session"_s, u"--print-reply"_s, sDest, sPath} + Call,
                                   xBus.sAddressF());
        EXPECT_NE(x.iExit, 0) << x.sOut.toStdString();
        EXPECT_TRUE(x.sErr.contains(u"Error"_s)) << x.sErr.toStdString();
    }
    EXPECT_EQ(iRequests, 0);
    EXPECT_EQ(iShows, 0);
    // the methods themselves still answer
    EXPECT_EQ(RequestP().iExit, iExitOk);
    EXPECT_EQ(iRequests, 1);
}

TEST_F(SessionCommand, OfTwoProgramsInOneSessionExactlyOneOwnsTheName)
{
    ServeP();
    int iRequests = 0;
    xService->OnRequestReading = [&] { ++iRequests; };
    TSessionService xSecond(QDBusConnection::connectToBus(xBus.sAddressF(), u"second"_s));
    EXPECT_EQ(xSecond.eClaimF(), TSessionService::TClaim::OtherRuns);
    // a request reaches the first, once
    EXPECT_EQ(RequestP().iExit, iExitOk);
    EXPECT_EQ(iRequests, 1);
    // once the first ends, the name is free for the next start
    xService.reset();
    QDBusConnection::disconnectFromBus(u"service"_s);
    TSessionService xThird(QDBusConnection::connectToBus(xBus.sAddressF(), u"third"_s));
    EXPECT_EQ(xThird.eClaimF(), TSessionService::TClaim::Owned);
    QDBusConnection::disconnectFromBus(u"third"_s);
    // without a bus nothing guards, and the reason says so
    TSessionService xNoBus(QDBusConnection::connectToBus(u"unix:path=/nonexistent/tessaro-no-bus"_s, u"nobus"_s));
    EXPECT_EQ(xNoBus.eClaimF(), TSessionService::TClaim::NoGuard);
    EXPECT_TRUE(xNoBus.sNoGuardWhyF().contains(u"zweiter Start"_s)) << xNoBus.sNoGuardWhyF().toStdString();
    QDBusConnection::disconnectFromBus(u"nobus"_s);
}

TEST_F(SessionCommand, HelpListsTheCommandAndWrongArgumentsAreRefused)
{
    TCommandRun x = RunP(QString::fromUtf8(TESSARO_PROGRAM), {u"--help"_s}, xBus.sAddressF());
    EXPECT_EQ(x.iExit, 0);
    EXPECT_TRUE(x.sOut.contains(u"--request-reading"_s)) << x.sOut.toStdString();
    EXPECT_TRUE(x.sOut.contains(u"--version"_s)) << x.sOut.toStdString();
    x = RunP(QString::fromUtf8(TESSARO_PROGRAM), {u"--version"_s}, xBus.sAddressF());
    EXPECT_EQ(x.iExit, 0);
    EXPECT_TRUE(x.sOut.startsWith(u"tessaro 1."_s)) << x.sOut.toStdString();
    ServeP();
    int iRequests = 0;
    xService->OnRequestReading = [&] { ++iRequests; };
    x = RunP(QString::fromUtf8(TESSARO_PROGRAM), {u"--request-reading"_s, u"--bogus"_s}, xBus.sAddressF());
    EXPECT_EQ(x.iExit, iExitArguments);
    EXPECT_TRUE(x.sErr.contains(u"bogus"_s)) << x.sErr.toStdString();
    EXPECT_EQ(iRequests, 0);
}

} // namespace
