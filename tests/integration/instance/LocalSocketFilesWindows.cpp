#include "tests/integration/instance/LocalSocketFiles.h"

#include <QUuid>

using namespace Qt::Literals::StringLiterals;

QString sTestServerNameF(const QString&)
{
    return u"tessaro-test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool fLeaveStaleSocketF(const QString&, QString& sWhy)
{
    sWhy = u"a named pipe ends with its program and leaves nothing behind"_s;
    return false;
}

std::optional<bool> fOthersMayConnectF(const QString&)
{
    return std::nullopt;
}

TOpenFileCreation::TOpenFileCreation() = default;

TOpenFileCreation::~TOpenFileCreation() = default;

bool fStartForeignServerF(const QString&, QProcess&, QString& sWhy)
{
    sWhy = u"Wine runs every program as one user"_s;
    return false;
}
