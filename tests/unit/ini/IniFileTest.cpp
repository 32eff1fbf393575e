// The INI file class on real files in a temporary folder: value encodings, names without
// regard to case, file order, the exact text written, and files that are damaged, unreadable
// or cannot be written (the old file must survive every failed save; the limits of Linux in
// IniFilePosixTest.cpp).

#include "platform/ini/IniFile.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/TestSupport.h"
#include "tests/unit/ini/IniFileFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;
using TestSupport::SystemLinesF;

TEST_F(IniFile, IntegersAndBooleansAsTheyAreRead)
{
    struct TCase
    {
        const char* sText;
        int iExpected;  // with the default 77
        bool fExpected; // with the default false
    };
    const TCase Cases[] = {
        {"0", 0, false},
        {"42", 42, true},
        {"-17", -17, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"0x1F", 31, true},
        {"0X1f", 31, true},
        {"0xFFFFFFFF", -1, true},
        {"0x0", 0, false},
        {"2147483648", 77, false}, // out of range: no number
        {"12abc", 77, false},
        {"abc", 77, false},
        {"true", 77, false},
        {"0x", 77, false},
        {"0xG1", 77, false},
        {"", 77, false},
    };
    WriteFileP(sPathF(), [&] {
        QByteArray Data = "[N]\n";
        int i = 0;
        for (const TCase& c : Cases)
            Data += "k" + QByteArray::number(i++) + "=" + c.sText + "\n";
        return Data;
    }());
    TIniFile xIni(sPathF());
    int i = 0;
    for (const TCase& c : Cases) {
        const QString sKey = u"k"_s + QString::number(i++);
        EXPECT_EQ(xIni.iReadIntegerF(u"N"_s, sKey, 77), c.iExpected) << c.sText;
        EXPECT_EQ(xIni.fReadBoolF(u"N"_s, sKey, false), c.fExpected) << c.sText;
    }
    EXPECT_EQ(xIni.iReadIntegerF(u"N"_s, u"missing"_s, 5), 5);
    EXPECT_TRUE(xIni.fReadBoolF(u"missing"_s, u"k0"_s, true));
}

TEST_F(IniFile, WrittenTextOfEveryKind)
{
    const TLocaleGuard Locale(QLocale(QLocale::German, QLocale::Germany));
    {
        TIniFile xIni(sPathF());
        xIni.WriteIntegerP(u"Main"_s, u"iPort"_s, 1883);
        xIni.WriteIntegerP(u"Main"_s, u"iNeg"_s, -3);
        xIni.WriteBoolP(u"Main"_s, u"fOn"_s, true);
        xIni.WriteBoolP(u"Main"_s, u"fOff"_s, false);
        xIni.WriteDateP(u"Main"_s, u"dDay"_s, QDate(2026, 12, 16));
        xIni.WriteTimeP(u"Main"_s, u"dTime"_s, QTime(14, 5, 9));
        xIni.WriteStringP(u"Main"_s, u"sText"_s, u"Größe = 3; # kein Kommentar"_s);
        xIni.WriteStringP(u"General"_s, u"Minimize"_s, u"1"_s);
    }
    EXPECT_EQ(QString::fromUtf8(ReadFileF(sPathF())),
              QString::fromUtf8(SystemLinesF(u"[Main]\n"
                                             "iPort=1883\n"
                                             "iNeg=-3\n"
                                             "fOn=1\n"
                                             "fOff=0\n"
                                             "dDay=16.12.2026\n"
                                             "dTime=14:05:09\n"
                                             "sText=Größe = 3; # kein Kommentar\n"
                                             "\n"
                                             "\n"
                                             "[General]\n"
                                             "Minimize=1\n"_s.toUtf8())));
    TIniFile xIni(sPathF());
    EXPECT_EQ(xIni.dReadDateF(u"Main"_s, u"dDay"_s, QDate()), QDate(2026, 12, 16));
    EXPECT_EQ(xIni.dReadTimeF(u"Main"_s, u"dTime"_s, QTime()), QTime(14, 5, 9));
    EXPECT_EQ(xIni.sReadStringF(u"Main"_s, u"sText"_s, QString()), u"Größe = 3; # kein Kommentar"_s);
}

