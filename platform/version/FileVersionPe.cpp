// The version of a program file on Windows: its version resource, where the product is ours.

#include "platform/version/FileVersion.h"

#include <QByteArray>

#include <cwchar>
#include <string>
#include <windows.h>

namespace {

const wchar_t* pValueF(const QByteArray& Info, const wchar_t* sPath, UINT& iLength)
{
    void* pValue = nullptr;
    iLength = 0;
    if (!::VerQueryValueW(Info.constData(), sPath, &pValue, &iLength) || pValue == nullptr)
        return nullptr;
    return static_cast<const wchar_t*>(pValue);
}

} // namespace

bool fReadFileVersionF(const QString& sFile, quint16 (&aw)[4])
{
    const std::wstring sName = sFile.toStdWString();
    DWORD iHandle = 0;
    const DWORD iSize = ::GetFileVersionInfoSizeW(sName.c_str(), &iHandle);
    if (iSize == 0)
        return false;
    QByteArray Info(qsizetype(iSize), '\0');
    if (!::GetFileVersionInfoW(sName.c_str(), 0, iSize, Info.data()))
        return false;

    // Ours: the product name of the first language the file lists is "tessaro".
    UINT iLength = 0;
    const auto* pLanguages = reinterpret_cast<const WORD*>(pValueF(Info, L"\\VarFileInfo\\Translation", iLength));
    if (pLanguages == nullptr || iLength < 2 * sizeof(WORD))
        return false;
    const std::wstring sProductPath = QStringLiteral("\\StringFileInfo\\%1%2\\ProductName")
                                          .arg(pLanguages[0], 4, 16, QChar(u'0'))
                                          .arg(pLanguages[1], 4, 16, QChar(u'0'))
                                          .toStdWString();
    const wchar_t* pProduct = pValueF(Info, sProductPath.c_str(), iLength);
    if (pProduct == nullptr ||
        QString::fromWCharArray(pProduct, qsizetype(::wcsnlen(pProduct, iLength))) != QStringLiteral("tessaro"))
        return false;

    const auto* xFixed = reinterpret_cast<const VS_FIXEDFILEINFO*>(pValueF(Info, L"\\", iLength));
    if (xFixed == nullptr || iLength < sizeof(VS_FIXEDFILEINFO) || xFixed->dwSignature != 0xFEEF04BD)
        return false;
    aw[0] = HIWORD(xFixed->dwFileVersionMS);
    aw[1] = LOWORD(xFixed->dwFileVersionMS);
    aw[2] = HIWORD(xFixed->dwFileVersionLS);
    aw[3] = LOWORD(xFixed->dwFileVersionLS);
    return true;
}
