#include "platform/wayland/WlConnection.h"

#include "platform/SysUtils.h"

#include <QSocketNotifier>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <poll.h>

using namespace Qt::Literals::StringLiterals;

QString sWaylandDisplayNameF()
{
    const QByteArray s = qgetenv("WAYLAND_DISPLAY");
    return s.isEmpty() ? u"(WAYLAND_DISPLAY nicht gesetzt)"_s : QString::fromLocal8Bit(s);
}

TWlConnection::TWlConnection()
{
    // Without WAYLAND_DISPLAY libwayland would try "wayland-0": in an X11 session that could be
    // a compositor the user does not see.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        throw Exception(u"Kein Wayland-Compositor: WAYLAND_DISPLAY ist nicht gesetzt"_s);
    xDisplay_ = wl_display_connect(nullptr);
    if (xDisplay_ == nullptr)
        throw Exception(u"Keine Verbindung zum Wayland-Compositor %1: %2"_s.arg(
            sWaylandDisplayNameF(), QString::fromLocal8Bit(std::strerror(errno))));
    static const wl_registry_listener xListener = {.global = &GlobalP, .global_remove = &GlobalRemoveP};
    xRegistry_ = wl_display_get_registry(xDisplay_);
    wl_registry_add_listener(xRegistry_, &xListener, this);
    try {
        RoundtripP();
    } catch (...) {
        wl_registry_destroy(xRegistry_);
        wl_display_disconnect(xDisplay_);
        throw;
    }
    xNotifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(xDisplay_), QSocketNotifier::Read);
    QObject::connect(xNotifier_.get(), &QSocketNotifier::activated, xNotifier_.get(), [this] { ReadP(); });
}

TWlConnection::~TWlConnection()
{
    xNotifier_.reset();
    if (xMark_ != nullptr)
        wl_callback_destroy(xMark_);
    wl_registry_destroy(xRegistry_);
    // Objects of other units on this connection are gone by now (their owners hold the
    // connection longer than their objects); the compositor frees what is left with the client.
    wl_display_disconnect(xDisplay_);
}

bool TWlConnection::fHasGlobalF(const char* sInterface) const
{
    const QString s = QString::fromLatin1(sInterface);
    for (const TGlobal& x : Globals_) {
        if (x.sInterface == s)
            return true;
    }
    return false;
}

void* TWlConnection::xBindF(const wl_interface* xInterface, std::uint32_t iMaxVersion, std::uint32_t* xVersion)
{
    CheckAliveP();
    const QString sName = QString::fromLatin1(xInterface->name);
    for (const TGlobal& x : Globals_) {
        if (x.sInterface != sName)
            continue;
        const std::uint32_t iVersion = std::min(x.iVersion, iMaxVersion);
        if (xVersion != nullptr)
            *xVersion = iVersion;
        return wl_registry_bind(xRegistry_, x.iName, xInterface, iVersion);
    }
    throw Exception(u"Der Wayland-Compositor %1 bietet kein %2 an"_s.arg(sWaylandDisplayNameF(), sName));
}

void TWlConnection::RoundtripP()
{
    CheckAliveP();
    // wl_display_roundtrip dispatches the default queue itself, this object's events included.
    if (wl_display_roundtrip(xDisplay_) < 0)
        CheckErrorP();
    CheckAliveP();
}

void TWlConnection::FlushP()
{
    CheckAliveP();
    // EAGAIN: the socket is full because the compositor is slow to read. The rest of a text
    // must not wait for the next one, so wait until the socket takes it (a compositor that reads
    // nothing for seconds counts as gone). Anything else is a broken connection.
    while (wl_display_flush(xDisplay_) < 0) {
        if (errno != EAGAIN) {
            LoseP(u"Wayland-Verbindung verloren (%1): %2"_s.arg(sWaylandDisplayNameF(),
                                                                QString::fromLocal8Bit(std::strerror(errno))));
            break;
        }
        pollfd xPoll{wl_display_get_fd(xDisplay_), POLLOUT, 0};
        if (poll(&xPoll, 1, 5000) <= 0) {
            LoseP(u"Wayland-Verbindung verloren (%1): der Compositor nimmt keine Tasten an"_s.arg(
                sWaylandDisplayNameF()));
            break;
        }
    }
    CheckErrorP();
    CheckAliveP();
}