TEST_F(IniFile, DatesAndTimesFollowTheLocaleAndFallBackOnTheDefault)
{
    struct TCase
    {
        QLocale xLocale;
        QString sDate;
        QString sTime;
    };
    const TCase Cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), u"03.01.2031"_s, u"07:08:09"_s},
        {QLocale(QLocale::English, QLocale::UnitedStates), u"1/3/2031"_s, u"7:08:09 AM"_s},
    };
    for (const TCase& c : Cases) {
        const TLocaleGuard Locale(c.xLocale);
        TIniFile xIni(sPathF());
        xIni.WriteDateP(u"D"_s, u"d"_s, QDate(2031, 1, 3));
        xIni.WriteTimeP(u"D"_s, u"t"_s, QTime(7, 8, 9));
        const QString sTime = xIni.sReadStringF(u"D"_s, u"t"_s, QString());
        EXPECT_EQ(xIni.sReadStringF(u"D"_s, u"d"_s, QString()), c.sDate) << c.xLocale.name().toStdString();
        // The time text of a locale differs between ICU versions only in its blank.
        EXPECT_EQ(QString(sTime).replace(u'\u202f', u' '), QString(c.sTime).replace(u'\u202f', u' '));
        EXPECT_EQ(TIniFile(sPathF()).dReadDateF(u"D"_s, u"d"_s, QDate()), QDate(2031, 1, 3));
        EXPECT_EQ(TIniFile(sPathF()).dReadTimeF(u"D"_s, u"t"_s, QTime()), QTime(7, 8, 9));
    }
    const TLocaleGuard Locale(QLocale(QLocale::German, QLocale::Germany));
    TIniFile xIni(sPathF());
    for (const QString& sBad : {u"gestern"_s, u"32.13.2020"_s, u""_s, u"2031-01-03"_s}) {
        xIni.WriteStringP(u"D"_s, u"d"_s, sBad);
        EXPECT_EQ(xIni.dReadDateF(u"D"_s, u"d"_s, QDate(2000, 2, 29)), QDate(2000, 2, 29)) << sBad.toStdString();
        xIni.WriteStringP(u"D"_s, u"t"_s, sBad);
        EXPECT_EQ(xIni.dReadTimeF(u"D"_s, u"t"_s, QTime(1, 2, 3)), QTime(1, 2, 3)) << sBad.toStdString();
    }
}

TEST_F(IniFile, StringsComeBackAsTheyWereWritten)
{
    const QString Values[] = {
        u""_s,
        u"  zwei Blanks vorn"_s,
        u"hinten\t"_s,
        u"\"in Anführungszeichen\""_s,
        u"\"nur vorn"_s,
        u"\""_s,
        u"a=b=c"_s,
        u"; kein Kommentar"_s,
        u"[keine Sektion]"_s,
        u"<<<END"_s,
        u"Ünïcödé ✓ 𝄞"_s,
    };
    {
        TIniFile xIni(sPathF());
        int i = 0;
        for (const QString& s : Values)
            xIni.WriteStringP(u"S"_s, u"v"_s + QString::number(i++), s);
    }
    TIniFile xIni(sPathF());
    int i = 0;
    for (const QString& s : Values)
        EXPECT_EQ(xIni.sReadStringF(u"S"_s, u"v"_s + QString::number(i++), u"?"_s), s) << s.toStdString();
}

TEST_F(IniFile, NamesWithoutRegardToCase)
{
    WriteFileP(sPathF(), "[Main]\nedHost=alpha\n[Äpfel]\nÖl=1\n");
    TIniFile xIni(sPathF());
    EXPECT_EQ(xIni.sReadStringF(u"MAIN"_s, u"EDHOST"_s, QString()), u"alpha"_s);
    EXPECT_EQ(xIni.sReadStringF(u"äPFEL"_s, u"öl"_s, QString()), u"1"_s);
    EXPECT_TRUE(xIni.fSectionExistsF(u"main"_s));
    EXPECT_TRUE(xIni.fValueExistsF(u"mAiN"_s, u"edhost"_s));
    xIni.WriteStringP(u"main"_s, u"EDHOST"_s, u"beta"_s);
    // One key, written where it stood, under the name it had.
    EXPECT_EQ(ReadFileF(sPathF()), SystemLinesF("[Main]\nedHost=beta\n\n\n[Äpfel]\nÖl=1\n"));
}

