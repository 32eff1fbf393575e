#include "platform/fake/FakeTransport.h"

#include "platform/SysUtils.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

TFakeTransport::TFakeTransport(TVirtualClock& xClock) : xCloseTimer_(xClock.xCreateTimerF())
{
    xCloseTimer_->OnTimer = [this] { FinishCloseP(); };
}

TFakeTransport::~TFakeTransport() = default;

void TFakeTransport::ConnectP(const QString& sHost, quint16 wPort, const TTransportOptions& xOptions)
{
    ++iConnectCalls_;
    sLastHost_ = sHost;
    wLastPort_ = wPort;
    LastOptions_ = xOptions;
    if (fFailNextConnect_) {
        fFailNextConnect_ = false;
        throw Exception(u"Cannot resolve %1"_s.arg(sHost));
    }
    if (eState_ != TState::Closed || fCloseDue_)
        throw Exception(u"The connection is still open"_s);
    eState_ = TState::Connecting;
    fCloseDue_ = true;
    fConnectReported_ = false;
    Received_.clear();
}

void TFakeTransport::SendP(const QByteArray& Data)
{
    if (eState_ == TState::Connected)
        Sent_.append(Data);
}

QByteArray TFakeTransport::ReceiveAllF()
{
    return std::exchange(Received_, {});
}

QString TFakeTransport::sLocalPortF() const
{
    return eState_ == TState::Closed ? QString() : sLocalPort_;
}

void TFakeTransport::CloseDelayedP()
{
    ++iCloseRequests_;
    if (eState_ != TState::Closed)
        xCloseTimer_->StartP(0);
}

void TFakeTransport::CloseP()
{
    ++iCloseRequests_;
    if (eState_ == TState::Closed)
        return;
    eState_ = TState::Closed;
    xCloseTimer_->StartP(0);
}

void TFakeTransport::AcceptP(const QString& sLocalPort)
{
    if (eState_ != TState::Connecting)
        throw Exception(u"No connection attempt to accept"_s);
    eState_ = TState::Connected;
    fConnectReported_ = true;
    sLocalPort_ = sLocalPort;
    if (OnSessionConnected)
        OnSessionConnected({});
}

void TFakeTransport::RefuseP(const TTransportError& xError)
{
    if (eState_ != TState::Connecting)
        throw Exception(u"No connection attempt to refuse"_s);
    eState_ = TState::Closed;
    fCloseDue_ = false;
    fConnectReported_ = true;
    if (OnSessionConnected)
        OnSessionConnected(xError);
    if (OnSessionClosed)
        OnSessionClosed(xError);
}

void TFakeTransport::FeedP(const QByteArray& Data)
{
    if (eState_ != TState::Connected)
        throw Exception(u"Bytes fed to a link that is not connected"_s);
    Received_ += Data;
    if (OnDataAvailable)
        OnDataAvailable({});
}

void TFakeTransport::DropP(const TTransportError& xError)
{
    if (!fCloseDue_)
        throw Exception(u"No link to drop"_s);
    eState_ = TState::Closed;
    fCloseDue_ = false;
    xCloseTimer_->StopP();
    if (!std::exchange(fConnectReported_, true) && OnSessionConnected)
        OnSessionConnected(xError);
    if (OnSessionClosed)
        OnSessionClosed(xError);
}

QList<QByteArray> TFakeTransport::TakeSentF()
{
    return std::exchange(Sent_, {});
}

void TFakeTransport::FinishCloseP()
{
    if (!fCloseDue_)
        return;
    eState_ = TState::Closed;
    fCloseDue_ = false;
    if (!std::exchange(fConnectReported_, true) && OnSessionConnected)
        OnSessionConnected({TTransportErrorKind::Network, u"Verbindungsversuch abgebrochen"_s});
    if (OnSessionClosed)
        OnSessionClosed({});
}
