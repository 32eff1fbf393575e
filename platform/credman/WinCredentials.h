#pragma once
// Generic credentials of the Windows Credential Manager (advapi32), for the secret store's
// Windows backend; plain Win32, no Qt, so that it is tried on its own under Wine.
//
// A credential is named by its target name (sCredTargetF: service and key); its secret is
// kept as the UTF-16 code units of the text, without a terminating zero, persisted for this
// user on this machine ("local machine": kept across logons, not roamed). Every routine says
// what happened and, when the system refused, its reason in sError (the system's message and
// the error code); none raises.

#include <string>

enum class TCredAnswer
{
    Done,     // read (the secret is set), written or deleted
    NotFound, // the system holds no credential of that name
    Failed    // the system refused; sError says why
};

// The target name of the secret sKey of sService.
std::wstring sCredTargetF(const std::wstring& sService, const std::wstring& sKey);

// The longest secret, in UTF-16 code units, that the Credential Manager keeps.
std::size_t iCredSecretMaxF();

TCredAnswer eCredReadF(const std::wstring& sTarget, std::wstring& sSecret, std::wstring& sError);
// Writes sSecret, replacing what sTarget held. Never NotFound.
TCredAnswer eCredWriteF(const std::wstring& sTarget, const std::wstring& sSecret, std::wstring& sError);
TCredAnswer eCredDeleteF(const std::wstring& sTarget, std::wstring& sError);
