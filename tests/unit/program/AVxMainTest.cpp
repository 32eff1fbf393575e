// The glue unit: the data folder lies below the configuration folder and is created; log lines
// reach the main window's log, error lines with "ERROR: " in front.

#include "app/AVxMain.h"
#include "platform/HostSystem.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class EnvGuard
{
public:
    explicit EnvGuard(const char* sName) : sName_(sName), fHad_(qEnvironmentVariableIsSet(sName)), sOld_(qgetenv(sName))
    {
    }
    ~EnvGuard()
    {
        if (fHad_)
            qputenv(sName_, sOld_);
        else
            qunsetenv(sName_);
    }

private:
    const char* sName_;
    bool fHad_;
    QByteArray sOld_;
};

TEST(DataDir, CreatedBelowTheConfigurationFolder)
{
    QTemporaryDir xTmp;
    ASSERT_TRUE(xTmp.isValid());
    EnvGuard xGuard("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(xTmp.path() + u"/deep/config"_s));
    const QString sDir = sDataDirF();
    EXPECT_EQ(sDir, xTmp.path() + u"/deep/config/Velmora/tessaro/"_s);
    EXPECT_TRUE(QFileInfo(sDir).isDir());
    // a second call finds the folder in place
    EXPECT_EQ(sDataDirF(), sDir);
}

TEST(DataDir, RelativeOrEmptyConfigurationFolderMeansHomeConfig)
{
    QTemporaryDir xTmp;
    ASSERT_TRUE(xTmp.isValid());
    EnvGuard xHome("HOME");
    EnvGuard xXdg("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(xTmp.path()));
    for (const QByteArray& sXdg : {QByteArray(), QByteArray("relative/config")}) {
        qputenv("XDG_CONFIG_HOME", sXdg);
        EXPECT_EQ(sDataRootF(), xTmp.path() + u"/.config"_s) << sXdg.constData();
    }
    EXPECT_EQ(sDataDirF(), xTmp.path() + u"/.config/Velmora/tessaro/"_s);
}

TEST(DataDir, FolderThatCannotBeCreatedRaises)
{
    QTemporaryDir xTmp;
    ASSERT_TRUE(xTmp.isValid());
    QFile xFile(xTmp.filePath(u"file"_s));
    ASSERT_TRUE(xFile.open(QIODevice::WriteOnly));
    xFile.close();
    // a file stands where a folder is needed
    EXPECT_THROW(sDataDirInF(xTmp.filePath(u"file"_s)), Exception);
}

TEST(Log, LinesReachTheTargetErrorsWithPrefix)
{
    QStringList Lines;
    SetVxLogTargetP([&Lines](const QString& s) { Lines << s; });
    VxLogP(u"Config load"_s);
    VxLogErrorP(u"Config load"_s, 0, 2);
    SetVxLogTargetP(nullptr);
    // without a target the line goes to standard error and not to the old target
    VxLogP(u"after the window"_s);
    EXPECT_EQ(Lines, (QStringList{u"Config load"_s, u"ERROR: Config load"_s}));
}

} // namespace
