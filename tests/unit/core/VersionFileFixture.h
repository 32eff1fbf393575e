#pragma once
// The version tests' fixture: files written into a temporary folder, copies of this test program
// whole or cut, and the check that a file gives no version of ours.

#include "Vx/core/VxConsoleWin.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

    static void ExpectNoVersionP(const QString& sFile)
    {
        quint16 aw[4] = {};
        EXPECT_FALSE(fFileVersionF(aw[0], aw[1], aw[2], aw[3], sFile)) << sFile.toStdString();
        EXPECT_EQ(sVersionF(sFile), QStringLiteral("V????")) << sFile.toStdString();
    }

    QTemporaryDir xDir;
};
