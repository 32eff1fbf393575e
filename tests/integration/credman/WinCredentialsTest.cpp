// Generic credentials in the real Credential Manager of Windows (under Wine on the build
// machines): a secret is written, read back unchanged, replaced, deleted and then not found;
// secrets of every kind of text come back as they went in, one too long is refused with a
// reason and leaves the stored one alone; two keys of one service are two credentials; bytes
// that are no UTF-16 text are refused, not returned as a garbled secret.

#include "platform/credman/WinCredentials.h"

#include <gtest/gtest.h>
#include <string>
// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <wincred.h>

namespace {

// A service of its own per run: nothing a run that failed left behind is read (Wine hands out
// the same process ids again).
std::wstring sServiceF()
{
    static const std::wstring sService =
        L"tessaro-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    return sService;
}

std::string sShownF(const std::wstring& s)
{
    std::string sOut;
    for (const wchar_t c : s)
        sOut += c < 0x80 ? static_cast<char>(c) : '?';
    return sOut;
}

TEST(WinCredentials, WrittenReadReplacedDeletedAndThenNotFound)
{
    const std::wstring sTarget = sCredTargetF(sServiceF(), L"mqtt-password:C:/Users/Public/Documents/Velmora/tessaro/");
    std::wstring sSecret;
    std::wstring sError;
    ASSERT_EQ(eCredReadF(sTarget, sSecret, sError), TCredAnswer::NotFound) << sShownF(sError);
    ASSERT_EQ(eCredWriteF(sTarget, L"erstes", sError), TCredAnswer::Done) << sShownF(sError);
    ASSERT_EQ(eCredReadF(sTarget, sSecret, sError), TCredAnswer::Done) << sShownF(sError);
    EXPECT_EQ(sSecret, L"erstes");
    ASSERT_EQ(eCredWriteF(sTarget, L"zweites", sError), TCredAnswer::Done) << sShownF(sError);
    ASSERT_EQ(eCredReadF(sTarget, sSecret, sError), TCredAnswer::Done) << sShownF(sError);
    EXPECT_EQ(sSecret, L"zweites");
    EXPECT_EQ(eCredDeleteF(sTarget, sError), TCredAnswer::Done) << sShownF(sError);
    sSecret = L"unverändert";
    EXPECT_EQ(eCredReadF(sTarget, sSecret, sError), TCredAnswer::NotFound) << sShownF(sError);
    EXPECT_EQ(eCredDeleteF(sTarget, sError), TCredAnswer::NotFound) << sShownF(sError);
}

struct TSecretCase
{
    const char* sName;
    std::wstring sSecret;
};

TEST(WinCredentials, EveryKindOfTextComesBackAsItWentIn)
{
    const TSecretCase Cases[] = {
        {"plain", L"bluejays"},
        {"umlauts and euro", L"Geh€im Äöü ß"},
        {"a character beyond the basic plane", L"\U0001F511 Schlüssel"},
        {"spaces and quotes at the ends", L" \"geheim\" "},
        {"empty", L""},
        {"the longest the store keeps", std::wstring(iCredSecretMaxF(), L'x')},
    };
    const std::wstring sTarget = sCredTargetF(sServiceF(), L"kinds");
    for (const TSecretCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        std::wstring sError;
        ASSERT_EQ(eCredWriteF(sTarget, c.sSecret, sError), TCredAnswer::Done) << sShownF(sError);
        std::wstring sSecret = L"vorher";
        ASSERT_EQ(eCredReadF(sTarget, sSecret, sError), TCredAnswer::Done) << sShownF(sError);
        EXPECT_EQ(sSecret, c.sSecret);
    }
    std::wstring sError;
    eCredDeleteF(sTarget, sError);
}

TEST(WinCredentials, ASecretTooLongIsRefusedAndTheStoredOneStays)
{
    const std::wstring sTarget = sCredTargetF(sServiceF(), L"long");
    std::wstring sError;
    ASSERT_EQ(eCredWriteF(sTarget, L"kurz", sError), TCredAnswer::Done) << sShownF(sError);
    sError.clear();
    EXPECT_EQ(eCredWriteF(sTarget, std::wstring(iCredSecretMaxF() + 1, L'y'), sError), TCredAnswer::Failed);
    EXPECT_NE(sError.find(L"zu lang"), std::wstring::npos) << sShownF(sError);
    std::wstring sSecret;
    ASSERT_EQ(eCredReadF(sTarget, sSecret, sError), TCredAnswer::Done) << sShownF(sError);
    EXPECT_EQ(sSecret, L"kurz");
    eCredDeleteF(sTarget, sError);
}

TEST(WinCredentials, TwoKeysOfOneServiceAreTwoCredentials)
{
    const std::wstring sFirst = sCredTargetF(sServiceF(), L"mqtt-password:A/");
    const std::wstring sSecond = sCredTargetF(sServiceF(), L"mqtt-tls-key-passphrase:A/");
    std::wstring sError;
    ASSERT_EQ(eCredWriteF(sFirst, L"passwort", sError), TCredAnswer::Done) << sShownF(sError);
    ASSERT_EQ(eCredWriteF(sSecond, L"passphrase", sError), TCredAnswer::Done) << sShownF(sError);
    std::wstring sSecret;
    ASSERT_EQ(eCredReadF(sFirst, sSecret, sError), TCredAnswer::Done) << sShownF(sError);
    EXPECT_EQ(sSecret, L"passwort");
    ASSERT_EQ(eCredDeleteF(sSecond, sError), TCredAnswer::Done) << sShownF(sError);
    ASSERT_EQ(eCredReadF(sFirst, sSecret, sError), TCredAnswer::Done) << sShownF(sError);
    EXPECT_EQ(sSecret, L"passwort");
    eCredDeleteF(sFirst, sError);
}

TEST(WinCredentials, BytesThatAreNoTextAreRefused)
{
    // another program's credential under our name, of an odd number of bytes
    const std::wstring sTarget = sCredTargetF(sServiceF(), L"odd");
    BYTE Blob[] = {0x41, 0x00, 0x42};
    CREDENTIALW xCred = {};
    xCred.Type = CRED_TYPE_GENERIC;
    xCred.TargetName = const_cast<wchar_t*>(sTarget.c_str());
    xCred.CredentialBlobSize = sizeof(Blob);
    xCred.CredentialBlob = Blob;
    xCred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(CredWriteW(&xCred, 0)) << GetLastError();
    std::wstring sSecret;
    std::wstring sError;
    EXPECT_EQ(eCredReadF(sTarget, sSecret, sError), TCredAnswer::Failed);
    EXPECT_NE(sError.find(L"kein Text"), std::wstring::npos) << sShownF(sError);
    eCredDeleteF(sTarget, sError);
}

} // namespace
