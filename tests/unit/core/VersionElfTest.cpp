// Version text of ELF files that are damaged, and of another project's program (Linux).

#include "Vx/core/VxConsoleWin.h"
#include "tests/unit/core/VersionFileFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <elf.h>

using namespace Qt::Literals::StringLiterals;

TEST_F(VersionFileTest, DamagedElfFilesAndOtherProgramsGiveTheFallback)
{
    QFile xProgram(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(xProgram.open(QIODevice::ReadOnly));
    QByteArray Program = xProgram.readAll();
    // A section table that points far beyond the end of the file.
    QByteArray BadTable = Program;
    const Elf64_Off iFar = Elf64_Off(1) << 62;
    std::memcpy(BadTable.data() + offsetof(Elf64_Ehdr, e_shoff), &iFar, sizeof iFar);
    // A section-name table index past the last section.
    QByteArray BadNames = Program;
    const Elf64_Half wNames = 0xfff0;
    std::memcpy(BadNames.data() + offsetof(Elf64_Ehdr, e_shstrndx), &wNames, sizeof wNames);

    const QString aFiles[] = {
        sWriteF(u"badtable"_s, BadTable), sWriteF(u"badnames"_s, BadNames),
        u"/bin/sh"_s, // a program of another project
    };
    for (const QString& sFile : aFiles)
        ExpectNoVersionP(sFile);
}
