#include "Vx/mqtt/ReadingOutcome.h"

#include "Vx/mqtt/VxMqttMeas.h"
#include "platform/SysUtils.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

QString sKeyAfterNameF(TKeyAfter eKey)
{
    switch (eKey) {
    case TKeyAfter::Enter:
        return u"Enter"_s;
    case TKeyAfter::Tab:
        return u"Tab"_s;
    case TKeyAfter::None:
        break;
    }
    return u"None"_s;
}

std::optional<TKeyAfter> KeyAfterFromNameF(const QString& sName)
{
    for (const TKeyAfter e : {TKeyAfter::None, TKeyAfter::Enter, TKeyAfter::Tab})
        if (sName.compare(sKeyAfterNameF(e), Qt::CaseInsensitive) == 0)
            return e;
    return std::nullopt;
}

QString TReadingOutcome::sKeysF() const
{
    switch (eKeyAfter) {
    case TKeyAfter::Enter:
        return sTyped + u'\r';
    case TKeyAfter::Tab:
        return sTyped + u'\t';
    case TKeyAfter::None:
        break;
    }
    return sTyped;
}

QString TReadingOutcome::sFateTextF() const
{
    switch (eFate) {
    case TReadingFate::Typed:
        return u"getippt"_s;
    case TReadingFate::Refused:
        return u"abgewiesen: "_s + sReason;
    case TReadingFate::Retained:
        return u"übersprungen: gespeicherter Messwert (retained)"_s;
    case TReadingFate::OwnWindow:
        return u"übersprungen: eigenes Fenster aktiv"_s;
    case TReadingFate::TypingOff:
        return u"übersprungen: Tastatureingabe ausgeschaltet"_s;
    case TReadingFate::Requested:
        return u"angefordert"_s;
    case TReadingFate::NoAnswer:
        return u"keine Antwort: "_s + sReason;
    }
    return QString();
}

bool fReadingNumberF(const QString& s, bool fGrouped)
{
    static const QRegularExpression xPlain(uR"(^[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?$)"_s);
    static const QRegularExpression xGrouped(uR"(^[+-]?\d{1,3}(,\d{3})+(\.\d*)?([eE][+-]?\d+)?$)"_s);
    // \d would take digits of every script; the keys of a reading are ASCII.
    for (const QChar c : s)
        if (c.unicode() > 127)
            return false;
    return xPlain.match(s).hasMatch() || (fGrouped && xGrouped.match(s).hasMatch());
}

void ReadingDecideP(TReadingOutcome& x, const TReadingRules& Rules)
{
    x.sTyped.clear();
    x.sReason.clear();
    x.eKeyAfter = Rules.eKeyAfter;
    const auto RefuseP = [&x](const QString& sWhy) {
        x.eFate = TReadingFate::Refused;
        x.sReason = sWhy;
    };
    // The payload made visible only for a refusal's reason, not on the way to the keys.
    const auto sVisibleF = [&x] { return sMeasVisibleF(x.sPayload); };
    const QString sCore = sTrimEndsF(x.sPayload, Rules.fConvert);
    // Nothing to type is no reading, text or not.
    if (sCore.isEmpty())
        return RefuseP(u"Messwert nicht getippt, keine Zahl: "_s + sVisibleF());
    if (fHasControlCharF(sCore))
        return RefuseP(u"Messwert nicht getippt, enthält Steuerzeichen: "_s + sVisibleF());
    if (sCore.size() > iReadingMaxChars)
        return RefuseP(u"Messwert nicht getippt, länger als %1 Zeichen: "_s.arg(iReadingMaxChars) + sVisibleF());
    if (fReadingNumberF(sCore, Rules.fConvert)) {
        if (Rules.fConvert) {
            try {
                x.sTyped = sMeasConvertF(sCore, Rules.xLocale);
            } catch (const EConvertError& e) {
                return RefuseP(e.Message());
            }
        } else {
            x.sTyped = sCore;
        }
    } else if (Rules.fTextAllowed) {
        x.sTyped = sCore;
    } else {
        return RefuseP(u"Messwert nicht getippt, keine Zahl: "_s + sVisibleF());
    }
    x.eFate = TReadingFate::Typed;
}
