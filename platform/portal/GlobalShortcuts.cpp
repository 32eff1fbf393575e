#include "platform/portal/GlobalShortcuts.h"

#include "platform/VirtualKeys.h"
#include "platform/portal/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QList>

using namespace Qt::Literals::StringLiterals;
using namespace VirtualKeys;

namespace {

const QString sPortalService = u"org.freedesktop.portal.Desktop"_s;
const QString sPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString sShortcutsInterface = u"org.freedesktop.portal.GlobalShortcuts"_s;
const QString sSessionInterface = u"org.freedesktop.portal.Session"_s;

// One entry of the portal's shortcut lists, a(sa{sv}).
struct TPortalShortcut
{
    QString sId;
    QVariantMap Values;
};

QDBusArgument& operator<<(QDBusArgument& xArg, const TPortalShortcut& Shortcut)
{
    xArg.beginStructure();
    xArg << Shortcut.sId << Shortcut.Values;
    xArg.endStructure();
    return xArg;
}

const QDBusArgument& operator>>(const QDBusArgument& xArg, TPortalShortcut& Shortcut)
{
    xArg.beginStructure();
    xArg >> Shortcut.sId >> Shortcut.Values;
    xArg.endStructure();
    return xArg;
}

} // namespace

Q_DECLARE_METATYPE(TPortalShortcut)

namespace {

void RegisterTypesP()
{
    static const bool fDone = [] {
        qDBusRegisterMetaType<TPortalShortcut>();
        qDBusRegisterMetaType<QList<TPortalShortcut>>();
        return true;
    }();
    Q_UNUSED(fDone);
}

// Keysym names of the keys outside the runs of letters, digits and function keys.
QString sKeysymNameF(std::uint16_t wVk)
{
    switch (wVk) {
    case VK_BACK:
        return u"BackSpace"_s;
    case VK_TAB:
        return u"Tab"_s;
    case VK_CLEAR:
        return u"Clear"_s;
    case VK_RETURN:
        return u"Return"_s;
    case VK_PAUSE:
        return u"Pause"_s;
    case VK_CAPITAL:
        return u"Caps_Lock"_s;
    case VK_ESCAPE:
        return u"Escape"_s;
    case VK_SPACE:
        return u"space"_s;
    case VK_PRIOR:
        return u"Prior"_s;
    case VK_NEXT:
        return u"Next"_s;
    case VK_END:
        return u"End"_s;
    case VK_HOME:
        return u"Home"_s;
    case VK_LEFT:
        return u"Left"_s;
    case VK_UP:
        return u"Up"_s;
    case VK_RIGHT:
        return u"Right"_s;
    case VK_DOWN:
        return u"Down"_s;
    case VK_SELECT:
        return u"Select"_s;
    case VK_PRINT:
    case VK_SNAPSHOT:
        return u"Print"_s;
    case VK_EXECUTE:
        return u"Execute"_s;
    case VK_INSERT:
        return u"Insert"_s;
    case VK_DELETE:
        return u"Delete"_s;
    case VK_HELP:
        return u"Help"_s;
    case VK_APPS:
        return u"Menu"_s;
    case VK_MULTIPLY:
        return u"KP_Multiply"_s;
    case VK_ADD:
        return u"KP_Add"_s;
    case VK_SEPARATOR:
        return u"KP_Separator"_s;
    case VK_SUBTRACT:
        return u"KP_Subtract"_s;
    case VK_DECIMAL:
        return u"KP_Decimal"_s;
    case VK_DIVIDE:
        return u"KP_Divide"_s;
    case VK_NUMLOCK:
        return u"Num_Lock"_s;
    case VK_SCROLL:
        return u"Scroll_Lock"_s;
    case VK_OEM_1:
        return u"semicolon"_s;
    case VK_OEM_PLUS:
        return u"equal"_s;
    case VK_OEM_COMMA:
        return u"comma"_s;
    case VK_OEM_MINUS:
        return u"minus"_s;
    case VK_OEM_PERIOD:
        return u"period"_s;
    case VK_OEM_2:
        return u"slash"_s;
    case VK_OEM_3:
        return u"grave"_s;
    case VK_OEM_4:
        return u"bracketleft"_s;
    case VK_OEM_5:
        return u"backslash"_s;
    case VK_OEM_6:
        return u"bracketright"_s;
    case VK_OEM_7:
        return u"apostrophe"_s;
    case VK_OEM_102:
        return u"less"_s;
    default:
        return {};
    }
}

QString sKeyOfF(std::uint16_t wVk)
{
    if (wVk >= VK_A && wVk <= VK_A + 25)
        return QString(QChar(u'a' + (wVk - VK_A)));
    if (wVk >= VK_0 && wVk <= VK_0 + 9)
        return QString(QChar(wVk));
    if (wVk >= VK_NUMPAD0 && wVk <= VK_NUMPAD0 + 9)
        return u"KP_%1"_s.arg(wVk - VK_NUMPAD0);
    if (wVk >= VK_F1 && wVk <= VK_F24)
        return u"F%1"_s.arg(wVk - VK_F1 + 1);
    return sKeysymNameF(wVk);
}

// D-Bus errors that mean: nobody on this bus offers the GlobalShortcuts portal.
bool fNoPortalErrorF(QDBusError::ErrorType eType)
{
    switch (eType) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
        return true;
    default:
        return false;
    }
}

} // namespace

