// The Windows backend of platform/SecretStore.h: generic credentials of the Credential Manager
// (platform/credman/WinCredentials.h).

#include "platform/SecretStore.h"
#include "platform/credman/WinCredentials.h"

#include <QMetaObject>

namespace {

std::wstring sTargetF(const TSecretStore& xStore)
{
    return sCredTargetF(xStore.sServiceF().toStdWString(), xStore.sKeyF().toStdWString());
}

} // namespace

// The Credential Manager answers at once; the answer still goes through the event loop, as the
// contract promises, and only to a store that still exists.
void TSecretStore::ReadP(TReadDone Done)
{
    std::wstring sSecret;
    std::wstring sError;
    const TCredAnswer eAnswer = eCredReadF(sTargetF(*this), sSecret, sError);
    TReadResult eResult = TReadResult::Unavailable;
    if (eAnswer == TCredAnswer::Done)
        eResult = TReadResult::Found;
    else if (eAnswer == TCredAnswer::NotFound)
        eResult = TReadResult::NotFound;
    QMetaObject::invokeMethod(
        this,
        [Done = std::move(Done), eResult, sRead = QString::fromStdWString(sSecret),
         sWhy = QString::fromStdWString(sError)] {
            if (Done)
                Done(eResult, sRead, sWhy);
        },
        Qt::QueuedConnection);
}

void TSecretStore::WriteP(const QString& sSecret, TWriteDone Done)
{
    std::wstring sError;
    const bool fOk = eCredWriteF(sTargetF(*this), sSecret.toStdWString(), sError) == TCredAnswer::Done;
    QMetaObject::invokeMethod(
        this,
        [Done = std::move(Done), fOk, sWhy = QString::fromStdWString(sError)] {
            if (Done)
                Done(fOk, sWhy);
        },
        Qt::QueuedConnection);
}
