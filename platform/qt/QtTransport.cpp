#include "platform/qt/QtTransport.h"

#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkInterface>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

// An exception from the owner's handler must not unwind through the socket: its signal
// bookkeeping would stay half done (readyRead, for one, would never come again). It is raised
// again from the event loop, where the program's top-level handler sees it.
template <class TReport> void ReportP(TReport&& Report)
{
    try {
        Report();
    } catch (...) {
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [xError = std::current_exception()] { std::rethrow_exception(xError); });
    }
}

// The reason of a failed certificate check, as the user needs it.
TTransportError xCertificateErrorF(const QSslError& xError, const QString& sHost)
{
    const QSslCertificate xCert = xError.certificate();
    const QString sSubject = xCert.isNull() ? QString() : xCert.subjectDisplayName();
    switch (xError.error()) {
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
        return {TTransportErrorKind::UnknownIssuer,
                u"Das Zertifikat des Brokers (%1) stammt von einer unbekannten Zertifizierungsstelle"_s.arg(sSubject)};
    case QSslError::CertificateExpired:
        return {TTransportErrorKind::Expired,
                u"Das Zertifikat des Brokers (%1) ist abgelaufen (gültig bis %2)"_s.arg(
                    sSubject, xCert.expiryDate().toUTC().toString(u"yyyy-MM-dd HH:mm 'UTC'"_s))};
    case QSslError::CertificateNotYetValid:
        return {TTransportErrorKind::Expired,
                u"Das Zertifikat des Brokers (%1) gilt erst ab %2"_s.arg(
                    sSubject, xCert.effectiveDate().toUTC().toString(u"yyyy-MM-dd HH:mm 'UTC'"_s))};
    case QSslError::HostNameMismatch:
        return {TTransportErrorKind::NameMismatch,
                u"Das Zertifikat des Brokers gilt nicht für \"%1\" (ausgestellt für %2)"_s.arg(sHost, sSubject)};
    default:
        return {TTransportErrorKind::TlsOther, u"Das Zertifikat des Brokers ist ungültig: "_s + xError.errorString()};
    }
}

// An alert or a failed handshake without a certificate error, by OpenSSL's text.
TTransportError xHandshakeErrorF(const QString& sQtText, bool fEncrypted, bool fClientCert)
{
    const QString s = sQtText.toLower();
    if (s.contains(u"certificate required"_s))
        return {TTransportErrorKind::ClientCertificateRefused,
                u"Der Broker verlangt ein Client-Zertifikat, es ist keines eingestellt"_s};
    if (s.contains(u"bad certificate"_s) || s.contains(u"unknown ca"_s) || s.contains(u"certificate unknown"_s) ||
        s.contains(u"certificate expired"_s) || s.contains(u"decrypt error"_s) ||
        (fEncrypted && s.contains(u"handshake failure"_s)))
        return {TTransportErrorKind::ClientCertificateRefused,
                fClientCert ? u"Der Broker lehnt das Client-Zertifikat ab (%1)"_s.arg(sQtText)
                            : u"Der Broker verlangt ein Client-Zertifikat, es ist keines eingestellt"_s};
    if (!fEncrypted && (s.contains(u"wrong version number"_s) || s.contains(u"unexpected eof"_s) ||
                        s.contains(u"packet length too long"_s) || s.contains(u"record layer failure"_s) ||
                        s.contains(u"unknown protocol"_s) || s.contains(u"http request"_s)))
        return {TTransportErrorKind::TlsNotOffered, QString()};
    return {TTransportErrorKind::TlsOther, u"TLS-Fehler: "_s + sQtText};
}

} // namespace

TQtTransport::TQtTransport() : RxChunk_(16384, Qt::Uninitialized)
{
    NewSocketP(false);
}

TQtTransport::~TQtTransport()
{
    // No report may reach an owner that is being destroyed.
    xSocket_->disconnect();
    xSocket_->abort();
}

