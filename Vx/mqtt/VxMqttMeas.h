#pragma once
// The rules of the measurement frame that need no window: what text a received reading
// types, and which instrument MAC a topic teaches. QtCore only, so the rules are tested
// without widgets.

#include <QLocale>
#include <QString>
#include <optional>

// Topic suffixes and payload of the gateway, relative to the frame's base topic.
inline constexpr char16_t sMeasValueSuffix[] = u"digimatic/value";
inline constexpr char16_t sMeasRequestSuffix[] = u"digimatic/request/set";
inline constexpr char16_t sMeasRequestPayload[] = u"0";

// True when s holds a character below 32 or the character 127.
bool fHasControlCharF(const QString& s);

// s without blanks at both ends; with fControl also without control characters (below 32, 127)
// there.
QString sTrimEndsF(const QString& s, bool fControl);

// True when every "," of the number text s separates groups of exactly three digits in its
// integer part (1,234.5 and 12,345,678), so that dropping it keeps the value. False for 1,5
// or 12,34 or 1234,567 (a decimal comma, read without it, would make the value ten to a
// thousand times too large) and for a "," after the decimal point or in the exponent.
bool fThousandsGroupingOkF(const QString& s);

// d in the general format: up to 15 significant digits, xLocale's decimal separator, no
// thousands separator, no trailing zeros after the separator, an ASCII minus; scientific
// notation ("1E-6", "1,5E20") only when the decimal exponent is below -5 or at least 15.
QString sFloatGeneralF(double d, const QLocale& xLocale);

// Converts a reading in the gateway's notation ("." as decimal point, "," only as thousands
// separator) to xLocale: blanks and control characters at both ends are trimmed. Raises
// EConvertError (with a German message for the status line) for a text that is no number
// or whose "," is no thousands separator.
QString sMeasConvertF(const QString& sPayload, const QLocale& xLocale);

// The keys one reading types and what the status line shows.
struct TMeasTyping
{
    QString sType;   // the value, with a carriage return (Enter) when asked for
    QString sStatus; // the value without the carriage return
};

// The typing of a received reading: converted when fConvert, followed by a carriage return
// when fAddCr. Raises EConvertError with a German message, and types nothing, when the
// reading holds a control character (the network must not press Enter, Tab or Escape in the
// user's application) or does not convert.
TMeasTyping MeasTypingF(const QString& sPayload, bool fConvert, bool fAddCr, const QLocale& xLocale);

// The payload as it may stand in a log or status line: control characters as <hex>, cut after
// 40 characters.
QString sMeasVisibleF(const QString& sPayload);

// Whether sMac can stand as the instrument's topic segment: no "/" (it would add a level), no
// "+" or "#" (wildcards: "+" would subscribe the readings of every instrument, and they would
// be typed) and no control character. Empty is usable: the MAC is then learned.
bool fMacUsableF(const QString& sMac);

// The instrument MAC that the received topic sTopic teaches: its second segment, when its first
// segment equals sFirst without regard to ASCII case. Nothing when the first segment differs,
// the second is empty (learning an empty MAC would only reconnect, and a retained message on
// the first segment alone would then reconnect without end) or no usable MAC.
std::optional<QString> MacFromTopicF(const QString& sTopic, const QString& sFirst);
