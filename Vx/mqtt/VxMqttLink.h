#pragma once
// The broker link besides host, port and login, as the INI file keeps it: TLS, its certificate
// files and the protocol level, under the names of the option fields that show them. QtCore
// only, so that the program's settings and the MQTT panel read and write the same keys.

#include <QString>
#include <QStringList>

class TIniFile;

// The INI keys of the link, in the section of the broker's other settings.
inline constexpr char16_t sKeyMqttTls[] = u"cbxMqttTls";
inline constexpr char16_t sKeyMqttCaFile[] = u"edMqttCaFile";
inline constexpr char16_t sKeyMqttCertFile[] = u"edMqttCertFile";
inline constexpr char16_t sKeyMqttKeyFile[] = u"edMqttKeyFile";
inline constexpr char16_t sKeyMqttV311[] = u"cbxMqttV311";

// The key's passphrase is never written to the INI file; the secret store keeps it.
struct TMqttLinkSettings
{
    bool fTls = false;
    // Empty: the system's certificate store.
    QString sCaFile;
    QString sCertFile;
    QString sKeyFile;
    QString sKeyPassphrase;
    // MQTT 3.1.1 instead of 3.1.
    bool fV311 = false;

    friend bool operator==(const TMqttLinkSettings&, const TMqttLinkSettings&) = default;
};

// Reads the link settings of sSection. A switch that is neither 0 nor 1 reads as off and a
// file name that names no file is kept (the attempt then says why it fails); each gets a German
// line in Complaints.
TMqttLinkSettings xMqttLinkSettingsReadF(const TIniFile& xIni, const QString& sSection, QStringList& Complaints);
// Writes them, without the passphrase.
void MqttLinkSettingsWriteP(TIniFile& xIni, const QString& sSection, const TMqttLinkSettings& xSettings);
// The port a broker listens on unless told otherwise: 8883 with TLS, else 1883.
int iMqttDefaultPortF(bool fTls);
