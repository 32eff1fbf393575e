#include "app/SecretStore.h"

#include "Vx/GUI/VxProject.h"

using namespace Qt::Literals::StringLiterals;

TMqttPassword::TMqttPassword(const QString& sKey, QObject* xOwner)
    : QObject(xOwner), xStore_(u"tessaro"_s, u"mqtt-password:"_s + sKey, this)
{
}

void TMqttPassword::LoadP(std::function<void(const QString& sPassword)> Apply)
{
    xStore_.ReadP([this, Apply = std::move(Apply)](TSecretStore::TReadResult eResult, const QString& sSecret,
                                                   const QString& sError) {
        fLoaded_ = true;
        QString sPassword = QString::fromUtf16(sDefaultPassword);
        switch (eResult) {
        case TSecretStore::TReadResult::Found:
            sPassword = sSecret;
            sStored_ = sSecret;
            break;
        case TSecretStore::TReadResult::NotFound:
            // Nothing stored yet: the default is what the store "holds", so it is not written.
            sStored_ = sPassword;
            break;
        case TSecretStore::TReadResult::Unavailable:
            sStored_ = sPassword;
            VxLogErrorP(
                u"MQTT Passwort: kein Schlüsselbund erreichbar (%1), es gilt das Standardpasswort"_s.arg(sError));
            break;
        }
        if (Apply)
            Apply(sPassword);
    });
}

void TMqttPassword::SaveP(const QString& sPassword, bool fWait)
{
    if (!fLoaded_ || sPassword == sStored_ || sPassword == sWriting_)
        return;
    if (fWait) {
        QString sError;
        const bool fOk = xStore_.fWriteAndWaitF(sPassword, 5000, sError);
        WrittenP(sPassword, fOk, sError);
        return;
    }
    sWriting_ = sPassword;
    xStore_.WriteP(sPassword, [this, sPassword](bool fOk, const QString& sError) { WrittenP(sPassword, fOk, sError); });
}

void TMqttPassword::WrittenP(const QString& sPassword, bool fOk, const QString& sError)
{
    if (sWriting_ == sPassword)
        sWriting_.clear();
    if (fOk) {
        sStored_ = sPassword;
        return;
    }
    VxLogErrorP(u"MQTT Passwort konnte nicht gespeichert werden (%1)"_s.arg(sError));
}

TTlsKeyPassphrase::TTlsKeyPassphrase(const QString& sKey, QObject* xOwner)
    : QObject(xOwner), xStore_(u"tessaro"_s, u"mqtt-tls-key-passphrase:"_s + sKey, this)
{
}

void TTlsKeyPassphrase::LoadP(std::function<void()> Done)
{
    xStore_.ReadP([this, Done = std::move(Done)](TSecretStore::TReadResult eResult, const QString& sSecret,
                                                 const QString& sError) {
        fLoaded_ = true;
        if (eResult == TSecretStore::TReadResult::Found)
            sPassphrase_ = sSecret;
        else if (eResult == TSecretStore::TReadResult::Unavailable)
            VxLogErrorP(u"TLS-Schlüssel: kein Schlüsselbund erreichbar (%1), der Schlüssel wird ohne Passphrase "
                        "geöffnet"_s.arg(sError));
        if (Done)
            Done();
    });
}

void TTlsKeyPassphrase::SaveP(const QString& sPassphrase, bool fWait)
{
    if (sPassphrase == sPassphrase_)
        return;
    sPassphrase_ = sPassphrase;
    if (fWait) {
        QString sError;
        if (!xStore_.fWriteAndWaitF(sPassphrase, 5000, sError))
            VxLogErrorP(u"TLS-Schlüssel: Passphrase nicht gespeichert (%1)"_s.arg(sError));
        return;
    }
    xStore_.WriteP(sPassphrase, [](bool fOk, const QString& sError) {
        if (!fOk)
            VxLogErrorP(u"TLS-Schlüssel: Passphrase nicht gespeichert (%1)"_s.arg(sError));
    });
}
