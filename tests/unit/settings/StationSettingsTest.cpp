// The station's options on real INI files in a temporary folder: files as the earlier versions
// of the program wrote them load to the options they meant, bad values are named and give way
// to a sound default, a save reads back as it was, keeps whatever else the file holds and
// writes an unchanged file as it stood.

#include "app/StationSettings.h"
#include "platform/ini/IniFile.h"
#include "tests/support/StationSettingsPrint.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using TestSupport::SystemLinesF;

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

void PrintTo(const QByteArray& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using TChange = std::function<void(TStationSettings&)>;

TStationSettings xChangedF(const TChange& xChange)
{
    TStationSettings x;
    if (xChange)
        xChange(x);
    return x;
}

class StationSettings : public ::testing::Test
{
protected:
    QString sPathF() const { return Dir.filePath(u"tessaro.ini"_s); }

    void WriteFileP(const QByteArray& Data)
    {
        QFile f(sPathF());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(Data), Data.size());
    }

    QByteArray ReadFileF() const
    {
        QFile f(sPathF());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TStationSettings xReadF(QStringList& Complaints) const
    {
        const TIniFile xIni(sPathF());
        return xStationSettingsReadF(xIni, Complaints);
    }

    void SaveP(const TStationSettings& x)
    {
        TIniFile xIni(sPathF());
        StationSettingsWriteP(xIni, x);
    }

    QTemporaryDir Dir;
};

// What the first version wrote: the fields it registered with its settings store, in their order,
// after the window's own section (sections apart by two empty lines, as the INI file writes them).
constexpr char FirstVersion[] = "[General]\n"
                                "Minimize=1\n"
                                "\n"
                                "\n"
                                "[Main]\n"
                                "edBaseTopic1st=velm\n"
                                "edToken2nd=AB:CD:EF:01:02:03\n"
                                "edMqttServer=broker.werk\n"
                                "edMqttPort=1884\n"
                                "cbxResToKey=1\n"
                                "cbxResAddCr=1\n"
                                "cbxHotkeyMeas=1\n"
                                "cbxMeasConvert=1\n"
                                "edKeystrokeMs=20\n"
                                "edHotkey=Strg+F9\n"
                                "edMqttUser=messplatz\n";

// What the first version's options mean.
void FirstVersionP(TStationSettings& x)
{
    x.sMac = u"AB:CD:EF:01:02:03"_s;
    x.sServer = u"broker.werk"_s;
    x.iPort = 1884;
    x.eKeyAfter = TKeyAfter::Enter;
    x.fHotkeyMeas = true;
    x.fMeasConvert = true;
    x.iKeystrokeMs = 20;
    x.sHotkey = u"Strg+F9"_s;
    x.sUser = u"messplatz"_s;
}

// The options that came with the answer watchdog, the pace and the audit file.
constexpr char StationLines[] = "cbxMeasText=1\n"
                                "edKeyDelayMs=30\n"
                                "edKeyAfterPauseMs=150\n"
                                "edAnswerS=10\n"
                                "cbxAudit=0\n"
                                "cbKeyAfter=Tab\n";

void StationP(TStationSettings& x)
{
    FirstVersionP(x);
    x.fMeasText = true;
    x.iKeyDelayMs = 30;
    x.iKeyAfterPauseMs = 150;
    x.iAnswerS = 10;
    x.fAudit = false;
    x.eKeyAfter = TKeyAfter::Tab;
}

} // namespace

