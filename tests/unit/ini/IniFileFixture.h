#pragma once
// The INI file tests' fixture: a temporary folder with files written and read as bytes.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Failures show file texts as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

class IniFile : public ::testing::Test
{
protected:
    QString sPathF(const QString& sName = QStringLiteral("tessaro.ini")) const { return Dir.filePath(sName); }

    void WriteFileP(const QString& sPath, const QByteArray& Data)
    {
        QFile f(sPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(Data), Data.size());
    }

    static QByteArray ReadFileF(const QString& sPath)
    {
        QFile f(sPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir Dir;
};
