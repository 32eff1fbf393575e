// Version text of program files and the computer name.

#include "Vx/core/VxConsoleWin.h"
#include "tests/unit/core/VersionFileFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(VersionTest, VersionText)
{
    const struct
    {
        quint16 aw[4];
        QString sExpected;
    } aCases[] = {
        {{2, 10, 0, 1}, u"V2.10.0.1"_s},       {{0, 0, 0, 0}, u"V0000"_s}, {{1, 1, 0, 0}, u"V1100"_s},
        {{1, 0, 0, 12}, u"V1.0.0.12"_s},       {{9, 9, 9, 9}, u"V9999"_s}, {{10, 0, 0, 0}, u"V10.0.0.0"_s},
        {{65535, 0, 0, 0}, u"V65535.0.0.0"_s},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(sVersionTextF(c.aw[0], c.aw[1], c.aw[2], c.aw[3]), c.sExpected);
}

TEST(VersionTest, RunningProgramHasTheProjectVersion)
{
    quint16 aw[4] = {};
    ASSERT_TRUE(fFileVersionF(aw[0], aw[1], aw[2], aw[3]));
    EXPECT_EQ(aw[0], TESSARO_VERSION_MAJOR);
    EXPECT_EQ(aw[1], TESSARO_VERSION_MINOR);
    EXPECT_EQ(aw[2], TESSARO_VERSION_RELEASE);
    EXPECT_EQ(aw[3], TESSARO_VERSION_BUILD + 0);
    EXPECT_EQ(sVersionF(), sVersionTextF(aw[0], aw[1], aw[2], aw[3]));
}

TEST_F(VersionFileTest, OwnProgramFilesCarryTheirVersion)
{
    const QString sExpected = sVersionF();
    EXPECT_EQ(sVersionF(QCoreApplication::applicationFilePath()), sExpected);
    EXPECT_EQ(sVersionF(sCopyF(u"copy"_s)), sExpected);
}

TEST_F(VersionFileTest, FilesWithoutVersionGiveTheFallback)
{
    QFile xProgram(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(xProgram.open(QIODevice::ReadOnly));
    const qint64 iProgramSize = xProgram.size();
    // Cut programs, files of no program, and what is no file; each system adds its own
    // (VersionElfTest.cpp, VersionPeTest.cpp).
    const QString aFiles[] = {
        sWriteF(u"text.txt"_s, "no program\n"), sWriteF(u"empty"_s, QByteArray()), sCopyF(u"head"_s, 64),
        sCopyF(u"half"_s, iProgramSize / 2),    xDir.filePath(u"missing"_s),       xDir.path(),
    };
    for (const QString& sFile : aFiles)
        ExpectNoVersionP(sFile);
}

TEST(VersionTest, ComputerNameIsTheHostNameUpToTheFirstDot)
{
    const struct
    {
        QString sHost, sExpected;
    } aCases[] = {
        {u"build7.example.org"_s, u"build7"_s},
        {u"build7"_s, u"build7"_s},
        {QString(), u"?"_s},
        {u".local"_s, u"?"_s},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(sComputerNameFromHostF(c.sHost), c.sExpected) << c.sHost.toStdString();
    // The system's own name of this computer: the host name on Linux, the NetBIOS name on Windows
    // (upper case, at most 15 characters of the host name).
    const QString sComputer = sComputerNameF();
    EXPECT_NE(sComputer, u"?"_s);
    EXPECT_TRUE(sComputerNameFromHostF(QSysInfo::machineHostName()).startsWith(sComputer, Qt::CaseInsensitive))
        << sComputer.toStdString() << " / " << QSysInfo::machineHostName().toStdString();
    EXPECT_FALSE(sComputerNameF().contains(u'.'));
}

} // namespace
