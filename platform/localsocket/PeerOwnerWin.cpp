#include "platform/localsocket/PeerOwner.h"

// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct THandleCloser
{
    void operator()(HANDLE h) const { ::CloseHandle(h); }
};
using THandle = std::unique_ptr<void, THandleCloser>;

QString sSystemErrorF(DWORD iError)
{
    wchar_t* sText = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, iError, 0, reinterpret_cast<wchar_t*>(&sText), 0, nullptr);
    QString s = n > 0 ? QString::fromWCharArray(sText, static_cast<qsizetype>(n)).trimmed() : QString();
    ::LocalFree(sText);
    return u"%1 (Fehler %2)"_s.arg(s).arg(iError);
}

// The user's SID of the process hProcess; empty where it cannot be read.
std::vector<unsigned char> UserSidF(HANDLE hProcess, DWORD& iError)
{
    HANDLE hRaw = nullptr;
    if (!::OpenProcessToken(hProcess, TOKEN_QUERY, &hRaw)) {
        iError = ::GetLastError();
        return {};
    }
    const THandle hToken(hRaw);
    DWORD iSize = 0;
    ::GetTokenInformation(hToken.get(), TokenUser, nullptr, 0, &iSize);
    std::vector<unsigned char> Buffer(iSize);
    if (iSize == 0 || !::GetTokenInformation(hToken.get(), TokenUser, Buffer.data(), iSize, &iSize)) {
        iError = ::GetLastError();
        return {};
    }
    const PSID xSid = reinterpret_cast<const TOKEN_USER*>(Buffer.data())->User.Sid;
    const auto* p = static_cast<const unsigned char*>(xSid);
    return std::vector<unsigned char>(p, p + ::GetLengthSid(xSid));
}

} // namespace

bool fPeerIsOwnUserF(const QLocalSocket& xSocket, QString& sWhy)
{
    const auto hPipe = reinterpret_cast<HANDLE>(xSocket.socketDescriptor());
    ULONG iServer = 0;
    if (!::GetNamedPipeServerProcessId(hPipe, &iServer)) {
        sWhy = u"der Benutzer des Programms am anderen Ende ist nicht festzustellen: %1"_s.arg(
            sSystemErrorF(::GetLastError()));
        return false;
    }
    DWORD iError = 0;
    const std::vector<unsigned char> Own = UserSidF(::GetCurrentProcess(), iError);
    const THandle hServer(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, iServer));
    if (!hServer)
        iError = ::GetLastError();
    const std::vector<unsigned char> Peer = hServer ? UserSidF(hServer.get(), iError) : std::vector<unsigned char>();
    if (Own.empty() || Peer.empty()) {
        // Another user's process is closed to us: the usual answer when it is not ours.
        sWhy = u"dort antwortet Prozess %1, dessen Benutzer nicht festzustellen ist: %2"_s.arg(iServer).arg(
            sSystemErrorF(iError));
        return false;
    }
    if (Own != Peer) {
        sWhy = u"dort antwortet ein Programm eines anderen Benutzers (Prozess %1)"_s.arg(iServer);
        return false;
    }
    return true;
}
