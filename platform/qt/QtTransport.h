#pragma once
// TTransport over a QTcpSocket, or a QSslSocket (Qt's TLS backend over the system's OpenSSL)
// when the options ask for TLS. Nagle is switched off: MQTT packets are small and a reading
// should reach the broker at once. Close reports are queued to the event loop so that a report
// never runs inside the socket's own signal emission. Certificate errors are never ignored:
// the handshake then fails and the error names the reason. A TLS 1.3 link is ready once the
// broker has accepted the handshake, so that a refused client certificate fails the attempt.

#include "platform/Transport.h"

#include <memory>

class QHostAddress;
class QTcpSocket;
class QSslSocket;

class TQtTransport final : public TTransport
{
public:
    TQtTransport();
    ~TQtTransport() override;

    using TTransport::ConnectP;
    void ConnectP(const QString& sHost, quint16 wPort, const TTransportOptions& xOptions) override;
    bool fConnectedF() const override;
    void SendP(const QByteArray& Data) override;
    QByteArray ReceiveAllF() override;
    QString sLocalPortF() const override;
    bool fPeerOnThisMachineF() const override { return fPeerOnThisMachine_; }

    // A loopback address or one of this machine's interfaces.
    static bool fAddressOnThisMachineF(const QHostAddress& xAddress);
    void CloseDelayedP() override;
    void CloseP() override;

private:
    // A fresh socket for an attempt, plain or TLS, with its signals bound to this transport.
    void NewSocketP(bool fTls);
    // The TLS settings of the options on the socket; raises Exception with the reason when
    // a file cannot be read or the key does not open.
    void ConfigureTlsP(QSslSocket& xSocket, const TTransportOptions& xOptions);
    void ReadyP();
    // Ready once the TLS 1.3 broker's verdict on the handshake is in (see NewSocketP).
    void ReadyIfVerdictPendingP();
    static constexpr int iTls13VerdictGraceMs = 500;
    void NoteSocketErrorP();
    void HandleUnconnectedP();
    void ReportClosedP();
    // The first error of a link is the one reported.
    void SetErrorP(TTransportErrorKind eKind, const QString& sText);

    std::unique_ptr<QTcpSocket> xSocket_;
    bool fTls_ = false;
    QString sHost_;
    quint16 wPort_ = 0;
    // Reused for every read, so that a notification costs no fresh allocation of a chunk.
    QByteArray RxChunk_;
    // A connection attempt was started and its close report is still to come.
    bool fCloseDue_ = false;
    bool fConnectedReported_ = false;
    // The TLS handshake ended on our side (the link may not be reported ready yet).
    bool fEncrypted_ = false;
    bool fCloseRequested_ = false;
    bool fPeerOnThisMachine_ = false;
    TTransportError xError_;
};
