#include "app/StationSettings.h"

#include "platform/ini/IniFile.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sMain = QString::fromUtf16(StationKeys::sSectionMain);

QString sKeyF(const char16_t* sKey)
{
    return QString::fromUtf16(sKey);
}

QString sTextF(const TIniFile& xIni, const char16_t* sKey, const QString& sDefault)
{
    return xIni.sReadStringF(sMain, sKeyF(sKey), sDefault);
}

// Every version wrote a switch as "1" or "0".
bool fSwitchF(const TIniFile& xIni, const char16_t* sKey, bool fDefault, QStringList& Complaints)
{
    if (!xIni.fValueExistsF(sMain, sKeyF(sKey)))
        return fDefault;
    const QString s = xIni.sReadStringF(sMain, sKeyF(sKey), QString()).trimmed();
    if (s == u"1"_s)
        return true;
    if (s == u"0"_s)
        return false;
    Complaints.append(u"Einstellung [%1] %2=\"%3\" ist weder 0 noch 1; es gilt %4"_s.arg(sMain, sKeyF(sKey), s,
                                                                                         fDefault ? u"1"_s : u"0"_s));
    return fDefault;
}

// A number of a field: empty counted as 0 in every version, since the field was read so.
int iNumberF(const TIniFile& xIni, const char16_t* sKey, int iDefault, int iMax, QStringList& Complaints)
{
    if (!xIni.fValueExistsF(sMain, sKeyF(sKey)))
        return iDefault;
    const QString s = xIni.sReadStringF(sMain, sKeyF(sKey), QString()).trimmed();
    if (s.isEmpty())
        return 0;
    bool fOk = false;
    const qlonglong i = s.toLongLong(&fOk);
    if (!fOk) {
        Complaints.append(
            u"Einstellung [%1] %2=\"%3\" ist keine Zahl; es gilt %4"_s.arg(sMain, sKeyF(sKey), s).arg(iDefault));
        return iDefault;
    }
    const int iTaken = static_cast<int>(std::clamp<qlonglong>(i, 0, iMax));
    if (iTaken != i)
        Complaints.append(
            u"Einstellung [%1] %2=%3 liegt nicht zwischen 0 und %4; es gilt %5"_s.arg(sMain, sKeyF(sKey), s)
                .arg(iMax)
                .arg(iTaken));
    return iTaken;
}

// No port number: the link's default port, which follows TLS.
int iPortF(const TIniFile& xIni, QStringList& Complaints)
{
    const QString s = sTextF(xIni, StationKeys::sPort, QString()).trimmed();
    if (s.isEmpty())
        return 0;
    bool fOk = false;
    const int i = s.toInt(&fOk);
    if (fOk && i >= 0 && i <= iPortMax)
        return i;
    Complaints.append(u"Einstellung [%1] %2=\"%3\" ist keine Portnummer; es gilt der Standardport"_s.arg(
        sMain, sKeyF(StationKeys::sPort), s));
    return 0;
}

// Earlier versions kept only "Nach Messwert Eingabetaste senden" (cbxResAddCr).
TKeyAfter eKeyAfterF(const TIniFile& xIni, QStringList& Complaints)
{
    const TKeyAfter eEarlier =
        fSwitchF(xIni, StationKeys::sResAddCr, false, Complaints) ? TKeyAfter::Enter : TKeyAfter::None;
    const QString sName = sTextF(xIni, StationKeys::sKeyAfter, QString()).trimmed();
    if (sName.isEmpty())
        return eEarlier;
    if (const std::optional<TKeyAfter> eKey = KeyAfterFromNameF(sName))
        return *eKey;
    Complaints.append(u"Taste nach Messwert in den Einstellungen unbekannt (%1), es bleibt bei „%2“"_s.arg(
        sName, sKeyAfterCaptionF(eEarlier)));
    return eEarlier;
}

void WriteTextP(TIniFile& xIni, const char16_t* sKey, const QString& s)
{
    xIni.WriteStringP(sMain, sKeyF(sKey), s);
}

void WriteSwitchP(TIniFile& xIni, const char16_t* sKey, bool f)
{
    xIni.WriteBoolP(sMain, sKeyF(sKey), f);
}

// The writes of Write go to the file in one save, also those before a write that failed.
template <typename TWrite> void InOneSaveP(TIniFile& xIni, TWrite Write)
{
    xIni.BeginUpdateP();
    try {
        Write();
    } catch (...) {
        try {
            xIni.EndUpdateP();
        } catch (const Exception&) {
            // The first error is the one the caller hears.
        }
        throw;
    }
    xIni.EndUpdateP();
}

} // namespace

