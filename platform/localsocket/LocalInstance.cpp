#include "platform/localsocket/LocalInstance.h"

#include "platform/HostSystem.h"
#include "platform/localsocket/PeerOwner.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// A Tessaro that does not answer in this time is hung; a caller that says nothing in it is
// dropped.
constexpr int iCallTimeoutMs = 10000;
// Whether anyone answers on a name: a running Tessaro accepts at once.
constexpr int iProbeTimeoutMs = 2000;

const QByteArray sCommandRequest = "request-reading";
const QByteArray sCommandShow = "show";

const QString sNotRunningText = u"Tessaro läuft in dieser Sitzung nicht."_s;

// What a caller sent, for the log: printable ASCII as it is, everything else as \xNN.
QString sShownF(const QByteArray& sBytes)
{
    QString s;
    for (const char c : sBytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f && b != '\\')
            s += QChar(char16_t(b));
        else
            s += u"\\x%1"_s.arg(b, 2, 16, QChar(u'0'));
    }
    return s;
}

QString sForeignPeerTextF(const QString& sServerName, const QString& sWhy)
{
    return u"Der lokale Anschluss „%1“ gehört nicht zu Tessaro dieses Benutzers: %2"_s.arg(sServerName, sWhy);
}

struct TCallAnswer
{
    enum class TState
    {
        Answered,   // sStatus and sText hold the program's answer
        NotRunning, // nobody answers on the name
        Failed      // sText says why
    } eState = TState::Failed;
    QByteArray sStatus;
    QString sText;
};

// One command to the program on sServerName and its answer; blocks at most the call's time.
TCallAnswer xCallF(const QString& sServerName, const QByteArray& sCommand)
{
    TCallAnswer x;
    QLocalSocket xSocket;
    xSocket.connectToServer(sServerName);
    if (!xSocket.waitForConnected(iCallTimeoutMs)) {
        const QLocalSocket::LocalSocketError eError = xSocket.error();
        // A socket left behind by a Tessaro that died refuses: nobody runs either.
        if (eError == QLocalSocket::ServerNotFoundError || eError == QLocalSocket::ConnectionRefusedError) {
            x.eState = TCallAnswer::TState::NotRunning;
            return x;
        }
        x.sText = u"Tessaro antwortet nicht: %1"_s.arg(xSocket.errorString());
        return x;
    }
    // Nothing goes to a program of another user that took the name first.
    if (QString sWhyNot; !fPeerIsOwnUserF(xSocket, sWhyNot)) {
        xSocket.abort();
        x.sText = sForeignPeerTextF(sServerName, sWhyNot) + u"; die Anfrage wurde nicht gesendet."_s;
        return x;
    }
    xSocket.write(sCommand + '\n');
    xSocket.flush();
    QByteArray sLine;
    while (!xSocket.canReadLine()) {
        if (xSocket.state() != QLocalSocket::ConnectedState && xSocket.bytesAvailable() == 0)
            break;
        if (!xSocket.waitForReadyRead(iCallTimeoutMs)) {
            if (xSocket.error() == QLocalSocket::SocketTimeoutError) {
                x.sText = u"Tessaro antwortet nicht (keine Antwort in %1 s)"_s.arg(iCallTimeoutMs / 1000);
                return x;
            }
            break;
        }
    }
    sLine = xSocket.canReadLine() ? xSocket.readLine() : xSocket.readAll();
    if (!sLine.endsWith('\n')) {
        x.sText = u"Tessaro antwortet nicht: die Verbindung endete vor der Antwort"_s;
        return x;
    }
    sLine.chop(1);
    const qsizetype iSpace = sLine.indexOf(' ');
    x.eState = TCallAnswer::TState::Answered;
    x.sStatus = iSpace < 0 ? sLine : sLine.left(iSpace);
    x.sText = iSpace < 0 ? QString() : QString::fromUtf8(sLine.mid(iSpace + 1));
    return x;
}

QByteArray sLineF(const QByteArray& sStatus, const QString& sText = QString())
{
    if (sText.isEmpty())
        return sStatus + '\n';
    // One line: a reason with a line break must not end the answer early.
    QString sOneLine = sText;
    sOneLine.replace(u'\n', u' ').replace(u'\r', u' ');
    return sStatus + ' ' + sOneLine.toUtf8() + '\n';
}