TEST_F(StationSettings, FilesOfEarlierVersionsLoadToTheOptionsTheyMeant)
{
    const QByteArray First(FirstVersion);
    const QByteArray Station = First + StationLines;
    const QByteArray Desktop = Station + "\n[Desktop]\nRestoreToken=2f0c-token\n";
    const QByteArray Link = Station +
                            "cbxMqttTls=1\nedMqttCaFile=/etc/tessaro/ca.pem\nedMqttCertFile=\nedMqttKeyFile=\n"
                            "cbxMqttV311=1\n\n[Desktop]\nRestoreToken=2f0c-token\n";
    struct TCase
    {
        const char* sName;
        QByteArray File;
        TChange xExpected;
    };
    const TCase Cases[] = {
        {"no file yet", {}, {}},
        {"an empty section", "[Main]\n", {}},
        {"first version, Enter after the value", First, FirstVersionP},
        {"first version, nothing after the value", QByteArray(First).replace("cbxResAddCr=1", "cbxResAddCr=0"),
         [](TStationSettings& x) {
             FirstVersionP(x);
             x.eKeyAfter = TKeyAfter::None;
         }},
        // the combo box's key wins over the earlier check box, which its version kept in step
        {"watchdog, pace, audit file and the key after the value", Station, StationP},
        {"the desktop's approval", Desktop,
         [](TStationSettings& x) {
             StationP(x);
             x.sRestoreToken = u"2f0c-token"_s;
         }},
        {"the broker link", Link,
         [](TStationSettings& x) {
             StationP(x);
             x.sRestoreToken = u"2f0c-token"_s;
             x.Link.fTls = true;
             x.Link.sCaFile = u"/etc/tessaro/ca.pem"_s;
             x.Link.fV311 = true;
         }},
        // keys as Windows INI files take them: without regard to case
        {"names in other case", "[main]\nEDMQTTSERVER=broker.klein\ncbkeyafter=enter\n",
         [](TStationSettings& x) {
             x.sServer = u"broker.klein"_s;
             x.eKeyAfter = TKeyAfter::Enter;
         }},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        QFile::remove(sPathF());
        if (!c.File.isNull())
            WriteFileP(c.File);
        QStringList Complaints;
        EXPECT_EQ(xReadF(Complaints), xChangedF(c.xExpected));
        EXPECT_EQ(Complaints, QStringList());
    }
}

TEST_F(StationSettings, BadValuesAreNamedAndGiveWayToASoundValue)
{
    struct TCase
    {
        const char* sLines;
        TChange xExpected;
        QString sComplaint; // empty: taken without a word
    };
    const TCase Cases[] = {
        {"cbxResToKey=ja\n", {}, u"Einstellung [Main] cbxResToKey=\"ja\" ist weder 0 noch 1; es gilt 1"_s},
        {"cbxAudit=2\n", {}, u"Einstellung [Main] cbxAudit=\"2\" ist weder 0 noch 1; es gilt 1"_s},
        {"cbxHotkeyMeas=\n", {}, u"Einstellung [Main] cbxHotkeyMeas=\"\" ist weder 0 noch 1; es gilt 0"_s},
        {"cbxMeasText= 1 \n", [](TStationSettings& x) { x.fMeasText = true; }, {}},
        {"edKeyDelayMs=schnell\n", {}, u"Einstellung [Main] edKeyDelayMs=\"schnell\" ist keine Zahl; es gilt 0"_s},
        {"edKeyDelayMs=5000\n", [](TStationSettings& x) { x.iKeyDelayMs = 1000; },
         u"Einstellung [Main] edKeyDelayMs=5000 liegt nicht zwischen 0 und 1000; es gilt 1000"_s},
        {"edKeyAfterPauseMs=-20\n",
         {},
         u"Einstellung [Main] edKeyAfterPauseMs=-20 liegt nicht zwischen 0 und 5000; es gilt 0"_s},
        {"edAnswerS=abc\n", {}, u"Einstellung [Main] edAnswerS=\"abc\" ist keine Zahl; es gilt 5"_s},
        {"edAnswerS=99999999999\n", [](TStationSettings& x) { x.iAnswerS = 600; },
         u"Einstellung [Main] edAnswerS=99999999999 liegt nicht zwischen 0 und 600; es gilt 600"_s},
        // a cleared field counted as 0: the watchdog off
        {"edAnswerS=\n", [](TStationSettings& x) { x.iAnswerS = 0; }, {}},
        {"edKeystrokeMs=-3\n",
         {},
         u"Einstellung [Main] edKeystrokeMs=-3 liegt nicht zwischen 0 und 2147483647; es gilt 0"_s},
        {"edMqttPort=abc\n",
         {},
         u"Einstellung [Main] edMqttPort=\"abc\" ist keine Portnummer; es gilt der Standardport"_s},
        {"edMqttPort=70000\n",
         {},
         u"Einstellung [Main] edMqttPort=\"70000\" ist keine Portnummer; es gilt der Standardport"_s},
        {"edMqttPort= 8884 \n", [](TStationSettings& x) { x.iPort = 8884; }, {}},
        {"cbKeyAfter=Escape\ncbxResAddCr=1\n", [](TStationSettings& x) { x.eKeyAfter = TKeyAfter::Enter; },
         u"Taste nach Messwert in den Einstellungen unbekannt (Escape), es bleibt bei „Eingabetaste“"_s},
        {"cbKeyAfter=Escape\ncbxResAddCr=0\n",
         {},
         u"Taste nach Messwert in den Einstellungen unbekannt (Escape), es bleibt bei „keine“"_s},
        {"cbxResAddCr=x\n", {}, u"Einstellung [Main] cbxResAddCr=\"x\" ist weder 0 noch 1; es gilt 0"_s},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sLines);
        WriteFileP(QByteArray("[Main]\n") + c.sLines);
        QStringList Complaints;
        EXPECT_EQ(xReadF(Complaints), xChangedF(c.xExpected));
        EXPECT_EQ(Complaints, c.sComplaint.isEmpty() ? QStringList() : QStringList{c.sComplaint});
    }
}

