#pragma once
// The options of a station as one value: what the options page shows and the INI file keeps
// (section "Main", keys named after the page's fields of the first versions, which stations'
// files carry), and the desktop's approval (section "Desktop"). Reading a file is where every
// older form of it is taken in: a value this version would not write is named in a German
// line and gives way to a sound default, so that a station starts with what it had. QtCore
// only; the options page shows the value, the main window keeps it.
//
// How a file reads, key by key:
//   texts (edBaseTopic1st, edToken2nd, edMqttServer, edMqttUser, edHotkey) as they stand; a
//     missing key keeps the default
//   switches (cbxResToKey, cbxResAddCr, cbxHotkeyMeas, cbxMeasConvert, cbxMeasText, cbxAudit)
//     "1" or "0"; anything else is named and keeps the default
//   numbers (edMqttPort, edKeystrokeMs, edKeyDelayMs, edKeyAfterPauseMs, edAnswerS) as decimal
//     text; empty is 0 (the field was cleared, and counted as 0); no number is named and keeps
//     the default, a number beyond the field's range is named and taken to the nearest end
//   the key after the value (cbKeyAfter: Enter, Tab, None); versions before it kept only
//     cbxResAddCr ("Nach Messwert Eingabetaste senden"): a file without cbKeyAfter types Enter
//     when cbxResAddCr is ticked, else none; an unknown name is named and keeps that meaning
//   the broker link (cbxMqttTls, edMqttCaFile, edMqttCertFile, edMqttKeyFile, cbxMqttV311) as
//     Vx/mqtt/VxMqttLink reads it for every connection attempt, whose source names what it
//     finds wrong there (once, not again here)
// Saving writes every key of the value in the order above (cbxResAddCr still, ticked for
// Enter, for a station that goes back to an earlier version); other keys and sections of the
// file stay as they are.

#include "Vx/mqtt/ReadingOutcome.h"
#include "Vx/mqtt/VxMqttLink.h"

#include <QString>
#include <QStringList>

class TIniFile;

// Sections and keys of the INI file.
namespace StationKeys {
inline constexpr char16_t sSectionMain[] = u"Main";
inline constexpr char16_t sSectionDesktop[] = u"Desktop";

inline constexpr char16_t sBaseTopic[] = u"edBaseTopic1st";
inline constexpr char16_t sMac[] = u"edToken2nd";
inline constexpr char16_t sServer[] = u"edMqttServer";
inline constexpr char16_t sPort[] = u"edMqttPort";
inline constexpr char16_t sResToKey[] = u"cbxResToKey";
inline constexpr char16_t sResAddCr[] = u"cbxResAddCr";
inline constexpr char16_t sHotkeyMeas[] = u"cbxHotkeyMeas";
inline constexpr char16_t sMeasConvert[] = u"cbxMeasConvert";
inline constexpr char16_t sKeystrokeMs[] = u"edKeystrokeMs";
inline constexpr char16_t sHotkey[] = u"edHotkey";
inline constexpr char16_t sUser[] = u"edMqttUser";
inline constexpr char16_t sMeasText[] = u"cbxMeasText";
inline constexpr char16_t sKeyDelayMs[] = u"edKeyDelayMs";
inline constexpr char16_t sKeyAfterPauseMs[] = u"edKeyAfterPauseMs";
inline constexpr char16_t sAnswerS[] = u"edAnswerS";
inline constexpr char16_t sAudit[] = u"cbxAudit";
inline constexpr char16_t sKeyAfter[] = u"cbKeyAfter";
// In the section "Desktop": the approval a desktop way may keep across starts.
inline constexpr char16_t sRestoreToken[] = u"RestoreToken";
} // namespace StationKeys

// The ranges of the numbers; a value outside is taken to the nearest end.
inline constexpr int iPortMax = 65535;
inline constexpr int iKeyDelayMsMax = 1000;
inline constexpr int iKeyAfterPauseMsMax = 5000;
inline constexpr int iAnswerSMax = 600;

struct TStationSettings
{
    // The broker.
    QString sServer;
    int iPort = 0; // 0: the default port of the link (iMqttDefaultPortF)
    QString sUser = QStringLiteral("admin");
    TMqttLinkSettings Link; // without the passphrase, which the secret store keeps
    // The instrument: the topic's first segment and its MAC (empty: learned from the first topic).
    QString sBaseTopic = QStringLiteral("velm");
    QString sMac;
    bool fHotkeyMeas = false;
    QString sHotkey;  // as the hotkey field writes it ("F9", "Strg+Umschalt+F9")
    int iAnswerS = 5; // 0: no watchdog
    // What a reading types and at what pace.
    bool fResToKey = true;
    bool fMeasConvert = false;
    bool fMeasText = false;
    TKeyAfter eKeyAfter = TKeyAfter::None;
    int iKeyDelayMs = 0;
    int iKeyAfterPauseMs = 0;
    int iKeystrokeMs = 0; // how long a key is held; 0: as the typing backend does
    // The audit file.
    bool fAudit = true;
    // The desktop way's approval ("Desktop"/"RestoreToken").
    QString sRestoreToken;

    friend bool operator==(const TStationSettings&, const TStationSettings&) = default;
};

// The caption of a key after the value as the options page offers it ("Eingabetaste",
// "Tabulator", "keine").
QString sKeyAfterCaptionF(TKeyAfter eKey);

// Reads the options from xIni; a value that is not taken as it stands adds a German line to
// Complaints (see above). Never raises.
TStationSettings xStationSettingsReadF(const TIniFile& xIni, QStringList& Complaints);
// Writes the options of the section "Main" in one save (the restore token is written where the
// desktop way hands a new one, StationRestoreTokenWriteP). Raises EIniError when the save fails;
// the file then stays as it was.
void StationSettingsWriteP(TIniFile& xIni, const TStationSettings& x);
// Writes the broker link alone, at once: the link's source reads the file at every attempt.
void StationLinkWriteP(TIniFile& xIni, const TMqttLinkSettings& xLink);
// Writes the desktop's approval at once. Raises EIniError for a token the file cannot hold.
void StationRestoreTokenWriteP(TIniFile& xIni, const QString& sToken);