QString sXdgTriggerF(TShiftState eShiftState, std::uint16_t wVk)
{
    const QString sKey = sKeyOfF(wVk);
    if (sKey.isEmpty())
        return {};
    QString sTrigger;
    if (eShiftState & ssCtrl)
        sTrigger += u"CTRL+"_s;
    if (eShiftState & ssAlt)
        sTrigger += u"ALT+"_s;
    if (eShiftState & ssShift)
        sTrigger += u"SHIFT+"_s;
    return sTrigger + sKey;
}

TGlobalShortcuts::TGlobalShortcuts(const QDBusConnection& xBus, const QString& sShortcutId, const QString& sDescription,
                                   QObject* xParent)
    : QObject(xParent), xBus_(xBus), sShortcutId_(sShortcutId), sDescription_(sDescription)
{
    RegisterTypesP();
    // Both are sent to this connection only, from the portal's own name.
    xBus_.connect(sPortalService, sPortalPath, sShortcutsInterface, u"Activated"_s, this,
                  SLOT(ActivatedP(QDBusMessage)));
    xBus_.connect(sPortalService, sPortalPath, sShortcutsInterface, u"ShortcutsChanged"_s, this,
                  SLOT(ShortcutsChangedP(QDBusMessage)));
}

TGlobalShortcuts::~TGlobalShortcuts()
{
    if (!sSession_.isEmpty() && xBus_.isConnected())
        xBus_.call(QDBusMessage::createMethodCall(sPortalService, sSession_, sSessionInterface, u"Close"_s),
                   QDBus::NoBlock);
}

void TGlobalShortcuts::BindP(const QString& sTrigger)
{
    sTrigger_ = sTrigger;
    switch (eStep_) {
    case TStep::Creating:
    case TStep::Binding:
        fBindDue_ = true;
        return;
    case TStep::Idle:
    case TStep::Failed:
        break;
    }
    if (sSession_.isEmpty())
        CreateSessionP();
    else
        BindShortcutsP();
}

QVariant TGlobalShortcuts::ShortcutsArgF() const
{
    QVariantMap Values{{u"description"_s, sDescription_}};
    if (!sTrigger_.isEmpty())
        Values.insert(u"preferred_trigger"_s, sTrigger_);
    return QVariant::fromValue(QList<TPortalShortcut>{{sShortcutId_, Values}});
}

