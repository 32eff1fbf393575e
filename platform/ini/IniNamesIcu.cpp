// INI names on Linux: ICU's case folding.

#include "platform/ini/IniNames.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

int iIniNameCompareF(const char16_t* a, const char16_t* b)
{
    return u_strcasecmp(a, b, U_FOLD_CASE_DEFAULT);
}
