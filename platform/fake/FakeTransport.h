#pragma once
// A scripted transport for unit tests. It records every connection attempt and every packet
// sent; the test decides what the network does: accept or refuse the attempt, deliver bytes,
// drop the link. Closing on the client's request completes when the virtual clock next
// advances, as a real close completes when control returns to the event loop.

#include "platform/Transport.h"
#include "platform/fake/VirtualClock.h"

#include <QList>

class TFakeTransport final : public TTransport
{
public:
    enum class TState
    {
        Closed,
        Connecting,
        Connected
    };

    explicit TFakeTransport(TVirtualClock& xClock);
    ~TFakeTransport() override;

    using TTransport::ConnectP;
    void ConnectP(const QString& sHost, quint16 wPort, const TTransportOptions& xOptions) override;
    bool fConnectedF() const override { return eState_ == TState::Connected; }
    void SendP(const QByteArray& Data) override;
    QByteArray ReceiveAllF() override;
    QString sLocalPortF() const override;
    bool fPeerOnThisMachineF() const override { return fPeerOnThisMachine_; }
    // Where the links of the test end; on this machine unless said otherwise.
    void SetPeerOnThisMachineP(bool f) { fPeerOnThisMachine_ = f; }
    void CloseDelayedP() override;
    void CloseP() override;

    // The network's side.
    void AcceptP(const QString& sLocalPort = QStringLiteral("50123"));
    void RefuseP(const TTransportError& xError = {TTransportErrorKind::Refused, QStringLiteral("refused (test)")});
    void FeedP(const QByteArray& Data);
    void DropP(const TTransportError& xError = {TTransportErrorKind::RemoteClosed, QStringLiteral("dropped (test)")});
    // Makes the next ConnectP raise, as a transport whose host cannot be resolved may.
    void FailNextConnectP() { fFailNextConnect_ = true; }

    TState eStateF() const { return eState_; }
    int iConnectCallsF() const { return iConnectCalls_; }
    int iCloseRequestsF() const { return iCloseRequests_; }
    QString sLastHostF() const { return sLastHost_; }
    quint16 wLastPortF() const { return wLastPort_; }
    const TTransportOptions& LastOptionsF() const { return LastOptions_; }
    // Every SendP call while connected, in order; TakeSentF empties the record.
    const QList<QByteArray>& SentF() const { return Sent_; }
    QList<QByteArray> TakeSentF();

private:
    void FinishCloseP();

    TState eState_ = TState::Closed;
    bool fCloseDue_ = false;
    bool fConnectReported_ = false;
    bool fFailNextConnect_ = false;
    bool fPeerOnThisMachine_ = true;
    int iConnectCalls_ = 0;
    int iCloseRequests_ = 0;
    QString sLastHost_;
    quint16 wLastPort_ = 0;
    TTransportOptions LastOptions_;
    QString sLocalPort_;
    QByteArray Received_;
    QList<QByteArray> Sent_;
    std::unique_ptr<TOneShotTimer> xCloseTimer_;
};
