// INI names on Windows: the system's ordinal comparison without regard to case, the one its own
// names (files, registry keys) follow.

#include "platform/ini/IniNames.h"

#include <windows.h>

int iIniNameCompareF(const char16_t* a, const char16_t* b)
{
    // CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 only for an invalid argument.
    const int iResult =
        CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a), -1, reinterpret_cast<const wchar_t*>(b), -1, TRUE);
    return iResult - CSTR_EQUAL;
}
