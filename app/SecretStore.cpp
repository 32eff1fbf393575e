#include "app/SecretStore.h"

#include "Vx/GUI/VxProject.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

using namespace Qt::Literals::StringLiterals;

TSecretStore::TSecretStore(const QString& sService, const QString& sKey, QObject* xOwner)
    : QObject(xOwner), sService_(sService), sKey_(sKey)
{
}

// The jobs have no parent: the secret store's library keeps a pointer to a job until it
// answers, so a job must outlive its store; it deletes itself once finished, and its answer
// reaches only a store that still exists.
void TSecretStore::ReadP(TReadDone Done)
{
    auto* xJob = new QKeychain::ReadPasswordJob(sService_);
    xJob->setAutoDelete(true);
    xJob->setKey(sKey_);
    connect(xJob, &QKeychain::Job::finished, this, [Done = std::move(Done)](QKeychain::Job* xDone) {
        const auto* xRead = static_cast<QKeychain::ReadPasswordJob*>(xDone);
        if (!Done)
            return;
        switch (xRead->error()) {
        case QKeychain::NoError:
            Done(TReadResult::Found, xRead->textData(), QString());
            break;
        case QKeychain::EntryNotFound:
            Done(TReadResult::NotFound, QString(), QString());
            break;
        default:
            Done(TReadResult::Unavailable, QString(), xRead->errorString());
            break;
        }
    });
    xJob->start();
}

void TSecretStore::WriteP(const QString& sSecret, TWriteDone Done)
{
    auto* xJob = new QKeychain::WritePasswordJob(sService_);
    xJob->setAutoDelete(true);
    xJob->setKey(sKey_);
    xJob->setTextData(sSecret);
    connect(xJob, &QKeychain::Job::finished, this, [Done = std::move(Done)](QKeychain::Job* xDone) {
        if (Done)
            Done(xDone->error() == QKeychain::NoError, xDone->errorString());
    });
    xJob->start();
}

bool TSecretStore::fWriteAndWaitF(const QString& sSecret, int iTimeoutMs, QString& sError)
{
    // The answer may come after the wait has given up: it must not reach this stack frame.
    struct TAnswer
    {
        bool fAnswered = false;
        bool fOk = false;
        QString sError;
        QPointer<QEventLoop> xLoop;
    };
    auto xAnswer = std::make_shared<TAnswer>();
    QEventLoop xLoop;
    xAnswer->xLoop = &xLoop;
    WriteP(sSecret, [xAnswer](bool fDone, const QString& sWhy) {
        xAnswer->fAnswered = true;
        xAnswer->fOk = fDone;
        xAnswer->sError = sWhy;
        if (xAnswer->xLoop)
            xAnswer->xLoop->quit();
    });
    if (!xAnswer->fAnswered) {
        QTimer::singleShot(iTimeoutMs, &xLoop, &QEventLoop::quit);
        xLoop.exec();
    }
    if (!xAnswer->fAnswered) {
        sError = u"keine Antwort des Schlüsselbunds"_s;
        return false;
    }
    sError = xAnswer->sError;
    return xAnswer->fOk;
}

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
