// The audit file on real files: one whole CSV line per record, read back by an RFC 4180 reader
// field by field; fields that a spreadsheet would take for a formula neutralised, numbers left
// as numbers; the time with milliseconds and offset; a file per day with its header; a folder
// that cannot be written and a full disk (Linux's /dev/full: AuditFilePosixTest.cpp) cost the line
// with a reason, never a part of a line, and the next line after the fault is written again.

#include "app/AuditFile.h"
#include "platform/SysUtils.h"
#include "tests/support/CsvRecords.h"
#include "tests/unit/reading/AuditFileSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using TestSupport::CsvRecordsF;

TEST(AuditField, FormulasNeutralisedNumbersKeptQuotedWhereNeeded)
{
    struct TCase
    {
        QString sIn;
        QString sOut;
    };
    for (const TCase& c :
         {TCase{u"=1+1"_s, u"'=1+1"_s}, TCase{u"+cmd"_s, u"'+cmd"_s}, TCase{u"-x"_s, u"'-x"_s},
          TCase{u"@SUM(A1)"_s, u"'@SUM(A1)"_s}, TCase{u"\t=1"_s, u"'\t=1"_s}, TCase{u"\r=1"_s, u"\"'\r=1\""_s},
          TCase{u"-0.5"_s, u"-0.5"_s}, TCase{u"+12.5"_s, u"+12.5"_s}, TCase{u"-1e-3"_s, u"-1e-3"_s},
          TCase{u"12,5"_s, u"\"12,5\""_s}, TCase{u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s},
          TCase{u"a\nb"_s, u"\"a\nb\""_s}, TCase{u"=a,b"_s, u"\"'=a,b\""_s}, TCase{u"plain"_s, u"plain"_s},
          TCase{QString(), QString()}}) {
        EXPECT_EQ(TAuditFile::sFieldF(c.sIn), c.sOut) << c.sIn.toStdString();
    }
}

TEST(AuditTime, LocalTimeWithMillisecondsAndOffset)
{
    const QDate xDay(2026, 12, 17);
    const QTime xTime(9, 41, 7, 5);
    EXPECT_EQ(TAuditFile::sTimeF(QDateTime(xDay, xTime, QTimeZone(3600))), u"2026-12-17T09:41:07.005+01:00"_s);
    EXPECT_EQ(TAuditFile::sTimeF(QDateTime(xDay, xTime, QTimeZone(-(5 * 3600 + 1800)))),
              u"2026-12-17T09:41:07.005-05:30"_s);
    EXPECT_EQ(TAuditFile::sTimeF(QDateTime(xDay, xTime, QTimeZone::utc())), u"2026-12-17T09:41:07.005+00:00"_s);
}

