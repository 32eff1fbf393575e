#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

namespace TestSupport {

bool fWaitForF(const std::function<bool()>& fCond, int iTimeoutMs)
{
    QDeadlineTimer xDeadline(iTimeoutMs);
    while (!fCond()) {
        if (xDeadline.hasExpired())
            return fCond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!fCond())
            QThread::usleep(200);
    }
    return true;
}

quint16 iFreeTcpPortF()
{
    QTcpServer xServer;
    if (!xServer.listen(QHostAddress::LocalHost, 0))
        return 0;
    return xServer.serverPort();
}

QString sTakeOutputF(QProcess& xProc)
{
    QString sOutput = xProc.property("tessaroOutput").toString();
    xProc.setProperty("tessaroOutput", QString());
    if (xProc.isOpen())
        sOutput += QString::fromLocal8Bit(xProc.readAll());
    return sOutput;
}

bool fStartAndWaitForLineF(QProcess& xProc, const QString& sProgram, const QStringList& Args, const QString& sReadyText,
                           int iTimeoutMs)
{
    xProc.setProcessChannelMode(QProcess::MergedChannels);
    xProc.start(sProgram, Args);
    if (!xProc.waitForStarted(iTimeoutMs)) {
        ADD_FAILURE() << "cannot start " << sProgram.toStdString() << ": " << xProc.errorString().toStdString();
        return false;
    }
    QString sOutput;
    const bool fReady = fWaitForF(
        [&] {
            sOutput += QString::fromLocal8Bit(xProc.readAll());
            return sOutput.contains(sReadyText) || xProc.state() == QProcess::NotRunning;
        },
        iTimeoutMs);
    xProc.setProperty("tessaroOutput", sOutput);
    if (!fReady || !sOutput.contains(sReadyText)) {
        ADD_FAILURE() << sProgram.toStdString() << " did not print \"" << sReadyText.toStdString()
                      << "\"; output so far:\n"
                      << sOutput.toStdString();
        return false;
    }
    return true;
}

TRun RunF(const QString& sProgram, const QStringList& Args, int iTimeoutMs)
{
    QProcess xProc;
    xProc.start(sProgram, Args);
    TRun x;
    if (!xProc.waitForStarted(iTimeoutMs) || !xProc.waitForFinished(iTimeoutMs)) {
        ADD_FAILURE() << sProgram.toStdString() << " did not run to its end: " << xProc.errorString().toStdString();
        StopProcessP(xProc);
        return x;
    }
    x.iExit = xProc.exitStatus() == QProcess::NormalExit ? xProc.exitCode() : -1;
    x.sOut = QString::fromUtf8(xProc.readAllStandardOutput());
    x.sErr = QString::fromUtf8(xProc.readAllStandardError());
    return x;
}

void StopProcessP(QProcess& xProc, int iGraceMs)
{
    if (xProc.state() == QProcess::NotRunning)
        return;
    xProc.terminate();
    if (!xProc.waitForFinished(iGraceMs)) {
        xProc.kill();
        xProc.waitForFinished(iGraceMs);
    }
}

bool fRootF()
{
    return ::geteuid() == 0;
}

void RunAsUnprivilegedP(int iTimeoutMs)
{
    constexpr uid_t iNobody = 65534;
    const ::testing::TestInfo* xTest = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(xTest, nullptr);
    QTemporaryDir Home;
    ASSERT_TRUE(Home.isValid());
    ASSERT_TRUE(QFile::setPermissions(Home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
    const QString sChildTemp = Home.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkdir(sChildTemp));
    ASSERT_EQ(::chown(QFile::encodeName(sChildTemp).constData(), iNobody, iNobody), 0);

    const QString sCase = QString::fromUtf8(xTest->test_suite_name()) + u'.' + QString::fromUtf8(xTest->name());
    QProcess Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("TMPDIR"), sChildTemp);
    Env.insert(QStringLiteral("HOME"), sChildTemp);
    Env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    Env.remove(QStringLiteral("GTEST_OUTPUT")); // this run's report is not the child's to write
    Child.setProcessEnvironment(Env);
    Child.setProcessChannelMode(QProcess::MergedChannels);
    Child.setChildProcessModifier([] {
        // Between fork and exec: only async-signal-safe calls.
        if (::setgroups(0, nullptr) != 0 || ::setgid(iNobody) != 0 || ::setuid(iNobody) != 0) {
            static const char sWhy[] = "cannot become the unprivileged user 65534\n";
            [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, sWhy, sizeof sWhy - 1);
            ::_exit(126);
        }
    });
    Child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + sCase});
    const bool fEnded = Child.waitForFinished(iTimeoutMs);
    if (!fEnded)
        StopProcessP(Child);
    // Indented, so that the child's summary is not taken for this run's own.
    QString sOutput = QString::fromLocal8Bit(Child.readAll());
    sOutput.replace(u'\n', QStringLiteral("\n    ")).prepend(QStringLiteral("    "));
    ASSERT_TRUE(fEnded) << "the case did not end in time as 65534:\n" << sOutput.toStdString();
    EXPECT_EQ(Child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Child.exitCode(), 0) << sOutput.toStdString();
    EXPECT_TRUE(sOutput.contains(QStringLiteral("\n    [       OK ] ") + sCase) &&
                !sOutput.contains(QStringLiteral("[  SKIPPED ]")))
        << "the case did not run as 65534:\n"
        << sOutput.toStdString();
}

} // namespace TestSupport
