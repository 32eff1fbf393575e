#include "platform/portal/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sPortalService = u"org.freedesktop.portal.Desktop"_s;
const QString sPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString sRequestInterface = u"org.freedesktop.portal.Request"_s;

// One count for all requests of the process, one for all sessions: whichever portal and
// connection asks, no two share a token.
std::atomic<quint64> iRequests{0};
std::atomic<quint64> iSessions{0};

// The caller's part of the portal's request and session paths: its unique name without the
// colon, with underscores for dots (":1.42" -> "1_42").
QString sSenderF(const QDBusConnection& xBus)
{
    QString s = xBus.baseService();
    if (s.startsWith(u':'))
        s.remove(0, 1);
    return s.replace(u'.', u'_');
}

} // namespace

QVariantMap MapOfArgumentF(const QVariant& xArg)
{
    if (xArg.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(xArg.value<QDBusArgument>());
    return xArg.toMap();
}

QString TPortalRequest::sSessionTokenF()
{
    return u"tessaro_session%1"_s.arg(++iSessions);
}

TPortalRequest::TPortalRequest(const QDBusConnection& xBus, const QString& sInterface, const QString& sMethod,
                               QVariantList Args, QVariantMap Options, TResponseProc OnResponse, TErrorProc OnError,
                               QObject* xParent)
    : QObject(xParent), xBus_(xBus), OnResponse_(std::move(OnResponse)), OnError_(std::move(OnError))
{
    const QString sToken = u"tessaro%1"_s.arg(++iRequests);
    // Listen before calling: the answer may come before the call's reply.
    ListenP(sPortalPath + u"/request/"_s + sSenderF(xBus_) + u'/' + sToken);
    Options.insert(u"handle_token"_s, sToken);
    Args.append(Options);
    QDBusMessage xCall = QDBusMessage::createMethodCall(sPortalService, sPortalPath, sInterface, sMethod);
    xCall.setArguments(Args);
    // The desktop may ask the user before it answers: no time limit on the Response, only the
    // bus's on the call that hands out the Request. The watcher goes with the request, so a
    // cancelled request hears nothing of its reply either.
    auto* xWatcher = new QDBusPendingCallWatcher(xBus_.asyncCall(xCall), this);
    connect(xWatcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> xReply = *w;
        if (xReply.isError())
            ErrorP(xReply.error());
        else
            ReplyP(xReply.value().path());
    });
}

TPortalRequest::~TPortalRequest()
{
    StopListeningP();
}

void TPortalRequest::CancelP()
{
    StopListeningP();
    OnResponse_ = nullptr;
    OnError_ = nullptr;
    deleteLater();
}

void TPortalRequest::ListenP(const QString& sPath)
{
    sPath_ = sPath;
    fListening_ =
        xBus_.connect(sPortalService, sPath_, sRequestInterface, u"Response"_s, this, SLOT(ResponseP(QDBusMessage)));
}

void TPortalRequest::StopListeningP()
{
    if (!fListening_)
        return;
    fListening_ = false;
    xBus_.disconnect(sPortalService, sPath_, sRequestInterface, u"Response"_s, this, SLOT(ResponseP(QDBusMessage)));
}

void TPortalRequest::ReplyP(const QString& sHandle)
{
    // Answered already, or cancelled: QtDBus may hand the reply to the event loop after the
    // Response that followed it on the bus.
    if (!OnResponse_)
        return;
    if (!sHandle.isEmpty() && sHandle != sPath_) {
        StopListeningP();
        ListenP(sHandle);
    }
}

void TPortalRequest::ErrorP(const QDBusError& xError)
{
    if (!OnError_)
        return;
    const TErrorProc OnError = std::move(OnError_);
    CancelP();
    OnError(xError);
}

void TPortalRequest::ResponseP(const QDBusMessage& xMessage)
{
    if (!OnResponse_ || xMessage.path() != sPath_ || xMessage.arguments().size() < 2)
        return;
    const TResponseProc OnResponse = std::move(OnResponse_);
    CancelP();
    OnResponse(xMessage.arguments().at(0).toUInt(), MapOfArgumentF(xMessage.arguments().at(1)));
}
