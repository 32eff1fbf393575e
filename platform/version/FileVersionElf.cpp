// The version of a program file on Linux: the ELF section "tessaro_version". The block is kept
// (gnu::used) in this unit, which every program that asks for a file's version links.

#include "platform/version/FileVersion.h"

#include <QFile>

#include <cstring>
#include <elf.h>

namespace {

struct TVersionBlock
{
    char acMagic[8];
    quint16 aw[4];
};

constexpr char acVersionMagic[8] = {'T', 'e', 's', 's', 'a', 'r', 'o', 'V'};
constexpr const char* sVersionSection = "tessaro_version";

// An empty definition (a version without a fourth number) counts as 0.
constexpr quint16 awCompiledVersion[4] = {TESSARO_VERSION_MAJOR + 0, TESSARO_VERSION_MINOR + 0,
                                          TESSARO_VERSION_RELEASE + 0, TESSARO_VERSION_BUILD + 0};

// The section name is a plain identifier, so sanitizer builds leave the block unpadded.
[[gnu::used, gnu::section("tessaro_version")]] constinit const TVersionBlock xVersionBlock{
    {'T', 'e', 's', 's', 'a', 'r', 'o', 'V'},
    {awCompiledVersion[0], awCompiledVersion[1], awCompiledVersion[2], awCompiledVersion[3]}};

bool fReadAtF(QFile& xFile, qint64 iOffset, void* pData, qint64 iSize)
{
    if (iOffset < 0 || iSize < 0 || iOffset > xFile.size() || iSize > xFile.size() - iOffset)
        return false;
    return xFile.seek(iOffset) && xFile.read(static_cast<char*>(pData), iSize) == iSize;
}

// Finds the version section in an ELF file of the running machine's class and byte order.
template <class TEhdr, class TShdr> bool fReadVersionBlockF(QFile& xFile, TVersionBlock& xBlock)
{
    TEhdr xHeader{};
    if (!fReadAtF(xFile, 0, &xHeader, sizeof xHeader) || xHeader.e_shoff == 0 || xHeader.e_shentsize != sizeof(TShdr))
        return false;
    auto fSectionF = [&](quint64 iIndex, TShdr& xSection) {
        return fReadAtF(xFile, qint64(xHeader.e_shoff + iIndex * sizeof(TShdr)), &xSection, sizeof xSection);
    };
    // Files with very many sections keep the real count and string-table index in section 0.
    TShdr xFirst{};
    if (!fSectionF(0, xFirst))
        return false;
    const quint64 iCount = xHeader.e_shnum != 0 ? xHeader.e_shnum : quint64(xFirst.sh_size);
    const quint64 iNames = xHeader.e_shstrndx != SHN_XINDEX ? xHeader.e_shstrndx : quint64(xFirst.sh_link);
    if (iCount == 0 || iNames >= iCount || iCount > quint64(xFile.size()) / sizeof(TShdr))
        return false;
    TShdr xNames{};
    if (!fSectionF(iNames, xNames) || xNames.sh_type == SHT_NOBITS)
        return false;

    const quint64 iNameLen = std::strlen(sVersionSection) + 1;
    for (quint64 i = 0; i < iCount; ++i) {
        TShdr xSection{};
        if (!fSectionF(i, xSection))
            return false;
        if (xSection.sh_name >= xNames.sh_size || xNames.sh_size - xSection.sh_name < iNameLen)
            continue;
        char acName[16] = {};
        static_assert(sizeof acName >= sizeof("tessaro_version"));
        if (!fReadAtF(xFile, qint64(xNames.sh_offset + xSection.sh_name), acName, qint64(iNameLen)) ||
            std::memcmp(acName, sVersionSection, iNameLen) != 0)
            continue;
        return xSection.sh_type != SHT_NOBITS && xSection.sh_size >= sizeof xBlock &&
               fReadAtF(xFile, qint64(xSection.sh_offset), &xBlock, sizeof xBlock) &&
               std::memcmp(xBlock.acMagic, acVersionMagic, sizeof acVersionMagic) == 0;
    }
    return false;
}

bool fReadBlockF(const QString& sFile, TVersionBlock& xBlock)
{
    QFile xFile(sFile);
    if (!xFile.open(QIODevice::ReadOnly))
        return false;
    unsigned char acIdent[EI_NIDENT] = {};
    if (!fReadAtF(xFile, 0, acIdent, sizeof acIdent) || std::memcmp(acIdent, ELFMAG, SELFMAG) != 0)
        return false;
    const unsigned char cNativeData = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;
    if (acIdent[EI_DATA] != cNativeData)
        return false;
    if (acIdent[EI_CLASS] == ELFCLASS64)
        return fReadVersionBlockF<Elf64_Ehdr, Elf64_Shdr>(xFile, xBlock);
    if (acIdent[EI_CLASS] == ELFCLASS32)
        return fReadVersionBlockF<Elf32_Ehdr, Elf32_Shdr>(xFile, xBlock);
    return false;
}

} // namespace

bool fReadFileVersionF(const QString& sFile, quint16 (&aw)[4])
{
    TVersionBlock xBlock{};
    if (!fReadBlockF(sFile, xBlock))
        return false;
    for (int i = 0; i < 4; ++i)
        aw[i] = xBlock.aw[i];
    return true;
}