QString sKeyAfterCaptionF(TKeyAfter eKey)
{
    switch (eKey) {
    case TKeyAfter::Enter:
        return u"Eingabetaste"_s;
    case TKeyAfter::Tab:
        return u"Tabulator"_s;
    case TKeyAfter::None:
        break;
    }
    return u"keine"_s;
}

TStationSettings xStationSettingsReadF(const TIniFile& xIni, QStringList& Complaints)
{
    using namespace StationKeys;
    TStationSettings x;
    x.sBaseTopic = sTextF(xIni, sBaseTopic, x.sBaseTopic);
    x.sMac = sTextF(xIni, sMac, x.sMac);
    x.sServer = sTextF(xIni, sServer, x.sServer);
    x.iPort = iPortF(xIni, Complaints);
    x.fResToKey = fSwitchF(xIni, sResToKey, x.fResToKey, Complaints);
    x.eKeyAfter = eKeyAfterF(xIni, Complaints);
    x.fHotkeyMeas = fSwitchF(xIni, sHotkeyMeas, x.fHotkeyMeas, Complaints);
    x.fMeasConvert = fSwitchF(xIni, sMeasConvert, x.fMeasConvert, Complaints);
    x.iKeystrokeMs = iNumberF(xIni, sKeystrokeMs, x.iKeystrokeMs, std::numeric_limits<int>::max(), Complaints);
    x.sHotkey = sTextF(xIni, sHotkey, x.sHotkey);
    x.sUser = sTextF(xIni, sUser, x.sUser);
    x.fMeasText = fSwitchF(xIni, sMeasText, x.fMeasText, Complaints);
    x.iKeyDelayMs = iNumberF(xIni, sKeyDelayMs, x.iKeyDelayMs, iKeyDelayMsMax, Complaints);
    x.iKeyAfterPauseMs = iNumberF(xIni, sKeyAfterPauseMs, x.iKeyAfterPauseMs, iKeyAfterPauseMsMax, Complaints);
    x.iAnswerS = iNumberF(xIni, sAnswerS, x.iAnswerS, iAnswerSMax, Complaints);
    x.fAudit = fSwitchF(xIni, sAudit, x.fAudit, Complaints);
    // The link's source names what is wrong there at the first attempt.
    QStringList LinkComplaints;
    x.Link = xMqttLinkSettingsReadF(xIni, sMain, LinkComplaints);
    x.sRestoreToken = xIni.sReadStringF(QString::fromUtf16(sSectionDesktop), sKeyF(sRestoreToken), QString());
    return x;
}

void StationSettingsWriteP(TIniFile& xIni, const TStationSettings& x)
{
    using namespace StationKeys;
    InOneSaveP(xIni, [&] {
        // The order of the keys as the versions before wrote them into a new file.
        WriteTextP(xIni, sBaseTopic, x.sBaseTopic);
        WriteTextP(xIni, sMac, x.sMac);
        WriteTextP(xIni, sServer, x.sServer);
        WriteTextP(xIni, sPort, x.iPort > 0 ? QString::number(x.iPort) : QString());
        WriteSwitchP(xIni, sResToKey, x.fResToKey);
        WriteSwitchP(xIni, sResAddCr, x.eKeyAfter == TKeyAfter::Enter);
        WriteSwitchP(xIni, sHotkeyMeas, x.fHotkeyMeas);
        WriteSwitchP(xIni, sMeasConvert, x.fMeasConvert);
        WriteTextP(xIni, sKeystrokeMs, QString::number(x.iKeystrokeMs));
        WriteTextP(xIni, sHotkey, x.sHotkey);
        WriteTextP(xIni, sUser, x.sUser);
        WriteSwitchP(xIni, sMeasText, x.fMeasText);
        WriteTextP(xIni, sKeyDelayMs, QString::number(x.iKeyDelayMs));
        WriteTextP(xIni, sKeyAfterPauseMs, QString::number(x.iKeyAfterPauseMs));
        WriteTextP(xIni, sAnswerS, QString::number(x.iAnswerS));
        WriteSwitchP(xIni, sAudit, x.fAudit);
        WriteTextP(xIni, sKeyAfter, sKeyAfterNameF(x.eKeyAfter));
        MqttLinkSettingsWriteP(xIni, sMain, x.Link);
    });
}

void StationLinkWriteP(TIniFile& xIni, const TMqttLinkSettings& xLink)
{
    InOneSaveP(xIni, [&] { MqttLinkSettingsWriteP(xIni, sMain, xLink); });
}

void StationRestoreTokenWriteP(TIniFile& xIni, const QString& sToken)
{
    xIni.WriteStringP(QString::fromUtf16(StationKeys::sSectionDesktop), sKeyF(StationKeys::sRestoreToken), sToken);
}