TEST_F(IniFile, FileFromAnotherEditor)
{
    // Byte-order mark, CR LF line ends, blanks around names and "=", a one-byte code page.
    WriteFileP(sPathF(), "\xEF\xBB\xBF[Main]\r\n  edHost = alpha \r\n\r\n[ Opt ]\r\nk=v\r\n");
    TIniFile xIni(sPathF());
    EXPECT_TRUE(xIni.sLoadErrorF().isEmpty());
    EXPECT_EQ(xIni.sReadStringF(u"Main"_s, u"edHost"_s, QString()), u"alpha"_s);
    EXPECT_EQ(xIni.sReadStringF(u"Opt"_s, u" k "_s, QString()), u"v"_s);
    WriteFileP(sPathF(), "[Main]\nedName=Gr\xF6\xDF"
                         "e\n");
    EXPECT_EQ(TIniFile(sPathF()).sReadStringF(u"Main"_s, u"edName"_s, QString()), u"Größe"_s);
}

TEST_F(IniFile, FileOrderSectionsAndErasing)
{
    WriteFileP(sPathF(), "; settings\n[B]\nzeta=1\nalpha=2\nmitte=x=y\n\n[A]\nk=v\n");
    TIniFile xIni(sPathF());
    EXPECT_EQ(xIni.ReadSectionsF(), (QStringList{u"B"_s, u"A"_s}));
    EXPECT_EQ(xIni.ReadSectionF(u"b"_s), (QStringList{u"zeta"_s, u"alpha"_s, u"mitte"_s}));
    EXPECT_EQ(xIni.ReadSectionValuesF(u"B"_s), (QStringList{u"zeta=1"_s, u"alpha=2"_s, u"mitte=x=y"_s}));
    EXPECT_TRUE(xIni.ReadSectionF(u"none"_s).isEmpty());

    xIni.WriteStringP(u"B"_s, u"neu"_s, u"3"_s);
    EXPECT_EQ(xIni.ReadSectionF(u"B"_s).last(), u"neu"_s);
    xIni.DeleteKeyP(u"B"_s, u"alpha"_s);
    xIni.EraseSectionP(u"A"_s);
    EXPECT_FALSE(xIni.fSectionExistsF(u"A"_s));
    EXPECT_FALSE(xIni.fValueExistsF(u"B"_s, u"alpha"_s));
    // The comment above the first section is the user's and stays.
    EXPECT_EQ(ReadFileF(sPathF()), SystemLinesF("; settings\n\n\n[B]\nzeta=1\nmitte=x=y\nneu=3\n"));
}

TEST_F(IniFile, UnusableNamesAndValuesAreRefusedAndChangeNothing)
{
    TIniFile xIni(sPathF());
    xIni.WriteStringP(u"S"_s, u"k"_s, u"v"_s);
    const QByteArray Before = ReadFileF(sPathF());
    const QString Keys[] = {u""_s, u"  "_s, u"a=b"_s, u"[x"_s, u";x"_s, u"#x"_s, u"a\nb"_s};
    for (const QString& sKey : Keys)
        EXPECT_THROW(xIni.WriteStringP(u"S"_s, sKey, u"v"_s), EIniError) << sKey.toStdString();
    for (const QString& sSection : {u""_s, u"a]b"_s, u"a\rb"_s})
        EXPECT_THROW(xIni.WriteStringP(sSection, u"k"_s, u"v"_s), EIniError) << sSection.toStdString();
    for (const QString& sValue : {u"zwei\nZeilen"_s, u"cr\r"_s, QString(u"nul"_s + QChar(0) + u"x"_s)})
        EXPECT_THROW(xIni.WriteStringP(u"S"_s, u"k"_s, sValue), EIniError);
    EXPECT_EQ(ReadFileF(sPathF()), Before);
    EXPECT_EQ(xIni.sReadStringF(u"S"_s, u"a=b"_s, u"def"_s), u"def"_s);
}

TEST_F(IniFile, UpdateBracketWritesOnceAtItsEnd)
{
    TIniFile xIni(sPathF());
    xIni.BeginUpdateP();
    xIni.BeginUpdateP();
    xIni.WriteIntegerP(u"S"_s, u"a"_s, 1);
    xIni.EndUpdateP();
    xIni.WriteIntegerP(u"S"_s, u"b"_s, 2);
    EXPECT_FALSE(QFileInfo::exists(sPathF()));
    EXPECT_TRUE(xIni.fModifiedF());
    xIni.EndUpdateP();
    EXPECT_FALSE(xIni.fModifiedF());
    EXPECT_EQ(ReadFileF(sPathF()), SystemLinesF("[S]\na=1\nb=2\n"));
}

