// Version text of program files and the computer name.

#include "Vx/core/VxConsoleWin.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>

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

class VersionFileTest : public testing::Test
{
protected:
    QString sCopyF(const QString& sName, qint64 iSize = -1)
    {
        QFile xSource(QCoreApplication::applicationFilePath());
        EXPECT_TRUE(xSource.open(QIODevice::ReadOnly));
        QByteArray Data = iSize < 0 ? xSource.readAll() : xSource.read(iSize);
        return sWriteF(sName, Data);
    }

    QString sWriteF(const QString& sName, const QByteArray& Data)
    {
        const QString sPath = xDir.filePath(sName);
        QFile xFile(sPath);
        EXPECT_TRUE(xFile.open(QIODevice::WriteOnly));
        EXPECT_EQ(xFile.write(Data), Data.size());
        return sPath;
    }

    QTemporaryDir xDir;
};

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
    QByteArray Program = xProgram.readAll();
    // A section table that points far beyond the end of the file.
    QByteArray BadTable = Program;
    const Elf64_Off iFar = Elf64_Off(1) << 62;
    std::memcpy(BadTable.data() + offsetof(Elf64_Ehdr, e_shoff), &iFar, sizeof iFar);
    // A section-name table index past the last section.
    QByteArray BadNames = Program;
    const Elf64_Half wNames = 0xfff0;
    std::memcpy(BadNames.data() + offsetof(Elf64_Ehdr, e_shstrndx), &wNames, sizeof wNames);

    const QString aFiles[] = {
        sWriteF(u"text.txt"_s, "no program\n"),
        sWriteF(u"empty"_s, QByteArray()),
        sCopyF(u"head"_s, 64),
        sCopyF(u"half"_s, Program.size() / 2),
        sWriteF(u"badtable"_s, BadTable),
        sWriteF(u"badnames"_s, BadNames),
        xDir.filePath(u"missing"_s),
        xDir.path(),
        u"/bin/sh"_s, // a program of another project
    };
    for (const QString& sFile : aFiles) {
        quint16 aw[4] = {};
        EXPECT_FALSE(fFileVersionF(aw[0], aw[1], aw[2], aw[3], sFile)) << sFile.toStdString();
        EXPECT_EQ(sVersionF(sFile), u"V????"_s) << sFile.toStdString();
    }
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
    EXPECT_EQ(sComputerNameF(), sComputerNameFromHostF(QSysInfo::machineHostName()));
    EXPECT_FALSE(sComputerNameF().contains(u'.'));
}

} // namespace
