// The glue unit on Linux: the data folder lies below the user's configuration folder
// ($XDG_CONFIG_HOME when it is an absolute path, else ~/.config) and is created.

#include "app/AVxMain.h"
#include "platform/HostSystem.h"
#include "tests/support/EnvGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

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

} // namespace