void TQtTransport::NewSocketP(bool fTls)
{
    if (xSocket_) {
        xSocket_->disconnect();
        xSocket_->abort();
        // Not deleted here: the socket may still be on the stack of a signal it emitted.
        xSocket_.release()->deleteLater();
    }
    fTls_ = fTls;
    if (fTls)
        xSocket_ = std::make_unique<QSslSocket>();
    else
        xSocket_ = std::make_unique<QTcpSocket>();
    QTcpSocket* xSocket = xSocket_.get();
    if (auto* xSsl = qobject_cast<QSslSocket*>(xSocket)) {
        QObject::connect(xSsl, &QSslSocket::encrypted, xSsl, [this, xSsl] {
            fEncrypted_ = true;
            // Under TLS 1.2 the broker has checked a client certificate before its handshake
            // ended. Under TLS 1.3 it checks it only on our last handshake message, after the
            // handshake ended here: the link is ready when the broker's verdict is in. Data sent
            // earlier makes a refusing broker reset the link, which can swallow the alert that
            // names the reason. Accepted, the broker sends its session tickets (a broker on
            // OpenSSL, as mosquitto is, does at once); a broker that sends none is taken as
            // accepted after a grace well beyond a plant network's round trip.
            if (xSsl->sessionProtocol() != QSsl::TlsV1_3) {
                ReadyP();
                return;
            }
            QTimer::singleShot(iTls13VerdictGraceMs, xSsl, [this] { ReadyIfVerdictPendingP(); });
        });
        // The ticket is told from inside OpenSSL's read: the link is used from the event loop.
        QObject::connect(xSsl, &QSslSocket::newSessionTicketReceived, xSsl,
                         [this, xSsl] { QTimer::singleShot(0, xSsl, [this] { ReadyIfVerdictPendingP(); }); });
        QObject::connect(xSsl, &QSslSocket::sslErrors, xSsl, [this](const QList<QSslError>& Errors) {
            // The first error that names a reason; no error is ignored, so the handshake ends.
            for (const QSslError& x : Errors) {
                const TTransportError xError = xCertificateErrorF(x, sHost_);
                if (xError.eKind != TTransportErrorKind::TlsOther || &x == &Errors.constLast()) {
                    SetErrorP(xError.eKind, xError.sText);
                    break;
                }
            }
        });
    } else {
        QObject::connect(xSocket, &QTcpSocket::connected, xSocket, [this] { ReadyP(); });
    }
    QObject::connect(xSocket, &QTcpSocket::readyRead, xSocket, [this] {
        if (OnDataAvailable)
            ReportP([this] { OnDataAvailable({}); });
        // An unbuffered socket that reads the end of the stream drops to unconnected quietly,
        // without a state or error signal.
        if (xSocket_->state() == QAbstractSocket::UnconnectedState) {
            NoteSocketErrorP();
            HandleUnconnectedP();
        }
    });
    QObject::connect(xSocket, &QTcpSocket::errorOccurred, xSocket,
                     [this](QAbstractSocket::SocketError) { NoteSocketErrorP(); });
    QObject::connect(xSocket, &QTcpSocket::stateChanged, xSocket, [this](QAbstractSocket::SocketState eState) {
        if (eState == QAbstractSocket::UnconnectedState) {
            NoteSocketErrorP();
            HandleUnconnectedP();
        }
    });
}

void TQtTransport::ConnectP(const QString& sHost, quint16 wPort, const TTransportOptions& xOptions)
{
    if (fCloseDue_ || xSocket_->state() != QAbstractSocket::UnconnectedState)
        throw Exception(u"The connection to %1 is still open"_s.arg(xSocket_->peerName()));
    if (xOptions.fTls != fTls_ || fTls_)
        NewSocketP(xOptions.fTls);
    fCloseDue_ = true;
    fConnectedReported_ = false;
    fEncrypted_ = false;
    fCloseRequested_ = false;
    fPeerOnThisMachine_ = false;
    xError_ = {};
    sHost_ = sHost;
    wPort_ = wPort;
    xSocket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!xOptions.fTls) {
        // Unbuffered: a write goes straight to the socket when nothing is queued, without a trip
        // through the event loop (the read side still buffers what the owner has not read).
        xSocket_->connectToHost(sHost, wPort, QIODevice::ReadWrite | QIODevice::Unbuffered);
        return;
    }
    auto* xSsl = static_cast<QSslSocket*>(xSocket_.get());
    try {
        ConfigureTlsP(*xSsl, xOptions);
    } catch (const Exception& e) {
        // Reported as a failed attempt from the event loop, as every failure is.
        SetErrorP(TTransportErrorKind::Settings, e.Message());
        HandleUnconnectedP();
        return;
    }
    // The name the certificate must carry is the host as given (a name or an address).
    xSsl->connectToHostEncrypted(sHost, wPort);
}