void TWlConnection::MarkP()
{
    CheckAliveP();
    static const wl_callback_listener xListener = {.done = &MarkDoneP};
    // Only the newest mark counts: it comes after the older ones.
    if (xMark_ != nullptr)
        wl_callback_destroy(xMark_);
    xMark_ = wl_display_sync(xDisplay_);
    wl_callback_add_listener(xMark_, &xListener, this);
}

void TWlConnection::MarkDoneP(void* xData, wl_callback* xCallback, std::uint32_t)
{
    // A mark replaced by a newer one was destroyed and gets no answer here.
    wl_callback_destroy(xCallback);
    static_cast<TWlConnection*>(xData)->xMark_ = nullptr;
}

void TWlConnection::CatchUpP()
{
    CheckAliveP();
    if (xMark_ != nullptr)
        ++iCatchUpWaitCount_;
    while (xMark_ != nullptr) {
        if (wl_display_dispatch(xDisplay_) < 0) {
            LoseAfterFailureP();
            break;
        }
    }
    ReadP();
    CheckAliveP();
}

void TWlConnection::CheckAliveP() const
{
    if (!sLostReason_.isEmpty())
        throw Exception(sLostReason_);
}

void TWlConnection::ReadP()
{
    if (fLostF())
        return;
    // Events another call (a round trip) already read wait in the queue; prepare_read
    // refuses until they are dispatched.
    while (wl_display_prepare_read(xDisplay_) != 0) {
        if (wl_display_dispatch_pending(xDisplay_) < 0) {
            CheckErrorP();
            return;
        }
    }
    if (wl_display_read_events(xDisplay_) < 0) {
        LoseAfterFailureP();
        return;
    }
    DispatchPendingP();
    if (!fLostF())
        wl_display_flush(xDisplay_);
}

void TWlConnection::DispatchPendingP()
{
    if (wl_display_dispatch_pending(xDisplay_) < 0)
        CheckErrorP();
}

void TWlConnection::CheckErrorP()
{
    if (fLostF())
        return;
    const int iError = wl_display_get_error(xDisplay_);
    if (iError == 0)
        return;
    const wl_interface* xInterface = nullptr;
    std::uint32_t iId = 0;
    const std::uint32_t iCode = wl_display_get_protocol_error(xDisplay_, &xInterface, &iId);
    if (iError == EPROTO && xInterface != nullptr) {
        sErrorInterface_ = QString::fromLatin1(xInterface->name);
        iErrorCode_ = iCode;
        LoseP(u"Wayland-Verbindung verloren (%1): der Compositor meldet den Fehler %2 an %3"_s.arg(
            sWaylandDisplayNameF(), QString::number(iCode), sErrorInterface_));
    } else {
        LoseP(u"Wayland-Verbindung verloren (%1): %2"_s.arg(sWaylandDisplayNameF(),
                                                            QString::fromLocal8Bit(std::strerror(iError))));
    }
}

void TWlConnection::LoseAfterFailureP()
{
    const int iErrno = errno;
    CheckErrorP();
    if (!fLostF())
        LoseP(u"Wayland-Verbindung verloren (%1): %2"_s.arg(sWaylandDisplayNameF(),
                                                            QString::fromLocal8Bit(std::strerror(iErrno))));
}

void TWlConnection::LoseP(const QString& sReason)
{
    if (fLostF())
        return;
    sLostReason_ = sReason;
    // A broken connection stays readable: without this the event loop would spin.
    if (xNotifier_)
        xNotifier_->setEnabled(false);
    if (OnLost)
        OnLost(sReason);
}

void TWlConnection::GlobalP(void* xData, wl_registry*, std::uint32_t iName, const char* sInterface,
                            std::uint32_t iVersion)
{
    static_cast<TWlConnection*>(xData)->Globals_.push_back(TGlobal{iName, QString::fromLatin1(sInterface), iVersion});
}

void TWlConnection::GlobalRemoveP(void* xData, wl_registry*, std::uint32_t iName)
{
    auto& Globals = static_cast<TWlConnection*>(xData)->Globals_;
    std::erase_if(Globals, [iName](const TGlobal& x) { return x.iName == iName; });
}
