// The glue unit: the data folder lies below the given folder and is created, or the reason it
// cannot be is raised; log lines reach the main window's log, error lines with "ERROR: " in
// front. (Below the configuration folder on Linux: AVxMainLinuxTest.cpp.)

#include "app/AVxMain.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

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
