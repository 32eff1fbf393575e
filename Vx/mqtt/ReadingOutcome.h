#pragma once
// The road of one reading, or of one request for a reading, as one record: what arrived
// (time, MAC, topic, payload), what the program made of it (the text typed, or why it was
// refused or skipped), into which window, and for an answer how long after its request. The
// station (TStation) fills it; the main window's log and status line, the audit file, the
// fly-outs and the tests read the same record. QtCore only.
//
// What a reading may be: by default a number (sign, digits, one decimal separator, exponent;
// blanks around it trimmed) of at most iReadingMaxChars characters; with conversion on, the
// gateway's thousands grouping ("1,234.5") as well. With text readings allowed, any text of at
// most iReadingMaxChars characters. Never a control character: the network must not press
// Enter, Tab or Escape in the user's application.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

// The most characters a reading may have (after trimming); a longer one is refused.
inline constexpr int iReadingMaxChars = 32;

// The key typed after the value.
enum class TKeyAfter
{
    None,
    Enter,
    Tab
};

// The name of a key after the value in the settings ("Enter", "Tab", "None") and back;
// nothing for an unknown name.
QString sKeyAfterNameF(TKeyAfter eKey);
std::optional<TKeyAfter> KeyAfterFromNameF(const QString& sName);

// What became of a reading or a request.
enum class TReadingFate
{
    Typed,     // the keys are out
    Refused,   // not a reading that may be typed, or the typing failed: sReason says why
    Retained,  // skipped: the broker's stored reading, not a fresh one
    OwnWindow, // skipped: the program's own window was active
    TypingOff, // skipped: "Messwert als Tastatureingabe weitergeben" is off
    Requested, // a request went out (hotkey or command)
    NoAnswer   // a request got no reading within the watchdog time
};

// The rules a reading is typed by, from the options page.
struct TReadingRules
{
    bool fConvert = false;     // "Dezimalstelle landesspezifisch anpassen"
    bool fTextAllowed = false; // text readings allowed, not only numbers
    TKeyAfter eKeyAfter = TKeyAfter::None;
    QLocale xLocale;
};

// The pace of typing, for targets that drop keys arriving all at once (remote desktops,
// virtual machines, browser forms): a delay between keys, and a pause before the key after the
// value. Zero: everything at once.
struct TReadingPace
{
    int iKeyDelayMs = 0;
    int iKeyAfterPauseMs = 0;

    bool fPacedF() const { return iKeyDelayMs > 0 || iKeyAfterPauseMs > 0; }
};

struct TReadingOutcome
{
    QDateTime xAt; // when it arrived or went out (UTC from the station; the reporter makes it local)
    QString sMac;
    QString sTopic;   // the whole topic
    QString sPayload; // as received
    QString sTyped;   // the value typed (after conversion), without the key after it
    TKeyAfter eKeyAfter = TKeyAfter::None;
    QString sTarget; // the focused window: "title (class)"; empty where unknown
    // The desktop's handle of the window focused right after the keys (0: unknown), for sTarget
    // to be filled when the record is reported.
    std::uint64_t iTargetWindow = 0;
    TReadingFate eFate = TReadingFate::Typed;
    QString sReason;             // Refused, NoAnswer: the German reason
    qint64 iSinceRequestMs = -1; // an answer: time since its request; -1: no request waited
    bool fLate = false;          // an answer that came after the watchdog had given it up

    // The keys to type: the value and the key after it.
    QString sKeysF() const;
    // The fate in German for the log and the audit file: "getippt", "abgewiesen: <reason>",
    // "übersprungen: ...", "angefordert", "keine Antwort: <reason>".
    QString sFateTextF() const;
};

// True for a number as a reading may be: optional sign, digits with one optional decimal
// separator ("." or ","), optional exponent; with fGrouped also the gateway's thousands
// grouping before a "." (checked by fThousandsGroupingOkF). s is trimmed already.
bool fReadingNumberF(const QString& s, bool fGrouped);

// Decides what a fresh reading types under Rules: x.sPayload in, x.sTyped and x.eKeyAfter (fate
// Typed, to be typed by the caller) or x.sReason (fate Refused) out.
void ReadingDecideP(TReadingOutcome& x, const TReadingRules& Rules);
