#include "tests/e2e/support/E2eScreenReader.h"

#include "tests/support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sAccessName = u"tessaro-e2e-access"_s;
const QString sAccessible = u"org.a11y.atspi.Accessible"_s;

QDBusMessage CallF(const QString& sService, const QString& sPath, const QString& sInterface, const QString& sMethod,
                   const QVariantList& Args = {})
{
    QDBusMessage xCall = QDBusMessage::createMethodCall(sService, sPath, sInterface, sMethod);
    xCall.setArguments(Args);
    return QDBusConnection(sAccessName).call(xCall, QDBus::Block, 10000);
}

// The children of an accessible: an array of (bus name, object path).
QList<std::pair<QString, QString>> ChildrenF(const QString& sService, const QString& sPath)
{
    QList<std::pair<QString, QString>> Children;
    const QDBusMessage xReply = CallF(sService, sPath, sAccessible, u"GetChildren"_s);
    if (xReply.type() != QDBusMessage::ReplyMessage || xReply.arguments().isEmpty())
        return Children;
    const QDBusArgument xArray = xReply.arguments().constFirst().value<QDBusArgument>();
    xArray.beginArray();
    while (!xArray.atEnd()) {
        QString sChildService;
        QDBusObjectPath xChildPath;
        xArray.beginStructure();
        xArray >> sChildService >> xChildPath;
        xArray.endStructure();
        Children.append({sChildService, xChildPath.path()});
    }
    xArray.endArray();
    return Children;
}

QString sNameF(const QString& sService, const QString& sPath)
{
    const QDBusMessage xReply =
        CallF(sService, sPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s, {sAccessible, u"Name"_s});
    if (xReply.type() != QDBusMessage::ReplyMessage || xReply.arguments().isEmpty())
        return {};
    return xReply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

} // namespace

TE2eScreenReader::~TE2eScreenReader()
{
    QDBusConnection::disconnectFromBus(sAccessName);
    // The launcher ends the accessibility bus it started; the registry ends with that bus.
    TestSupport::StopProcessP(xLauncher_);
}

bool TE2eScreenReader::fStartF()
{
    // A session bus that starts no services: the program under test finds no Secret Service, no
    // tray and no portal on it, as in the X11 runs, only the accessibility bus.
    if (!xBus_.fStartF())
        return false;
    sSessionAddress_ = xBus_.sAddressF();
    QDBusConnection xSession = xBus_.BusF();
    if (!xSession.isConnected()) {
        ADD_FAILURE() << "no connection to the session bus " << sSessionAddress_.toStdString();
        return false;
    }

    // Accessibility switched on, as a desktop does for its screen reader: Qt programs then put
    // their widgets on the accessibility bus by themselves.
    xLauncher_.setProcessEnvironment(xBus_.EnvF());
    xLauncher_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xLauncher_.start(u"/usr/libexec/at-spi-bus-launcher"_s, {u"--launch-immediately"_s, u"--a11y=1"_s});
    if (!TPrivateSessionBus::fWaitForNameF(xSession, u"org.a11y.Bus"_s, xLauncher_, 15000)) {
        ADD_FAILURE() << "at-spi-bus-launcher did not register org.a11y.Bus: "
                      << xLauncher_.errorString().toStdString();
        return false;
    }
    const QDBusMessage xReply = xSession.call(
        QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s),
        QDBus::Block, 10000);
    if (xReply.type() != QDBusMessage::ReplyMessage || xReply.arguments().isEmpty()) {
        ADD_FAILURE() << "no address of the accessibility bus: " << xReply.errorMessage().toStdString();
        return false;
    }
    sAccessAddress_ = xReply.arguments().constFirst().toString();
    if (!QDBusConnection::connectToBus(sAccessAddress_, sAccessName).isConnected()) {
        ADD_FAILURE() << "no connection to the accessibility bus " << sAccessAddress_.toStdString();
        return false;
    }
    return true;
}

QMap<QString, QString> TE2eScreenReader::ProgramEnvF() const
{
    return {{u"DBUS_SESSION_BUS_ADDRESS"_s, sSessionAddress_}};
}

QStringList TE2eScreenReader::TextsF(const QString& sApplication)
{
    QStringList Texts;
    // The registry lists the applications on the bus; each is the root of its own tree.
    for (const auto& [sService, sPath] : ChildrenF(u"org.a11y.atspi.Registry"_s, u"/org/a11y/atspi/accessible/root"_s))
        if (sNameF(sService, sPath) == sApplication)
            TextsOfP(sService, sPath, 0, Texts);
    return Texts;
}

void TE2eScreenReader::TextsOfP(const QString& sService, const QString& sPath, int iDepth, QStringList& Texts)
{
    // Qt's trees are a few levels deep; the bound only guards against a tree that loops.
    if (iDepth > 40)
        return;
    const QString sName = sNameF(sService, sPath);
    if (!sName.isEmpty())
        Texts.append(sName);
    // Elements without text contents answer the call with an error.
    const QDBusMessage xText = CallF(sService, sPath, u"org.a11y.atspi.Text"_s, u"GetText"_s,
                                     {QVariant::fromValue(0), QVariant::fromValue(-1)});
    if (xText.type() == QDBusMessage::ReplyMessage && !xText.arguments().isEmpty())
        Texts.append(xText.arguments().constFirst().toString());
    for (const auto& [sChildService, sChildPath] : ChildrenF(sService, sPath))
        TextsOfP(sChildService, sChildPath, iDepth + 1, Texts);
}
