#include "platform/qt/QtTransport.h"

#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

// An exception from the owner's handler must not unwind through QTcpSocket: its signal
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

} // namespace

TQtTransport::TQtTransport() : xSocket_(std::make_unique<QTcpSocket>())
{
    QTcpSocket* xSocket = xSocket_.get();
    QObject::connect(xSocket, &QTcpSocket::connected, xSocket, [this] {
        xSocket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        fConnectedReported_ = true;
        if (OnSessionConnected)
            ReportP([this] { OnSessionConnected(0); });
    });
    QObject::connect(xSocket, &QTcpSocket::readyRead, xSocket, [this] {
        if (OnDataAvailable)
            ReportP([this] { OnDataAvailable(0); });
        // An unbuffered socket that reads the end of the stream drops to unconnected quietly,
        // without a state or error signal.
        if (xSocket_->state() == QAbstractSocket::UnconnectedState) {
            if (iError_ == 0)
                iError_ = 1 + static_cast<int>(xSocket_->error());
            HandleUnconnectedP();
        }
    });
    QObject::connect(xSocket, &QTcpSocket::errorOccurred, xSocket, [this](QAbstractSocket::SocketError eError) {
        if (iError_ == 0)
            iError_ = 1 + static_cast<int>(eError);
    });
    QObject::connect(xSocket, &QTcpSocket::stateChanged, xSocket, [this](QAbstractSocket::SocketState eState) {
        if (eState == QAbstractSocket::UnconnectedState)
            HandleUnconnectedP();
    });
}

TQtTransport::~TQtTransport()
{
    // No report may reach an owner that is being destroyed.
    xSocket_->disconnect();
    xSocket_->abort();
}

void TQtTransport::ConnectP(const QString& sHost, quint16 wPort)
{
    if (fCloseDue_ || xSocket_->state() != QAbstractSocket::UnconnectedState)
        throw Exception(u"The connection to %1 is still open"_s.arg(xSocket_->peerName()));
    fCloseDue_ = true;
    fConnectedReported_ = false;
    fCloseRequested_ = false;
    iError_ = 0;
    xSocket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Unbuffered: a write goes straight to the socket when nothing is queued, without a trip
    // through the event loop (the read side still buffers what the owner has not read).
    xSocket_->connectToHost(sHost, wPort, QIODevice::ReadWrite | QIODevice::Unbuffered);
}

bool TQtTransport::fConnectedF() const
{
    return xSocket_->state() == QAbstractSocket::ConnectedState;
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
    const int iError = fCloseRequested_ ? 0 : iError_;
    // A failed attempt: the attempt's own report comes first, as the owner expects.
    if (!fConnectedReported_ && OnSessionConnected)
        OnSessionConnected(iError != 0 ? iError : 1 + static_cast<int>(QAbstractSocket::UnknownSocketError));
    if (OnSessionClosed)
        OnSessionClosed(iError);
}