QByteArray sRefusalStatusF(ERequestRefused::TReason eReason)
{
    switch (eReason) {
    case ERequestRefused::TReason::Off:
        return "off";
    case ERequestRefused::TReason::NotConnected:
        return "not-connected";
    case ERequestRefused::TReason::NotReady:
        return "not-ready";
    }
    return "failed";
}

} // namespace

QString sLocalServerNameF(const QString& sUser)
{
    if (sUser.isEmpty())
        return u"tessaro"_s;
    QString sName = u"tessaro-"_s;
    for (const char c : sUser.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        const bool fPlain =
            (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.';
        if (fPlain)
            sName += QChar(char16_t(b));
        else
            sName += u"_%1"_s.arg(b, 2, 16, QChar(u'0'));
    }
    return sName;
}

TLocalInstanceService::TLocalInstanceService(const QString& sServerName, QObject* xParent)
    : TInstanceService(xParent), sServerName_(sServerName), xServer_(new QLocalServer(this))
{
    connect(xServer_, &QLocalServer::newConnection, this, [this] { ConnectionP(); });
}

TLocalInstanceService::~TLocalInstanceService()
{
    xServer_->close();
}

TInstanceService::TClaim TLocalInstanceService::eClaimF()
{
    if (xServer_->isListening())
        return TClaim::Owned;
    // Two programs started at once must not both take a name nobody answers on for one left
    // behind: the claim is one at a time (a lock of a program that died is taken over).
    QLockFile xLock(QDir::isAbsolutePath(sServerName_) ? sServerName_ + u".lock"_s
                                                       : QDir::temp().filePath(sServerName_ + u".lock"_s));
    xLock.setStaleLockTime(0);
    if (!xLock.tryLock(iCallTimeoutMs)) {
        sNoGuardWhy_ =
            u"Die Sperre „%1“ ist nicht zu bekommen (Fehler %2): ein zweiter Start von Tessaro wird nicht verhindert, "
            u"und „tessaro --request-reading“ erreicht dieses Programm nicht."_s.arg(
                xLock.fileName(), QString::number(static_cast<int>(xLock.error())));
        return TClaim::NoGuard;
    }
    // A Tessaro of this user that answers owns the name. Listening would not tell: on Windows a
    // second pipe of the same name is created beside the first, and on Unix a socket made for
    // the user's access alone replaces the file of the first. A program of another user that
    // answers under the name is not obeyed: this one runs without the guard and says why.
    {
        QLocalSocket xProbe;
        xProbe.connectToServer(sServerName_);
        if (xProbe.waitForConnected(iProbeTimeoutMs)) {
            QString sWhyNot;
            const bool fOurs = fPeerIsOwnUserF(xProbe, sWhyNot);
            xProbe.abort();
            if (fOurs)
                return TClaim::OtherRuns;
            sNoGuardWhy_ = sForeignPeerTextF(sServerName_, sWhyNot) +
                           u": ein zweiter Start von Tessaro wird nicht verhindert, und „tessaro --request-reading“ "
                           u"erreicht dieses Programm nicht."_s;
            return TClaim::NoGuard;
        }
    }
    // Nobody answered: whatever is left under the name is the socket of a Tessaro that died.
    QLocalServer::removeServer(sServerName_);
    xServer_->setSocketOptions(QLocalServer::UserAccessOption);
    if (xServer_->listen(sServerName_))
        return TClaim::Owned;
    sNoGuardWhy_ =
        u"Kein lokaler Anschluss „%1“ (%2): ein zweiter Start von Tessaro wird nicht verhindert, und "
        u"„tessaro --request-reading“ erreicht dieses Programm nicht."_s.arg(sServerName_, xServer_->errorString());
    return TClaim::NoGuard;
}

bool TLocalInstanceService::fShowRunningF(QString& sWhy)
{
    return fLocalShowRunningF(sServerName_, sWhy);
}

void TLocalInstanceService::ConnectionP()
{
    while (QLocalSocket* xSocket = xServer_->nextPendingConnection()) {
        connect(xSocket, &QLocalSocket::disconnected, xSocket, &QObject::deleteLater);
        connect(xSocket, &QLocalSocket::readyRead, this, [this, xSocket] { ReadP(xSocket); });
        // A caller that says nothing is dropped; the timer goes with the socket.
        QTimer::singleShot(iCallTimeoutMs, xSocket, [xSocket] { xSocket->abort(); });
        // What came with the connection.
        if (xSocket->bytesAvailable() > 0)
            ReadP(xSocket);
    }
}

void TLocalInstanceService::ReadP(QLocalSocket* xSocket)
{
    if (xSocket->property("answered").toBool())
        return;
    QByteArray sAnswer;
    if (xSocket->canReadLine()) {
        QByteArray sCommand = xSocket->readLine(iLocalCommandMax + 1);
        if (sCommand.endsWith('\n')) {
            sCommand.chop(1);
            sAnswer = sAnswerF(sCommand);
        } else {
            LogP(u"Lokaler Anschluss: zu lange Anfrage abgelehnt: %1"_s.arg(sShownF(sCommand.left(iLocalCommandMax))));
            sAnswer = sLineF("unknown", u"unbekannte Anfrage"_s);
        }
    } else if (xSocket->bytesAvailable() >= iLocalCommandMax) {
        LogP(u"Lokaler Anschluss: zu lange Anfrage abgelehnt: %1"_s.arg(sShownF(xSocket->peek(iLocalCommandMax))));
        sAnswer = sLineF("unknown", u"unbekannte Anfrage"_s);
    } else {
        return; // the rest of the line is still on its way
    }
    // One command per connection: what follows it is not read.
    xSocket->setProperty("answered", true);
    xSocket->write(sAnswer);
    xSocket->disconnectFromServer();
}

QByteArray TLocalInstanceService::sAnswerF(const QByteArray& sCommand)
{
    if (sCommand == sCommandShow) {
        if (OnShow)
            OnShow();
        return sLineF("ok");
    }
    if (sCommand == sCommandRequest) {
        // The boundary of the request: every refusal becomes the caller's answer.
        try {
            AnswerRequestP();
            return sLineF("ok");
        } catch (const ERequestRefused& E) {
            return sLineF(sRefusalStatusF(E.eReasonF()), E.Message());
        } catch (const Exception& E) {
            return sLineF("failed", E.Message());
        }
    }
    LogP(u"Lokaler Anschluss: unbekannte Anfrage abgelehnt: %1"_s.arg(sShownF(sCommand)));
    return sLineF("unknown", u"unbekannte Anfrage"_s);
}

void TLocalInstanceService::LogP(const QString& sLine)
{
    if (OnLog)
        OnLog(sLine);
    else
        DebugLineP(sLine);
}

int iLocalRequestReadingF(const QString& sServerName, QString& sMessage)
{
    const TCallAnswer x = xCallF(sServerName, sCommandRequest);
    sMessage = x.sText;
    switch (x.eState) {
    case TCallAnswer::TState::NotRunning:
        sMessage = sNotRunningText;
        return iExitNotRunning;
    case TCallAnswer::TState::Failed:
        return iExitFailed;
    case TCallAnswer::TState::Answered:
        break;
    }
    if (x.sStatus == "ok") {
        sMessage.clear();
        return iExitOk;
    }
    if (x.sStatus == sRefusalStatusF(ERequestRefused::TReason::Off))
        return iExitRequestOff;
    if (x.sStatus == sRefusalStatusF(ERequestRefused::TReason::NotConnected))
        return iExitNotConnected;
    if (x.sStatus != "failed" && x.sStatus != "not-ready")
        sMessage = u"Tessaro antwortet nicht: %1"_s.arg(sShownF(x.sStatus + ' ' + x.sText.toUtf8()).trimmed());
    return iExitFailed;
}

bool fLocalShowRunningF(const QString& sServerName, QString& sWhy)
{
    const TCallAnswer x = xCallF(sServerName, sCommandShow);
    if (x.eState == TCallAnswer::TState::Answered && x.sStatus == "ok")
        return true;
    if (x.eState == TCallAnswer::TState::NotRunning)
        sWhy = sNotRunningText;
    else if (x.eState == TCallAnswer::TState::Failed)
        sWhy = x.sText;
    else
        sWhy = x.sText.isEmpty() ? QString::fromUtf8(x.sStatus) : x.sText;
    return false;
}