TEST_F(StationSettings, ANewFileHoldsTheKeysInTheOrderOfEarlierVersions)
{
    TStationSettings x;
    StationP(x);
    SaveP(x);
    EXPECT_EQ(ReadFileF(), SystemLinesF("[Main]\n"
                                        "edBaseTopic1st=velm\n"
                                        "edToken2nd=AB:CD:EF:01:02:03\n"
                                        "edMqttServer=broker.werk\n"
                                        "edMqttPort=1884\n"
                                        "cbxResToKey=1\n"
                                        "cbxResAddCr=0\n"
                                        "cbxHotkeyMeas=1\n"
                                        "cbxMeasConvert=1\n"
                                        "edKeystrokeMs=20\n"
                                        "edHotkey=Strg+F9\n"
                                        "edMqttUser=messplatz\n"
                                        "cbxMeasText=1\n"
                                        "edKeyDelayMs=30\n"
                                        "edKeyAfterPauseMs=150\n"
                                        "edAnswerS=10\n"
                                        "cbxAudit=0\n"
                                        "cbKeyAfter=Tab\n"
                                        "cbxMqttTls=0\n"
                                        "edMqttCaFile=\n"
                                        "edMqttCertFile=\n"
                                        "edMqttKeyFile=\n"
                                        "cbxMqttV311=0\n"));
}

TEST_F(StationSettings, SavedOptionsComeBackAsTheyWere)
{
    struct TCase
    {
        const char* sName;
        TChange xChange;
    };
    const TCase Cases[] = {
        {"defaults", {}},
        {"every option away from its default",
         [](TStationSettings& x) {
             StationP(x);
             x.sBaseTopic = u"werk2"_s;
             x.fResToKey = false;
             x.Link = TMqttLinkSettings{true, u"/etc/ca.pem"_s, u"/etc/c.crt"_s, u"/etc/c.key"_s, {}, true};
         }},
        // blanks and quotes at the ends of a text survive the file's quoting
        {"texts the file must quote",
         [](TStationSettings& x) {
             x.sServer = u" broker "_s;
             x.sUser = u"\"admin\""_s;
             x.sHotkey = u"Umschalt+F9"_s;
         }},
        {"Enter after the value", [](TStationSettings& x) { x.eKeyAfter = TKeyAfter::Enter; }},
        {"the default port", [](TStationSettings& x) { x.iPort = 0; }},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        QFile::remove(sPathF());
        const TStationSettings xSaved = xChangedF(c.xChange);
        SaveP(xSaved);
        QStringList Complaints;
        EXPECT_EQ(xReadF(Complaints), xSaved);
        EXPECT_EQ(Complaints, QStringList());
    }
}

TEST_F(StationSettings, TheEarlierCheckBoxIsWrittenAsTheKeyAfterTheValueSays)
{
    struct TCase
    {
        TKeyAfter eKey;
        const char* sLines; // both keys, each on its line
        const char* sEarlier;
    };
    const TCase Cases[] = {
        {TKeyAfter::Enter, "cbKeyAfter=Enter\n", "cbxResAddCr=1\n"},
        {TKeyAfter::Tab, "cbKeyAfter=Tab\n", "cbxResAddCr=0\n"},
        {TKeyAfter::None, "cbKeyAfter=None\n", "cbxResAddCr=0\n"},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sLines);
        QFile::remove(sPathF());
        TStationSettings x;
        x.eKeyAfter = c.eKey;
        SaveP(x);
        const QByteArray File = ReadFileF();
        EXPECT_TRUE(File.contains(SystemLinesF(c.sLines))) << File.toStdString();
        EXPECT_TRUE(File.contains(SystemLinesF(c.sEarlier))) << File.toStdString();
    }
}

