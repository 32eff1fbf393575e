// The Linux backend of platform/SecretStore.h: the Secret Service through QtKeychain.

#include "platform/SecretStore.h"

#include <qt6keychain/keychain.h>

// The jobs have no parent: the secret store's library keeps a pointer to a job until it
// answers, so a job must outlive its store; it deletes itself once finished, and its answer
// reaches only a store that still exists.
void TSecretStore::ReadP(TReadDone Done)
{
    auto* xJob = new QKeychain::ReadPasswordJob(sServiceF());
    xJob->setAutoDelete(true);
    xJob->setKey(sKeyF());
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
    auto* xJob = new QKeychain::WritePasswordJob(sServiceF());
    xJob->setAutoDelete(true);
    xJob->setKey(sKeyF());
    xJob->setTextData(sSecret);
    connect(xJob, &QKeychain::Job::finished, this, [Done = std::move(Done)](QKeychain::Job* xDone) {
        if (Done)
            Done(xDone->error() == QKeychain::NoError, xDone->errorString());
    });
    xJob->start();
}