void TQtTransport::ConfigureTlsP(QSslSocket& xSocket, const TTransportOptions& xOptions)
{
    if (!QSslSocket::supportsSsl())
        throw Exception(u"TLS ist nicht verfügbar (Qt findet kein OpenSSL)"_s);
    QSslConfiguration xConf = QSslConfiguration::defaultConfiguration();
    xConf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Qt tells of a session ticket only where it keeps the session; kept in memory, per link.
    xConf.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    if (!xOptions.sCaFile.isEmpty()) {
        if (!QFile::exists(xOptions.sCaFile))
            throw Exception(u"Die CA-Datei %1 gibt es nicht"_s.arg(xOptions.sCaFile));
        const QList<QSslCertificate> Cas = QSslCertificate::fromPath(xOptions.sCaFile, QSsl::Pem);
        if (Cas.isEmpty())
            throw Exception(u"Die CA-Datei %1 enthält kein lesbares Zertifikat (PEM)"_s.arg(xOptions.sCaFile));
        // Only these: a private CA should not widen into every authority of the system.
        xConf.setCaCertificates(Cas);
    }
    if (xOptions.sCertFile.isEmpty() != xOptions.sKeyFile.isEmpty())
        throw Exception(u"Client-Zertifikat und Schlüssel gehören zusammen; eingestellt ist nur eines von beiden"_s);
    if (!xOptions.sCertFile.isEmpty()) {
        const QList<QSslCertificate> Certs = QSslCertificate::fromPath(xOptions.sCertFile, QSsl::Pem);
        if (Certs.isEmpty())
            throw Exception(
                u"Die Zertifikatsdatei %1 enthält kein lesbares Zertifikat (PEM)"_s.arg(xOptions.sCertFile));
        QFile xKeyFile(xOptions.sKeyFile);
        if (!xKeyFile.open(QIODevice::ReadOnly))
            throw Exception(
                u"Die Schlüsseldatei %1 ist nicht lesbar: %2"_s.arg(xOptions.sKeyFile, xKeyFile.errorString()));
        const QByteArray xPem = xKeyFile.readAll();
        const QByteArray xPass = xOptions.sKeyPassphrase.toUtf8();
        QSslKey xKey(xPem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey, xPass);
        if (xKey.isNull())
            xKey = QSslKey(xPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey, xPass);
        if (xKey.isNull())
            throw Exception(
                u"Der Schlüssel %1 lässt sich nicht öffnen (kein RSA- oder EC-Schlüssel, oder die Passphrase "
                "fehlt oder ist falsch)"_s.arg(xOptions.sKeyFile));
        xConf.setLocalCertificateChain(Certs);
        xConf.setPrivateKey(xKey);
    }
    xSocket.setSslConfiguration(xConf);
}

bool TQtTransport::fAddressOnThisMachineF(const QHostAddress& xAddress)
{
    if (xAddress.isLoopback())
        return true;
    const QList<QHostAddress> Own = QNetworkInterface::allAddresses();
    return std::any_of(Own.cbegin(), Own.cend(), [&](const QHostAddress& x) { return x.isEqual(xAddress); });
}

void TQtTransport::ReadyIfVerdictPendingP()
{
    if (fEncrypted_ && !fConnectedReported_ && xSocket_->state() == QAbstractSocket::ConnectedState)
        ReadyP();
}

void TQtTransport::ReadyP()
{
    xSocket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    fPeerOnThisMachine_ = fAddressOnThisMachineF(xSocket_->peerAddress());
    fConnectedReported_ = true;
    if (OnSessionConnected)
        ReportP([this] { OnSessionConnected({}); });
}

void TQtTransport::SetErrorP(TTransportErrorKind eKind, const QString& sText)
{
    if (!xError_.fFailedF())
        xError_ = {eKind, sText};
}