TEST_F(StationSettings, ASaveKeepsWhatElseTheFileHolds)
{
    // the window's placement beside the options, keys of a later version, other sections
    WriteFileP("; Tessaro\n"
               "[General]\n"
               "Minimize=1\n"
               "\n"
               "[Main]\n"
               "WindowState=0\n"
               "Width=720\n"
               "edMqttServer=broker.alt\n"
               "cbxZukunft=1\n"
               "\n"
               "[Desktop]\n"
               "RestoreToken=2f0c-token\n"
               "\n"
               "[Zukunft]\n"
               "a=b\n");
    QStringList Complaints;
    TStationSettings x = xReadF(Complaints);
    x.sServer = u"broker.neu"_s;
    SaveP(x);
    const TIniFile xIni(sPathF());
    EXPECT_EQ(xIni.ReadSectionsF(), (QStringList{u"General"_s, u"Main"_s, u"Desktop"_s, u"Zukunft"_s}));
    EXPECT_EQ(xIni.sReadStringF(u"General"_s, u"Minimize"_s, {}), u"1"_s);
    EXPECT_EQ(xIni.sReadStringF(u"Main"_s, u"WindowState"_s, {}), u"0"_s);
    EXPECT_EQ(xIni.sReadStringF(u"Main"_s, u"Width"_s, {}), u"720"_s);
    EXPECT_EQ(xIni.sReadStringF(u"Main"_s, u"cbxZukunft"_s, {}), u"1"_s);
    EXPECT_EQ(xIni.sReadStringF(u"Main"_s, u"edMqttServer"_s, {}), u"broker.neu"_s);
    EXPECT_EQ(xIni.sReadStringF(u"Desktop"_s, u"RestoreToken"_s, {}), u"2f0c-token"_s);
    EXPECT_EQ(xIni.sReadStringF(u"Zukunft"_s, u"a"_s, {}), u"b"_s);
    EXPECT_TRUE(ReadFileF().startsWith(SystemLinesF("; Tessaro\n"))) << ReadFileF().toStdString();
}

TEST_F(StationSettings, AnUnchangedFileIsWrittenAsItStood)
{
    // this version's own file: the same bytes
    TStationSettings x;
    StationP(x);
    SaveP(x);
    const QByteArray Own = ReadFileF();
    {
        QStringList Complaints;
        SaveP(xReadF(Complaints));
    }
    EXPECT_EQ(ReadFileF(), Own);

    // the first version's file: its keys stay where they stood, the later ones follow them
    WriteFileP(FirstVersion);
    QStringList Complaints;
    SaveP(xReadF(Complaints));
    EXPECT_EQ(ReadFileF(), SystemLinesF(QByteArray(FirstVersion) + "cbxMeasText=0\n"
                                                                   "edKeyDelayMs=0\n"
                                                                   "edKeyAfterPauseMs=0\n"
                                                                   "edAnswerS=5\n"
                                                                   "cbxAudit=1\n"
                                                                   "cbKeyAfter=Enter\n"
                                                                   "cbxMqttTls=0\n"
                                                                   "edMqttCaFile=\n"
                                                                   "edMqttCertFile=\n"
                                                                   "edMqttKeyFile=\n"
                                                                   "cbxMqttV311=0\n"));
}

TEST_F(StationSettings, TheDesktopsApprovalIsWrittenAtOnceAndALineBreakIsRefused)
{
    WriteFileP("[Main]\nedMqttServer=broker.werk\n");
    {
        TIniFile xIni(sPathF());
        StationRestoreTokenWriteP(xIni, u"2f0c-token"_s);
    }
    QStringList Complaints;
    EXPECT_EQ(xReadF(Complaints).sRestoreToken, u"2f0c-token"_s);
    const QByteArray Before = ReadFileF();
    TIniFile xIni(sPathF());
    EXPECT_THROW(StationRestoreTokenWriteP(xIni, u"zwei\nZeilen"_s), EIniError);
    EXPECT_EQ(ReadFileF(), Before);
}
