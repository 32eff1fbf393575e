#include "platform/credman/WinCredentials.h"

// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <wincred.h>

namespace {

// The system's text for iCode with the code behind it, e.g. "Element not found. (1168)".
std::wstring sSystemMessageF(DWORD iCode)
{
    wchar_t* sBuffer = nullptr;
    const DWORD iLength =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, iCode, 0, reinterpret_cast<wchar_t*>(&sBuffer), 0, nullptr);
    std::wstring sText = iLength > 0 && sBuffer != nullptr ? std::wstring(sBuffer, iLength) : std::wstring();
    if (sBuffer != nullptr)
        LocalFree(sBuffer);
    while (!sText.empty() && (sText.back() == L'\n' || sText.back() == L'\r' || sText.back() == L' '))
        sText.pop_back();
    if (sText.empty())
        sText = L"Windows-Fehler";
    return sText + L" (" + std::to_wstring(iCode) + L")";
}

} // namespace

std::wstring sCredTargetF(const std::wstring& sService, const std::wstring& sKey)
{
    return sService + L'/' + sKey;
}

std::size_t iCredSecretMaxF()
{
    return CRED_MAX_CREDENTIAL_BLOB_SIZE / sizeof(wchar_t);
}

TCredAnswer eCredReadF(const std::wstring& sTarget, std::wstring& sSecret, std::wstring& sError)
{
    PCREDENTIALW xCred = nullptr;
    if (!CredReadW(sTarget.c_str(), CRED_TYPE_GENERIC, 0, &xCred)) {
        const DWORD iCode = GetLastError();
        if (iCode == ERROR_NOT_FOUND)
            return TCredAnswer::NotFound;
        sError = sSystemMessageF(iCode);
        return TCredAnswer::Failed;
    }
    TCredAnswer eAnswer = TCredAnswer::Done;
    // Another program may have stored bytes under this name that are no UTF-16 text.
    if (xCred->CredentialBlobSize % sizeof(wchar_t) != 0) {
        sError = L"Anmeldeinformation \"" + sTarget + L"\" ist kein Text (" +
                 std::to_wstring(xCred->CredentialBlobSize) + L" Bytes)";
        eAnswer = TCredAnswer::Failed;
    } else {
        sSecret.assign(reinterpret_cast<const wchar_t*>(xCred->CredentialBlob),
                       xCred->CredentialBlobSize / sizeof(wchar_t));
    }
    CredFree(xCred);
    return eAnswer;
}

TCredAnswer eCredWriteF(const std::wstring& sTarget, const std::wstring& sSecret, std::wstring& sError)
{
    if (sSecret.size() > iCredSecretMaxF()) {
        sError = L"zu lang für die Windows-Anmeldeinformationsverwaltung (" + std::to_wstring(sSecret.size()) +
                 L" Zeichen, höchstens " + std::to_wstring(iCredSecretMaxF()) + L")";
        return TCredAnswer::Failed;
    }
    CREDENTIALW xCred = {};
    xCred.Type = CRED_TYPE_GENERIC;
    xCred.TargetName = const_cast<wchar_t*>(sTarget.c_str());
    xCred.CredentialBlobSize = static_cast<DWORD>(sSecret.size() * sizeof(wchar_t));
    xCred.CredentialBlob = sSecret.empty() ? nullptr : reinterpret_cast<LPBYTE>(const_cast<wchar_t*>(sSecret.data()));
    xCred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    xCred.UserName = const_cast<wchar_t*>(L"tessaro");
    if (!CredWriteW(&xCred, 0)) {
        sError = sSystemMessageF(GetLastError());
        return TCredAnswer::Failed;
    }
    return TCredAnswer::Done;
}

TCredAnswer eCredDeleteF(const std::wstring& sTarget, std::wstring& sError)
{
    if (CredDeleteW(sTarget.c_str(), CRED_TYPE_GENERIC, 0))
        return TCredAnswer::Done;
    const DWORD iCode = GetLastError();
    if (iCode == ERROR_NOT_FOUND)
        return TCredAnswer::NotFound;
    sError = sSystemMessageF(iCode);
    return TCredAnswer::Failed;
}
