#pragma once
// TTransport over a QTcpSocket. Nagle is switched off: MQTT packets are small and a reading
// should reach the broker at once. Close reports are queued to the event loop so that a report
// never runs inside QTcpSocket's own signal emission.

#include "platform/Transport.h"

#include <memory>

class QTcpSocket;

class TQtTransport final : public TTransport
{
public:
    TQtTransport();
    ~TQtTransport() override;

    void ConnectP(const QString& sHost, quint16 wPort) override;
    bool fConnectedF() const override;
    void SendP(const QByteArray& Data) override;
    QByteArray ReceiveAllF() override;
    QString sLocalPortF() const override;
    void CloseDelayedP() override;
    void CloseP() override;

private:
    void HandleUnconnectedP();
    void ReportClosedP();

    std::unique_ptr<QTcpSocket> xSocket_;
    // Reused for every read, so that a notification costs no fresh allocation of a chunk.
    QByteArray RxChunk_ = QByteArray(16384, Qt::Uninitialized);
    // A connection attempt was started and its close report is still to come.
    bool fCloseDue_ = false;
    bool fConnectedReported_ = false;
    bool fCloseRequested_ = false;
    // Error of the current link: 0, or 1 + QAbstractSocket::SocketError.
    int iError_ = 0;
};
