#pragma once
// Registered window messages between the modules of one process (the program and the
// keyboard-hook library), answered with Qt events.
//
// A message name gets one custom event type per process: the numbers are kept as dynamic
// properties of the application object, which every module of the process reaches, so the
// program and the library get the same number for "UM_TESSARO" whichever registers first.
// The application window is a hidden QObject, a direct child of the application object with
// the object name "ApplicationWindow".
//
// Header-only on purpose: the library must not depend on the program's own libraries.

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QVariant>
#include <cstdint>

// The event type registered for sName; 0 when no application object exists yet (a message
// cannot be registered then).
inline int iRegisterWindowMessageF(const QString& sName)
{
    QCoreApplication* xApp = QCoreApplication::instance();
    if (!xApp || sName.isEmpty())
        return 0;
    const QByteArray sKey = QByteArrayLiteral("tessaro.message.") + sName.toUtf8();
    const QVariant xKnown = xApp->property(sKey.constData());
    if (xKnown.isValid())
        return xKnown.toInt();
    const int iType = QEvent::registerEventType();
    xApp->setProperty(sKey.constData(), iType);
    return iType;
}

inline constexpr const char* sApplicationWindowName = "ApplicationWindow";

// The application window of the process; nullptr when none exists.
inline QObject* xFindApplicationWindowF()
{
    QCoreApplication* xApp = QCoreApplication::instance();
    if (!xApp)
        return nullptr;
    return xApp->findChild<QObject*>(QString::fromLatin1(sApplicationWindowName), Qt::FindDirectChildrenOnly);
}

// A posted registered message with its two parameters.
class TWindowMessageEvent : public QEvent
{
public:
    TWindowMessageEvent(int iMsg, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(static_cast<QEvent::Type>(iMsg)), WParam(wParam), LParam(lParam)
    {
    }
    ~TWindowMessageEvent() override = default;
    TWindowMessageEvent* clone() const override { return new TWindowMessageEvent(*this); }

    int Msg() const { return static_cast<int>(type()); }

    const std::uintptr_t WParam;
    const std::intptr_t LParam;

protected:
    TWindowMessageEvent(const TWindowMessageEvent&) = default;
};
