// The helpers of TestSupport.h that only Linux has: root and the unprivileged user.

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

namespace TestSupport {

QByteArray SystemLinesF(const QByteArray& sText)
{
    return sText;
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
