// What every backend of platform/SecretStore.h shares: the store's name and the wait for a
// write at the end of the program.

#include "platform/SecretStore.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

using namespace Qt::Literals::StringLiterals;

TSecretStore::TSecretStore(const QString& sService, const QString& sKey, QObject* xOwner)
    : QObject(xOwner), sService_(sService), sKey_(sKey)
{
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