TEST(AuditFile, LinesReadBackFieldByField)
{
    QTemporaryDir xDir;
    ASSERT_TRUE(xDir.isValid());
    TAuditFile xAudit(xDir.path() + u"/audit"_s); // created when the first line comes
    TReadingOutcome xTyped = OutcomeF(u"-0.5"_s);
    xTyped.sTyped = u"-0,5"_s;
    xTyped.eKeyAfter = TKeyAfter::Tab;
    xTyped.sTarget = u"Messprotokoll.ods - LibreOffice Calc (libreoffice-calc)"_s;
    xTyped.iSinceRequestMs = 412;
    TReadingOutcome xRefused = OutcomeF(u"=HYPERLINK(\"http://x\",\"a\")\r\nzwei, Zeilen"_s, TReadingFate::Refused);
    xRefused.sReason = u"Messwert nicht getippt, keine Zahl: =HYPERLINK"_s;
    const TReadingOutcome xRetained = OutcomeF(u"9.5"_s, TReadingFate::Retained);
    TReadingOutcome xRequested = OutcomeF(u"0"_s, TReadingFate::Requested);
    xRequested.sTopic = u"velm/AB:CD:EF:01:02:03/digimatic/request/set"_s;
    for (const TReadingOutcome& x : {xTyped, xRefused, xRetained, xRequested})
        xAudit.WriteP(x);

    const QString sPath = xDir.path() + u"/audit/tessaro-audit-2026-12-17.csv"_s;
    EXPECT_EQ(xAudit.sPathF(QDate(2026, 12, 17)), sPath);
    const QList<QStringList> Records = CsvRecordsF(sFileF(sPath));
    const QList<QStringList> Expected{
        {u"Zeit"_s, u"MAC"_s, u"Topic"_s, u"Nutzdaten"_s, u"Getippt"_s, u"Taste danach"_s, u"Zielfenster"_s,
         u"Ergebnis"_s, u"Seit Anforderung [ms]"_s},
        {u"2026-12-17T09:41:07.123+01:00"_s, u"AB:CD:EF:01:02:03"_s, u"velm/AB:CD:EF:01:02:03/digimatic/value"_s,
         u"-0.5"_s, u"-0,5"_s, u"Tab"_s, u"Messprotokoll.ods - LibreOffice Calc (libreoffice-calc)"_s, u"getippt"_s,
         u"412"_s},
        {u"2026-12-17T09:41:07.123+01:00"_s, u"AB:CD:EF:01:02:03"_s, u"velm/AB:CD:EF:01:02:03/digimatic/value"_s,
         u"'=HYPERLINK(\"http://x\",\"a\")\r\nzwei, Zeilen"_s, QString(), QString(), QString(),
         u"abgewiesen: Messwert nicht getippt, keine Zahl: '=HYPERLINK"_s.remove(u'\''), QString()},
        {u"2026-12-17T09:41:07.123+01:00"_s, u"AB:CD:EF:01:02:03"_s, u"velm/AB:CD:EF:01:02:03/digimatic/value"_s,
         u"9.5"_s, QString(), QString(), QString(), u"übersprungen: gespeicherter Messwert (retained)"_s, QString()},
        {u"2026-12-17T09:41:07.123+01:00"_s, u"AB:CD:EF:01:02:03"_s, u"velm/AB:CD:EF:01:02:03/digimatic/request/set"_s,
         u"0"_s, QString(), QString(), QString(), u"angefordert"_s, QString()},
    };
    ASSERT_EQ(Records.size(), Expected.size()) << sFileF(sPath).toStdString();
    for (qsizetype i = 0; i < Records.size(); ++i)
        EXPECT_EQ(Records[i], Expected[i]) << "line " << i << ": " << Records[i].join(u'|').toStdString();
    // no field of the file starts a formula
    for (const QStringList& Fields : Records)
        for (const QString& s : Fields)
            EXPECT_FALSE(s.startsWith(u'=') || s.startsWith(u'@')) << s.toStdString();
}

TEST(AuditFile, AFilePerDayEachWithItsHeader)
{
    QTemporaryDir xDir;
    TAuditFile xAudit(xDir.path());
    TReadingOutcome x = OutcomeF(u"1"_s);
    xAudit.WriteP(x);
    x.xAt = x.xAt.addDays(1);
    xAudit.WriteP(x);
    xAudit.WriteP(x);
    for (const auto& [sDay, iLines] : {std::pair{u"2026-12-17"_s, 2}, std::pair{u"2026-12-18"_s, 3}}) {
        const QString sText = sFileF(xDir.filePath(u"tessaro-audit-"_s + sDay + u".csv"_s));
        EXPECT_EQ(sText.count(u"\r\n"_s), iLines) << sText.toStdString();
        EXPECT_TRUE(sText.startsWith(TAuditFile::sHeader));
        EXPECT_EQ(sText.count(TAuditFile::sHeader), 1);
    }
}

TEST(AuditFile, UnwritableFolderCostsTheLineWithAReasonThenWorksAgain)
{
    QTemporaryDir xDir;
    // where the folder should be, a file stands: nothing can be created there
    const QString sFolder = xDir.filePath(u"audit"_s);
    {
        QFile xBlock(sFolder);
        ASSERT_TRUE(xBlock.open(QIODevice::WriteOnly));
    }
    TAuditFile xAudit(sFolder);
    try {
        xAudit.WriteP(OutcomeF(u"1"_s));
        FAIL() << "written into a file as a folder";
    } catch (const Exception& e) {
        // the folder as the system writes paths
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(sFolder))) << e.Message().toStdString();
    }
    ASSERT_TRUE(QFile::remove(sFolder));
    xAudit.WriteP(OutcomeF(u"2"_s));
    const QList<QStringList> Records = CsvRecordsF(sFileF(xAudit.sPathF(QDate(2026, 12, 17))));
    ASSERT_EQ(Records.size(), 2);
    EXPECT_EQ(Records[1][3], u"2"_s);
}

} // namespace
