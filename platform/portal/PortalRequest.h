#pragma once
// One request of the desktop portal (org.freedesktop.portal.Request), for every portal this
// program uses. A portal method that may need the user or the desktop answers later: its call
// returns the path of a Request object, whose Response signal brings the answer. The client
// names that path beforehand with the option handle_token, so that it listens before it calls
// (the answer may come before the call's reply).
//
// Request paths are the client's own per bus connection
// (/org/freedesktop/portal/desktop/request/SENDER/TOKEN), and the program's portals (the remote
// desktop of the typing, the global shortcuts of the hotkey) share the session bus connection.
// So the tokens come from one counter of the process: two requests pending at once never share
// a path, and a Response reaches only the request it answers. Session handles
// (session_handle_token) are the client's own per connection as well and are counted the same
// way.
//
// A request ends with its Response, with an error in the call's reply, or when its owner
// cancels it; after that it calls nothing and deletes itself. Where the frontend hands out
// another path than the one asked for (a frontend older than 0.9, or the token already in use
// on the connection by another part of the process), the request listens on the path of the
// reply from then on.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class QDBusError;
class QDBusMessage;

// A dictionary argument of a received message of the portal (QtDBus hands it over unconverted).
QVariantMap MapOfArgumentF(const QVariant& xArg);

class TPortalRequest final : public QObject
{
    Q_OBJECT

public:
    // The portal's answer: iResponse 0 granted, 1 cancelled by the user, 2 ended in another way.
    using TResponseProc = std::function<void(uint iResponse, const QVariantMap& Results)>;
    // The call was refused: no portal, no such method, bad arguments.
    using TErrorProc = std::function<void(const QDBusError& xError)>;

    // Calls sMethod of the portal interface sInterface on xBus with Args and, last, Options with
    // the request's handle_token. Exactly one of OnResponse and OnError follows, once, from the
    // event loop, unless the request is cancelled first. xParent is the owner.
    TPortalRequest(const QDBusConnection& xBus, const QString& sInterface, const QString& sMethod, QVariantList Args,
                   QVariantMap Options, TResponseProc OnResponse, TErrorProc OnError, QObject* xParent);
    ~TPortalRequest() override;
    TPortalRequest(const TPortalRequest&) = delete;
    TPortalRequest& operator=(const TPortalRequest&) = delete;

    // Nothing more is called for this request; it deletes itself. Safe from within its own
    // OnResponse or OnError.
    void CancelP();

    // A session_handle_token that no other session of this process has.
    static QString sSessionTokenF();

private Q_SLOTS:
    void ResponseP(const QDBusMessage& xMessage);

private:
    void ListenP(const QString& sPath);
    void StopListeningP();
    void ReplyP(const QString& sHandle);
    void ErrorP(const QDBusError& xError);

    QDBusConnection xBus_;
    QString sPath_;
    bool fListening_ = false;
    TResponseProc OnResponse_;
    TErrorProc OnError_;
};
