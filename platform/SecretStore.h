#pragma once
// One secret of the program (a password, a passphrase) in the system's secret store, never in
// the INI file and never in a log line.
//
// Contract (every system's backend, chosen in CMake, keeps it):
// - A secret is named by a service ("tessaro") and a key within it; the same pair names the
//   same secret at the next start and in another program of the same user.
// - ReadP and WriteP return at once; their answer comes later from the event loop of the GUI
//   thread, never inside the call, and exactly once while the store exists. A store destroyed
//   before its answer gets none (the answer reaches no dead object).
// - A read answers Found with the secret, NotFound when the store answered and holds no such
//   secret, Unavailable with the reason (the store's own text) when no store answered or it
//   refused. A write answers true, or false with the reason; a written secret replaces the one
//   the pair named before.
// Backends: platform/keychain/ (Linux, Secret Service through QtKeychain), platform/credman/
// (Windows, the Credential Manager).

#include <QObject>
#include <QString>
#include <functional>

class TSecretStore : public QObject
{
    Q_OBJECT

public:
    enum class TReadResult
    {
        Found,
        NotFound,   // the store answered and holds no such secret
        Unavailable // no store answered, or it refused
    };

    TSecretStore(const QString& sService, const QString& sKey, QObject* xOwner = nullptr);

    using TReadDone = std::function<void(TReadResult eResult, const QString& sSecret, const QString& sError)>;
    using TWriteDone = std::function<void(bool fOk, const QString& sError)>;

    void ReadP(TReadDone Done);
    void WriteP(const QString& sSecret, TWriteDone Done);
    // Writes and waits (the event loop runs meanwhile) at most iTimeoutMs: for the end of the
    // program, when no later event would report the outcome. False with sError on failure.
    bool fWriteAndWaitF(const QString& sSecret, int iTimeoutMs, QString& sError);

    const QString& sServiceF() const { return sService_; }
    const QString& sKeyF() const { return sKey_; }

private:
    QString sService_;
    QString sKey_;
};