TEST_F(IniFile, DamagedFilesLoadAsEmptyAndAreKeptAside)
{
    std::mt19937 Random(20261216);
    QByteArray Binary;
    for (int i = 0; i < 4096; ++i)
        Binary.append(char(Random() & 0xFF));
    QByteArray WithNul("[Main]\nedHost=alpha\n");
    WithNul.append('\0');
    WithNul.append("edPort=1883\n");
    for (const QByteArray& Data : {Binary, WithNul}) {
        WriteFileP(sPathF(), Data);
        TIniFile xIni(sPathF());
        EXPECT_FALSE(xIni.sLoadErrorF().isEmpty());
        EXPECT_TRUE(xIni.ReadSectionsF().isEmpty());
        EXPECT_EQ(xIni.sReadStringF(u"Main"_s, u"edHost"_s, u"default"_s), u"default"_s);
        // Reported once to the several stores that share the file.
        EXPECT_EQ(xIni.sTakeLoadErrorF(), xIni.sLoadErrorF());
        EXPECT_TRUE(xIni.sTakeLoadErrorF().isEmpty());
        xIni.WriteStringP(u"Main"_s, u"edHost"_s, u"beta"_s);
        EXPECT_EQ(ReadFileF(sPathF()), SystemLinesF("[Main]\nedHost=beta\n"));
        EXPECT_EQ(ReadFileF(sPathF() + u".damaged"_s), Data);
    }
}

TEST_F(IniFile, TruncatedFileKeepsWhatSurvived)
{
    const QByteArray Whole = "[Main]\nedHost=alpha\nedName=Größe\n";
    struct TCase
    {
        qsizetype iCut;
        QString sName;       // edName as it reads
        QString sMissingKey; // a key that did not survive
    };
    const TCase Cases[] = {
        {Whole.size() - 1, u"Größe"_s, QString()},          // line end lost
        {Whole.size() - 3, u"Grö"_s, QString()},            // cut inside "ß"
        {Whole.indexOf("edName") + 3, u"?"_s, u"edName"_s}, // cut inside a key: no "="
        {10, u"?"_s, u"edHost"_s},
    };
    for (const TCase& c : Cases) {
        WriteFileP(sPathF(), Whole.first(c.iCut));
        TIniFile xIni(sPathF());
        EXPECT_TRUE(xIni.sLoadErrorF().isEmpty()) << c.iCut;
        EXPECT_EQ(xIni.sReadStringF(u"Main"_s, u"edName"_s, u"?"_s), c.sName) << c.iCut;
        if (!c.sMissingKey.isEmpty()) {
            EXPECT_FALSE(xIni.fValueExistsF(u"Main"_s, c.sMissingKey)) << c.iCut;
        }
    }
}

TEST_F(IniFile, FolderInPlaceOfTheFile)
{
    ASSERT_TRUE(QDir().mkpath(sPathF() + u"/inner"_s));
    TIniFile xIni(sPathF());
    EXPECT_TRUE(xIni.sLoadErrorF().contains(u"folder"_s));
    EXPECT_EQ(xIni.iReadIntegerF(u"Main"_s, u"i"_s, 9), 9);
    EXPECT_THROW(xIni.WriteIntegerP(u"Main"_s, u"i"_s, 1), EIniError);
    EXPECT_TRUE(QFileInfo(sPathF()).isDir());
    EXPECT_TRUE(QFileInfo::exists(sPathF() + u"/inner"_s));
    EXPECT_TRUE(xIni.fModifiedF());
}

TEST_F(IniFile, FileInPlaceOfTheFolder)
{
    WriteFileP(sPathF(u"config"_s), "not a folder");
    TIniFile xIni(sPathF(u"config/tessaro.ini"_s));
    EXPECT_TRUE(xIni.sLoadErrorF().isEmpty()); // nothing there yet: defaults
    EXPECT_THROW(xIni.WriteIntegerP(u"Main"_s, u"i"_s, 1), EIniError);
    EXPECT_EQ(ReadFileF(sPathF(u"config"_s)), QByteArray("not a folder"));
}

TEST_F(IniFile, DestructorWritesPendingChanges)
{
    {
        TIniFile xIni(sPathF());
        xIni.BeginUpdateP();
        xIni.WriteBoolP(u"General"_s, u"Minimize"_s, true);
    }
    EXPECT_EQ(ReadFileF(sPathF()), SystemLinesF("[General]\nMinimize=1\n"));
}
