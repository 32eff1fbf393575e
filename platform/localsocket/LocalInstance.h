#pragma once
// The Windows backend of platform/InstanceService.h: a local socket of the user's own
// (QLocalServer: a named pipe on Windows, a Unix socket elsewhere), so that it is tried on
// Linux with real sockets as well.
//
// The exchange: a caller connects and writes one command line, ASCII, ending in "\n", at most
// iLocalCommandMax bytes with its end:
//   "request-reading"  a reading requested as the hotkey requests it
//   "show"             the window shown, raised and activated (a second start asks for it)
// The program answers one line, UTF-8, and closes: "ok", or a refusal and the German reason
// after one space: "off", "not-connected", "not-ready", "failed", or "unknown" for any other
// line (nothing of it is typed or run; the refusal goes to the log, with what was sent shown
// as printable ASCII). A caller that says nothing is dropped after a while, so that no caller
// blocks the next.

#include "platform/InstanceService.h"

#include <QByteArray>
#include <QString>

class QLocalServer;
class QLocalSocket;

inline constexpr int iLocalCommandMax = 64;

// The name of the user sUser's socket: "tessaro-" and the user, every character but ASCII
// letters, digits, "-" and "." written as "_" and the hex digits of its UTF-8 bytes, so that two
// users never share a name and no path separator gets into it; "tessaro" without a user.
QString sLocalServerNameF(const QString& sUser);

class TLocalInstanceService : public TInstanceService
{
    Q_OBJECT

public:
    // sServerName: a name as sLocalServerNameF makes it, or (on Unix) the path of the socket.
    explicit TLocalInstanceService(const QString& sServerName, QObject* xParent = nullptr);
    ~TLocalInstanceService() override;

    // Listens on the name, for this user only. A name nobody answers on is a socket left behind
    // by a Tessaro that died: it is removed and claimed.
    TClaim eClaimF() override;
    QString sNoGuardWhyF() const override { return sNoGuardWhy_; }
    bool fShowRunningF(QString& sWhy) override;

    const QString& sServerNameF() const { return sServerName_; }

private:
    void ConnectionP();
    void ReadP(QLocalSocket* xSocket);
    QByteArray sAnswerF(const QByteArray& sCommand);
    void LogP(const QString& sLine);

    QString sServerName_;
    QLocalServer* xServer_;
    QString sNoGuardWhy_;
};

// `tessaro --request-reading` on the socket sServerName (see iRequestReadingF of the seam).
int iLocalRequestReadingF(const QString& sServerName, QString& sMessage);

// A second start: asks the Tessaro on sServerName to show its window. False, with the German
// reason in sWhy, when it did not answer.
bool fLocalShowRunningF(const QString& sServerName, QString& sWhy);