void TGlobalShortcuts::CreateSessionP()
{
    eStep_ = TStep::Creating;
    RequestP(u"CreateSession"_s, {},
             {{u"session_handle_token"_s, QString::fromUtf16(sSessionToken)}, {u"shortcuts"_s, ShortcutsArgF()}});
}

void TGlobalShortcuts::BindShortcutsP()
{
    eStep_ = TStep::Binding;
    fBindDue_ = false;
    RequestP(u"BindShortcuts"_s, {QVariant::fromValue(QDBusObjectPath(sSession_)), ShortcutsArgF(), QString()}, {});
}

void TGlobalShortcuts::RequestP(const QString& sMethod, const QList<QVariant>& Args, const QVariantMap& Options)
{
    if (!xBus_.isConnected()) {
        FailP(u"keine Verbindung zur Sitzungs-D-Bus"_s, true);
        return;
    }
    xRequest_ = new TPortalRequest(
        xBus_, sShortcutsInterface, sMethod, Args, Options,
        [this](uint iResponse, const QVariantMap& Results) { ResponseP(iResponse, Results); },
        [this, sMethod](const QDBusError& xError) {
            FailP(u"%1: %2"_s.arg(sMethod, xError.message().isEmpty() ? xError.name() : xError.message()),
                  fNoPortalErrorF(xError.type()));
        },
        this);
}

void TGlobalShortcuts::ResponseP(uint iResponse, const QVariantMap& Results)
{
    const TStep eWas = eStep_;
    eStep_ = TStep::Idle;
    if (iResponse != 0) {
        const QString sWhat = eWas == TStep::Creating ? u"Sitzung"_s : u"Tastenkürzel"_s;
        FailP(iResponse == 1 ? sWhat + u" vom Benutzer abgelehnt"_s
                             : sWhat + u" von der Arbeitsumgebung abgelehnt (Antwort %1)"_s.arg(iResponse),
              false);
        return;
    }
    if (eWas == TStep::Creating) {
        sSession_ = Results.value(u"session_handle"_s).toString();
        if (sSession_.isEmpty()) {
            FailP(u"Sitzung ohne Kennung"_s, false);
            return;
        }
        BindShortcutsP();
        return;
    }
    GrantedFromP(Results.value(u"shortcuts"_s));
    if (fBindDue_)
        BindShortcutsP();
}

void TGlobalShortcuts::GrantedFromP(const QVariant& Shortcuts)
{
    QList<TPortalShortcut> List;
    if (Shortcuts.canConvert<QDBusArgument>())
        Shortcuts.value<QDBusArgument>() >> List;
    QString sGranted;
    for (const TPortalShortcut& Shortcut : List)
        if (Shortcut.sId == sShortcutId_)
            sGranted = Shortcut.Values.value(u"trigger_description"_s).toString();
    if (OnGranted)
        OnGranted(sGranted);
}

void TGlobalShortcuts::ActivatedP(const QDBusMessage& Msg)
{
    const QList<QVariant> Args = Msg.arguments();
    if (Args.size() < 2 || sSession_.isEmpty())
        return;
    if (Args[0].value<QDBusObjectPath>().path() != sSession_ || Args[1].toString() != sShortcutId_)
        return;
    if (OnActivated)
        OnActivated();
}

void TGlobalShortcuts::ShortcutsChangedP(const QDBusMessage& Msg)
{
    const QList<QVariant> Args = Msg.arguments();
    if (Args.size() < 2 || sSession_.isEmpty() || Args[0].value<QDBusObjectPath>().path() != sSession_)
        return;
    GrantedFromP(Args[1]);
}

void TGlobalShortcuts::FailP(const QString& sWhy, bool fNoPortal)
{
    if (xRequest_)
        xRequest_->CancelP();
    eStep_ = TStep::Failed;
    fBindDue_ = false;
    if (OnFailed)
        OnFailed(sWhy, fNoPortal);
}
