#pragma once
// Reads a running program's windows as a screen reader does: a session bus of the test's own
// with the desktop's accessibility bus on it (at-spi-bus-launcher, accessibility switched on),
// and the texts of a program's accessible tree (names of its elements, contents of its text
// fields). The end-to-end tests read what the program shows, its status line and protocol log,
// from outside, on any display, without a hook in the program.

#include "tests/integration/request/PrivateSessionBus.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TE2eScreenReader
{
public:
    TE2eScreenReader() = default;
    ~TE2eScreenReader();
    TE2eScreenReader(const TE2eScreenReader&) = delete;
    TE2eScreenReader& operator=(const TE2eScreenReader&) = delete;

    // The session bus and the accessibility bus; true once both answer (else the test fails).
    bool fStartF();

    // What a program to be read needs in its environment: the session bus of this reader.
    QMap<QString, QString> ProgramEnvF() const;

    // Every text the running applications named sApplication show, in the order of their
    // accessible trees: the non-empty names of their elements and the contents of their text
    // fields. Empty while no such application is on the accessibility bus.
    QStringList TextsF(const QString& sApplication);

private:
    void TextsOfP(const QString& sService, const QString& sPath, int iDepth, QStringList& Texts);

    TPrivateSessionBus xBus_;
    QProcess xLauncher_;
    QString sSessionAddress_;
    QString sAccessAddress_;
};
