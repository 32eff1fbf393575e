#include "Vx/mqtt/VxMqttLink.h"

#include "platform/ini/IniFile.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// A switch of the link settings: "0" or "1" (missing: off).
bool fLinkSwitchF(const TIniFile& xIni, const QString& sSection, const QString& sKey, QStringList& Complaints)
{
    const QString s = xIni.sReadStringF(sSection, sKey, u"0"_s).trimmed();
    if (s == u"1"_s)
        return true;
    if (s != u"0"_s && !s.isEmpty())
        Complaints.append(u"Einstellung [%1] %2=\"%3\" ist weder 0 noch 1; sie gilt als aus"_s.arg(sSection, sKey, s));
    return false;
}

QString sLinkFileF(const TIniFile& xIni, const QString& sSection, const QString& sKey, QStringList& Complaints)
{
    const QString s = xIni.sReadStringF(sSection, sKey, QString()).trimmed();
    if (!s.isEmpty() && !QFileInfo(s).isFile())
        Complaints.append(u"Einstellung [%1] %2: die Datei \"%3\" gibt es nicht"_s.arg(sSection, sKey, s));
    return s;
}

} // namespace

TMqttLinkSettings xMqttLinkSettingsReadF(const TIniFile& xIni, const QString& sSection, QStringList& Complaints)
{
    TMqttLinkSettings x;
    x.fTls = fLinkSwitchF(xIni, sSection, QString::fromUtf16(sKeyMqttTls), Complaints);
    x.sCaFile = sLinkFileF(xIni, sSection, QString::fromUtf16(sKeyMqttCaFile), Complaints);
    x.sCertFile = sLinkFileF(xIni, sSection, QString::fromUtf16(sKeyMqttCertFile), Complaints);
    x.sKeyFile = sLinkFileF(xIni, sSection, QString::fromUtf16(sKeyMqttKeyFile), Complaints);
    x.fV311 = fLinkSwitchF(xIni, sSection, QString::fromUtf16(sKeyMqttV311), Complaints);
    return x;
}

void MqttLinkSettingsWriteP(TIniFile& xIni, const QString& sSection, const TMqttLinkSettings& xSettings)
{
    xIni.WriteBoolP(sSection, QString::fromUtf16(sKeyMqttTls), xSettings.fTls);
    xIni.WriteStringP(sSection, QString::fromUtf16(sKeyMqttCaFile), xSettings.sCaFile);
    xIni.WriteStringP(sSection, QString::fromUtf16(sKeyMqttCertFile), xSettings.sCertFile);
    xIni.WriteStringP(sSection, QString::fromUtf16(sKeyMqttKeyFile), xSettings.sKeyFile);
    xIni.WriteBoolP(sSection, QString::fromUtf16(sKeyMqttV311), xSettings.fV311);
}

int iMqttDefaultPortF(bool fTls)
{
    return fTls ? 8883 : 1883;
}