void TQtTransport::NoteSocketErrorP()
{
    if (xError_.fFailedF())
        return;
    const QAbstractSocket::SocketError eError = xSocket_->error();
    const QString sQtText = xSocket_->errorString();
    const auto* xSsl = qobject_cast<const QSslSocket*>(xSocket_.get());
    const bool fClientCert = xSsl != nullptr && !xSsl->sslConfiguration().localCertificate().isNull();
    switch (eError) {
    case QAbstractSocket::UnknownSocketError:
        // Unconnected without an error: the peer closed in order, or we did.
        if (fTls_ && !fEncrypted_)
            SetErrorP(TTransportErrorKind::TlsNotOffered, QString());
        else if (!fCloseRequested_)
            SetErrorP(TTransportErrorKind::RemoteClosed, u"Der Broker hat die Verbindung getrennt"_s);
        break;
    case QAbstractSocket::ConnectionRefusedError:
        SetErrorP(TTransportErrorKind::Refused, u"Verbindung abgewiesen"_s);
        break;
    case QAbstractSocket::HostNotFoundError:
        SetErrorP(TTransportErrorKind::HostNotFound, u"Rechner \"%1\" nicht gefunden"_s.arg(sHost_));
        break;
    case QAbstractSocket::RemoteHostClosedError:
        if (fTls_ && !fEncrypted_)
            SetErrorP(TTransportErrorKind::TlsNotOffered, QString());
        else
            SetErrorP(TTransportErrorKind::RemoteClosed, u"Der Broker hat die Verbindung getrennt"_s);
        break;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: {
        const TTransportError x = xHandshakeErrorF(sQtText, fEncrypted_, fClientCert);
        SetErrorP(x.eKind, x.sText);
        break;
    }
    default:
        SetErrorP(TTransportErrorKind::Network, sQtText);
        break;
    }
    if (xError_.eKind == TTransportErrorKind::TlsNotOffered && xError_.sText.isEmpty())
        xError_.sText =
            u"Auf %1:%2 antwortet kein TLS (nur eine unverschlüsselte Verbindung?)"_s.arg(sHost_).arg(wPort_);
}

bool TQtTransport::fConnectedF() const
{
    return fConnectedReported_ && xSocket_->state() == QAbstractSocket::ConnectedState;
}

void TQtTransport::SendP(const QByteArray& Data)
{
    if (!fConnectedF())
        return;
    xSocket_->write(Data);
    // Out now rather than on the next pass of the event loop; flush never blocks.
    xSocket_->flush();
}

QByteArray TQtTransport::ReceiveAllF()
{
    // Until the socket has nothing more: what arrived meanwhile is taken in the same pass (a
    // QoS 1 PUBLISH often follows its PUBACK within microseconds), and so is the end of the
    // stream.
    QByteArray Data;
    for (;;) {
        const qint64 iRead = xSocket_->read(RxChunk_.data(), RxChunk_.size());
        if (iRead <= 0)
            break;
        Data.append(RxChunk_.constData(), iRead);
    }
    return Data;
}

QString TQtTransport::sLocalPortF() const
{
    if (xSocket_->state() == QAbstractSocket::UnconnectedState)
        return {};
    return QString::number(xSocket_->localPort());
}

void TQtTransport::CloseDelayedP()
{
    QTimer::singleShot(0, xSocket_.get(), [this] {
        if (xSocket_->state() == QAbstractSocket::UnconnectedState)
            return;
        fCloseRequested_ = true;
        // A connected link first sends what is queued (the DISCONNECT, for one).
        if (xSocket_->state() == QAbstractSocket::ConnectedState)
            xSocket_->disconnectFromHost();
        else
            xSocket_->abort();
    });
}

void TQtTransport::CloseP()
{
    if (xSocket_->state() == QAbstractSocket::UnconnectedState)
        return;
    fCloseRequested_ = true;
    xSocket_->abort();
}

void TQtTransport::HandleUnconnectedP()
{
    if (!fCloseDue_)
        return;
    QTimer::singleShot(0, xSocket_.get(), [this] { ReportClosedP(); });
}

void TQtTransport::ReportClosedP()
{
    if (!fCloseDue_ || xSocket_->state() != QAbstractSocket::UnconnectedState)
        return;
    fCloseDue_ = false;
    const TTransportError xError = fCloseRequested_ ? TTransportError{} : xError_;
    // A failed attempt: the attempt's own report comes first, as the owner expects.
    if (!fConnectedReported_ && OnSessionConnected)
        OnSessionConnected(xError.fFailedF() ? xError
                                             : TTransportError{TTransportErrorKind::Network,
                                                               u"Verbindungsversuch ohne Ergebnis beendet"_s});
    fConnectedReported_ = false;
    if (OnSessionClosed)
        OnSessionClosed(xError);
}
