// The INI file where Linux's limits stop a save: the file size limit (which holds for root as
// well) and permissions (as the unprivileged user when run as root). The old file must survive.

#include "platform/ini/IniFile.h"
#include "tests/support/TestSupport.h"
#include "tests/unit/ini/IniFileFixture.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

TEST_F(IniFile, SaveCutShortByTheFileSizeLimitLeavesTheOldFile)
{
    // The file size limit holds for root as well: the new text cannot be written completely.
    WriteFileP(sPathF(), "[Main]\nedHost=alpha\n");
    TIniFile xIni(sPathF());
    rlimit xOld{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &xOld), 0);
    const auto SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit xSmall = xOld;
    xSmall.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &xSmall), 0);
    QString sError;
    try {
        xIni.WriteStringP(u"Main"_s, u"edHost"_s, QString(200, u'x'));
    } catch (const EIniError& e) {
        sError = e.Message();
    }
    ::setrlimit(RLIMIT_FSIZE, &xOld);
    std::signal(SIGXFSZ, SavedHandler);

    EXPECT_TRUE(sError.contains(u"cannot be written"_s)) << sError.toStdString();
    EXPECT_EQ(ReadFileF(sPathF()), QByteArray("[Main]\nedHost=alpha\n"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{u"tessaro.ini"_s});
    // The change is still pending and reaches the file once saving works again.
    EXPECT_TRUE(xIni.fModifiedF());
    xIni.UpdateFileP();
    EXPECT_EQ(TIniFile(sPathF()).sReadStringF(u"Main"_s, u"edHost"_s, QString()), QString(200, u'x'));
}

TEST_F(IniFile, NoWritePermission)
{
    if (TestSupport::fRootF()) {
        // Root passes every permission check, so the case runs again in a child of this program
        // that has given up root.
        TestSupport::RunAsUnprivilegedP();
        return;
    }
    WriteFileP(sPathF(), "[Main]\nedHost=alpha\n");
    TIniFile xIni(sPathF());
    ASSERT_TRUE(QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_THROW(xIni.WriteStringP(u"Main"_s, u"edHost"_s, u"beta"_s), EIniError);
    ASSERT_TRUE(QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(ReadFileF(sPathF()), QByteArray("[Main]\nedHost=alpha\n"));

    // A file that cannot be read loads as empty and is not overwritten by what little is known.
    ASSERT_TRUE(QFile::setPermissions(sPathF(), QFile::WriteOwner));
    TIniFile xBlind(sPathF());
    EXPECT_FALSE(xBlind.sLoadErrorF().isEmpty());
    EXPECT_THROW(xBlind.WriteStringP(u"Main"_s, u"edPort"_s, u"1"_s), EIniError);
    ASSERT_TRUE(QFile::setPermissions(sPathF(), QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(ReadFileF(sPathF()), QByteArray("[Main]\nedHost=alpha\n"));
}
