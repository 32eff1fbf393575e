#include "app/MainTessaro.h"

#include "Vx/GUI/VxIniGui.h"
#include "Vx/GUI/VxRes.h"
#include "Vx/keyboard/VxKeyboard.h"
#include "Vx/keyboard/VxKeyboardHotkey.h"
#include "Vx/mqtt/VxMqttMeas.h"
#include "app/AVxMain.h"
#include "app/Resource.h"
#include "app/SecretStore.h"
#include "app/SessionCommand.h"
#include "platform/DesktopWay.h"
#include "platform/SysUtils.h"
#include "platform/ini/IniFile.h"
#include "platform/portal/GlobalShortcuts.h"
#include "platform/widgets/Application.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QValidator>
#include <optional>

using namespace Qt::Literals::StringLiterals;

TfmMain* fmMain = nullptr;

namespace {

QLabel* xLabelF(QWidget* xParent, const QString& sName, const QString& sCaption, int x, int y)
{
    auto* lb = new QLabel(sCaption, xParent);
    lb->setObjectName(sName);
    lb->setFont(xParent->window()->font());
    lb->move(x, y);
    lb->adjustSize();
    return lb;
}

QLineEdit* xEditF(QWidget* xParent, const QString& sName, const QString& sText, const QRect& r)
{
    auto* ed = new QLineEdit(sText, xParent);
    ed->setObjectName(sName);
    ed->setFont(xParent->window()->font());
    ed->setGeometry(r);
    return ed;
}

// A check box at its designed place; wider than designed where the caption needs it, so that
// the caption is never cut.
QCheckBox* xCheckF(QWidget* xParent, const QString& sName, const QString& sCaption, const QRect& r, bool fChecked)
{
    auto* cbx = new QCheckBox(sCaption, xParent);
    cbx->setObjectName(sName);
    cbx->setFont(xParent->window()->font());
    cbx->setChecked(fChecked);
    cbx->setGeometry(r.x(), r.y(), std::max(r.width(), cbx->sizeHint().width()),
                     std::max(r.height(), cbx->sizeHint().height()));
    return cbx;
}

// The controls of the options page take the window's font themselves: under the application's
// style sheet a page's children do not inherit it.
//
// The options page is laid out in pixels for a narrow 8-point font. With the fonts a desktop
// has, the widest captions must still fit their places: the labels left of the edits, the
// hotkey check box left of the hotkey field, the hint across the page. A condensed face is
// preferred; where the captions still do not fit, the font gets smaller (down to 9 pixels).
// Lets into the MAC edit only what fMacUsableF allows.
class TMacValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& sInput, int&) const override { return fMacUsableF(sInput) ? Acceptable : Invalid; }
};

QFont xOptionsFontF(QFont xFont)
{
    xFont.setPointSize(8);
    xFont.setStretch(QFont::SemiCondensed);
    const auto fFitsF = [](const QFont& f) {
        const QFontMetrics fm(f);
        const int iCheck = 24; // indicator and spacing of a check box
        return fm.horizontalAdvance(u"MAC Messmittel"_s) <= 82 &&
               fm.horizontalAdvance(u"Messwert über Tastaturkürzel anfordern"_s) + iCheck <= 219 &&
               fm.horizontalAdvance(
                   u"Um Taste festzulegen im Eingabefeld die gewünschte Tastenkombination drücken."_s) <= 412;
    };
    for (int iPx = QFontInfo(xFont).pixelSize(); iPx >= 9 && !fFitsF(xFont); --iPx)
        xFont.setPixelSize(iPx - 1);
    return xFont;
}

// The shortcut's name and text at the desktop.
constexpr char16_t sShortcutId[] = u"request-reading";
constexpr char16_t sShortcutDescription[] = u"Tessaro: Messwert anfordern";

} // namespace

TfmMain::TfmMain(TCreateKey Key, QWidget* xParent) : TfmVxMainTnaFly(Key, xParent)
{
    fmMain = this;
    setObjectName(u"fmMain"_s);
    setWindowTitle(u"Tessaro"_s);
    setWindowIcon(TfmRes::xProgramIconF());
    setFont(xOptionsFontF(font()));
    // Wider than the tray window's default: the MQTT page shows two lists side by side.
    resize(560, 400);
    imgTnaOk->SetPictureP(TfmRes::xProgramIconF());
    SetVxLogTargetP([this](const QString& s) { LogP(s); });

    // The log list's context menu.
    ppmLog->addAction(acLogClear);
    ppmLog->addAction(acLogCopy);
    ppmLog->addAction(acLogSaveToFile);
    mniLogClear = acLogClear;
    mniLogCopy = acLogCopy;
    InDateispeichern1 = acLogSaveToFile;
    lbxLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbxLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ppmLog->popup(lbxLog->viewport()->mapToGlobal(Pos)); });

    // Status line with the counter beside it.
    lbCounter = new QLabel(u"?"_s, pnlBtm);
    lbCounter->setObjectName(u"lbCounter"_s);
    lbCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbCounter->setFixedWidth(27);
    SetAlignP(lbCounter, TAlign::alRight);

    cbxMinimize->setChecked(true);

    tshMqtt = new QWidget();
    tshMqtt->setObjectName(u"tshMqtt"_s);
    pc->addTab(tshMqtt, u"MQTT"_s);
    pc->setTabVisible(pc->indexOf(tshMain), false);

    QWidget* p = tshOptions;
    edToken2nd = xEditF(p, u"edToken2nd"_s, QString(), QRect(88, 88, 121, 21));
    // What cannot stand in a topic segment cannot be typed in (see fMacUsableF).
    edToken2nd->setValidator(new TMacValidator(edToken2nd));
    lbToken2nd = xLabelF(p, u"lbToken2nd"_s, u"MAC Messmittel"_s, 3, 91);
    cbxResToKey =
        xCheckF(p, u"cbxResToKey"_s, u"Messwert als Tastatureingabe weitergeben"_s, QRect(2, 112, 255, 17), true);
    cbxResAddCr = xCheckF(p, u"cbxResAddCr"_s, u"Nach Messwert Eingabetaste senden"_s, QRect(22, 132, 211, 17), false);
    cbxHotkeyMeas =
        xCheckF(p, u"cbxHotkeyMeas"_s, u"Messwert über Tastaturkürzel anfordern"_s, QRect(2, 192, 255, 17), false);
    edBaseTopic1st = xEditF(p, u"edBaseTopic1st"_s, u"velm"_s, QRect(215, 21, 32, 21));
    edBaseTopic1st->hide();
    lbMqttServer = xLabelF(p, u"lbMqttServer"_s, u"MQTT Server"_s, 3, 29);
    edMqttServer = xEditF(p, u"edMqttServer"_s, QString(), QRect(88, 26, 121, 21));
    lbMqttPort = xLabelF(p, u"lbMqttPort"_s, u"MQTT Port"_s, 3, 53);
    edMqttPort = xEditF(p, u"edMqttPort"_s, QString(), QRect(88, 50, 49, 21));
    lbMqttPortHint = xLabelF(p, u"lbMqttPortHint"_s, u"Default: 1883"_s, 147, 53);
    cbxMeasConvert =
        xCheckF(p, u"cbxMeasConvert"_s, u"Dezimalstelle landesspezifisch anpassen"_s, QRect(22, 151, 211, 17), false);
    cbxMeasConvert->setToolTip(u"Wandelt z.B. von 0.12 in 0,12"_s);
    Image1 = new QLabel(pnlVersion);
    Image1->setObjectName(u"Image1"_s);
    Image1->setPixmap(TfmRes::xProgramPixmapF(32));
    Image1->move(240, 17);
    Image1->adjustSize();
    lbExcelHint = xLabelF(p, u"lbExcelHint"_s,
                          u"Um Taste festzulegen im Eingabefeld die gewünschte Tastenkombination drücken."_s, 1, 213);
    frVxKeyboardHotkeyMeas = new TfrVxKeyboardHotkey(p);
    frVxKeyboardHotkeyMeas->setObjectName(u"frVxKeyboardHotkeyMeas"_s);
    frVxKeyboardHotkeyMeas->setGeometry(223, 190, 180, 21);
    frVxKeyboardHotkeyMeas->setFont(font());
    frVxKeyboardHotkeyMeas->edHotkey->setFont(font());
    lbHotkeyGranted = xLabelF(p, u"lbHotkeyGranted"_s, QString(), 409, 188);
    lbHotkeyGranted->setToolTip(u"Das Tastaturkürzel, das die Arbeitsumgebung vergeben hat"_s);
    lbHotkeyGranted->setWordWrap(true);
    lbHotkeyGranted->setGeometry(409, 186, 140, 26);
    lbHotkeyGranted->hide();
    Label1 = xLabelF(p, u"Label1"_s, u"Das Tastaturkürzel darf anderweitig nicht belegt sein."_s, 1, 229);
    for (QLabel* lb : {lbExcelHint, Label1}) {
        QPalette Pal = lb->palette();
        Pal.setColor(QPalette::WindowText, Qt::gray);
        lb->setPalette(Pal);
        // The style sheet greys hints by this property.
        lb->setProperty("hint", true);
    }
    edKeystrokeMs = xEditF(p, u"edKeystrokeMs"_s, u"0"_s, QRect(316, 110, 30, 21));
    edKeystrokeMs->hide();
    lbKeystrokeMs = xLabelF(p, u"lbKeystrokeMs"_s, u"Tastendruck [ms]"_s, 283, 96);
    lbKeystrokeMs->setAlignment(Qt::AlignRight);
    lbKeystrokeMs->hide();

    // The broker login, in the free column right of server and port.
    lbMqttUser = xLabelF(p, u"lbMqttUser"_s, u"MQTT Benutzer"_s, 260, 9);
    edMqttUser = xEditF(p, u"edMqttUser"_s, QString::fromUtf16(sDefaultUser), QRect(260, 26, 145, 21));
    lbMqttPassword = xLabelF(p, u"lbMqttPassword"_s, u"MQTT Passwort"_s, 260, 51);
    edMqttPassword =
        xEditF(p, u"edMqttPassword"_s, QString::fromUtf16(TMqttPassword::sDefaultPassword), QRect(260, 66, 145, 21));
    edMqttPassword->setEchoMode(QLineEdit::Password);

    // Tab order of the options page; the login follows the hotkey, where it stands visually.
    QWidget* const TabOrder[] = {edMqttServer,   edMqttPort,     edBaseTopic1st,
                                 edToken2nd,     cbxResToKey,    cbxResAddCr,
                                 cbxMeasConvert, cbxHotkeyMeas,  frVxKeyboardHotkeyMeas->edHotkey,
                                 edMqttUser,     edMqttPassword, pnlVersion,
                                 edKeystrokeMs};
    for (std::size_t i = 1; i < std::size(TabOrder); ++i)
        setTabOrder(TabOrder[i - 1], TabOrder[i]);

    for (QLineEdit* ed : {edMqttServer, edMqttPort, edMqttUser, edMqttPassword})
        connect(ed, &QLineEdit::textChanged, this, [this] { edMqttConfigChange(); });
    connect(edToken2nd, &QLineEdit::textChanged, this, [this] { edToken2ndChange(); });
    connect(edKeystrokeMs, &QLineEdit::textChanged, this, [this] { edKeystrokeMsChange(); });
    // After the frame's own handler, which derives the modifiers and the key from the text.
    connect(frVxKeyboardHotkeyMeas->edHotkey, &QLineEdit::textChanged, this, [this] { edHotkeyMeasChange(); });

    // The frame's login comes from the two edits, asked before every connect.
    TfrVxMqttGuiBase::SetCredentialsSourceP([this] {
        return TMqttCredentials{edMqttUser->text(), edMqttPassword->text()};
    });
}

TfmMain::~TfmMain()
{
    LeaveDesktopWayP();
    if (TSessionService* xService = xSession_.data()) {
        xService->OnRequestReading = nullptr;
        xService->OnShow = nullptr;
    }
    TfrVxMqttGuiBase::SetCredentialsSourceP(nullptr);
    if (TApplicationWindow* xAppWindow = xApplicationWindowF())
        xAppWindow->OnMessage = nullptr;
    HookRemoveP();
    SetVxLogTargetP(nullptr);
    if (fmMain == this)
        fmMain = nullptr;
}

void TfmMain::InitP()
{
    TfmVxMainTnaFly::InitP();
    fFlyAble = false;
    xDtBlinkDuration = std::chrono::seconds(2);
    tmBlink->setInterval(200);
    pc->setCurrentWidget(tshLog);
    pc->setTabVisible(pc->indexOf(tshLog), false);
    pc->setCurrentWidget(tshOptions);

    TfrVxMqttGui* xFr = TFrameVx::xCreateF<TfrVxMqttGui>(tshMqtt);
    frMqtt = xFr;
    if (xFr != nullptr) {
        xFr->xHost = this;
        SetAlignP(xFr, TAlign::alClient);
    }

    if (TApplicationWindow* xAppWindow = xApplicationWindowF())
        xAppWindow->OnMessage = [this](const TWindowMessageEvent& Msg, bool& fHandled) { AppMessageP(Msg, fHandled); };
    // In a Wayland session the keyboard hook hears no keys of other windows: the desktop binds
    // the hotkey instead.
    if (xSessionInfoF().fWayland)
        ShortcutsStartP();
    else
        HookInstallP();
}

void TfmMain::ShortcutsStartP()
{
    xShortcuts = new TGlobalShortcuts(QDBusConnection::sessionBus(), QString::fromUtf16(sShortcutId),
                                      QString::fromUtf16(sShortcutDescription), this);
    xShortcuts->OnActivated = [this] { HotkeyRequestP(); };
    xShortcuts->OnGranted = [this](const QString& sGranted) {
        const QString sShown = sGranted.isEmpty() ? u"keins vergeben"_s : sGranted;
        lbHotkeyGranted->setText(u"Arbeitsumgebung: "_s + sShown);
        lbHotkeyGranted->show();
        VxLogP(u"Tastaturkürzel der Arbeitsumgebung für „Messwert anfordern“: %1 (vorgeschlagen: %2)"_s.arg(
            sShown, sShortcutTrigger_.isEmpty() ? u"keins"_s : sShortcutTrigger_));
    };
    xShortcuts->OnFailed = [this](const QString& sWhy, bool) {
        const QString sLine =
            u"Globales Tastaturkürzel nicht verfügbar (%1): bitte in den Einstellungen der "
            u"Arbeitsumgebung ein Tastaturkürzel für „tessaro --request-reading“ anlegen."_s.arg(sWhy);
        lbHotkeyGranted->setText(u"Arbeitsumgebung: nicht verfügbar"_s);
        lbHotkeyGranted->show();
        VxLogErrorP(sLine);
        // The reason is in the log; the status line keeps to what the user can do, after the
        // way readings are typed (both are news of the start).
        sShortcutHint_ = u"Kein globales Tastaturkürzel: „tessaro --request-reading“ in der Arbeitsumgebung belegen."_s;
        DesktopStatusP(sDesktopStatus_);
    };
}

void TfmMain::ShortcutsBindP()
{
    if (xShortcuts == nullptr)
        return;
    const QString sText = frVxKeyboardHotkeyMeas->edHotkey->text();
    const TShortCut wShortcut = frVxKeyboardHotkeyMeas->wShortcut;
    // Only modifiers so far: the user is still pressing the hotkey.
    if (wShortcut == 0 && !sText.trimmed().isEmpty())
        return;
    TShiftState eSS = frVxKeyboardHotkeyMeas->eShiftState;
    if (wShortcut & scShift)
        eSS |= ssShift;
    if (wShortcut & scCtrl)
        eSS |= ssCtrl;
    if (wShortcut & scAlt)
        eSS |= ssAlt;
    const QString sTrigger = sXdgTriggerF(eSS, static_cast<std::uint16_t>(wShortcut & 0xFF));
    if (fShortcutBound_ && sTrigger == sShortcutTrigger_)
        return;
    fShortcutBound_ = true;
    sShortcutTrigger_ = sTrigger;
    xShortcuts->BindP(sTrigger);
}

void TfmMain::edHotkeyMeasChange()
{
    ShortcutsBindP();
}

void TfmMain::HotkeyRequestP()
{
    TfrVxMqttGui* xFr = frMqtt.data();
    if (xFr != nullptr && cbxHotkeyMeas->isChecked())
        xFr->MeasRequestP();
}

void TfmMain::RequestReadingP()
{
    using TReason = ERequestRefused::TReason;
    TfrVxMqttGui* xFr = frMqtt.data();
    std::optional<ERequestRefused> Refusal;
    if (!cbxHotkeyMeas->isChecked())
        Refusal.emplace(TReason::Off,
                        u"Messwert anfordern ist ausgeschaltet (Option „Messwert über Tastaturkürzel anfordern“)."_s);
    else if (xFr == nullptr || xFr->xMqtt == nullptr || !xFr->xMqtt->Online())
        Refusal.emplace(TReason::NotConnected, u"Keine Verbindung zum MQTT-Broker."_s);
    else if (sMeasMacF().isEmpty())
        Refusal.emplace(TReason::NotConnected, u"Die MAC des Messmittels ist noch nicht bekannt."_s);
    if (Refusal) {
        VxLogP(u"Messwert-Anforderung über die Sitzungs-D-Bus abgelehnt: "_s + Refusal->Message());
        throw *Refusal;
    }
    VxLogP(u"Messwert angefordert (tessaro --request-reading)"_s);
    if (xFr != nullptr)
        xFr->MeasRequestP();
}

void TfmMain::ServeSessionP(TSessionService& xService)
{
    xSession_ = &xService;
    xService.OnRequestReading = [this] { RequestReadingP(); };
    xService.OnShow = [this] { RestoreP(); };
    if (!xService.sNoBusWhyF().isEmpty())
        VxLogErrorP(xService.sNoBusWhyF());
}

void TfmMain::ServeDesktopWayP(TDesktopWay& xWay)
{
    xDesktopWay_ = &xWay;
    xWay.OnStateChanged = [this](const QString& sLine) {
        VxLogP(sLine);
        MeasStatusP(sLine);
    };
    if (xIni != nullptr)
        xWay.SetRestoreTokenP(xIni->sReadStringF(u"Desktop"_s, u"RestoreToken"_s, QString()));
    xWay.OnRestoreToken = [this](const QString& sToken) {
        if (xIni == nullptr)
            return;
        // Written through at once: the program may end without an orderly close. A token the
        // file cannot hold (a line break) is not kept.
        try {
            xIni->WriteStringP(u"Desktop"_s, u"RestoreToken"_s, sToken);
        } catch (const Exception& e) {
            VxLogErrorP(u"Freigabe der Tastatureingabe nicht gespeichert: "_s + e.Message());
        }
    };
    if (xWay.fAsksApprovalF() && acDesktopRetry == nullptr) {
        acDesktopRetry = new QAction(u"Tastatureingabe erneut anfragen"_s, this);
        acDesktopRetry->setObjectName(u"acDesktopRetry"_s);
        connect(acDesktopRetry, &QAction::triggered, this, [this] {
            if (xDesktopWay_ != nullptr)
                xDesktopWay_->AskAgainP();
        });
        ppmMain->insertAction(acExit, acDesktopRetry);
    }
}

void TfmMain::DesktopStatusP(const QString& sLine)
{
    sDesktopStatus_ = sLine;
    QStringList Parts;
    for (const QString& s : {sDesktopStatus_, sShortcutHint_})
        if (!s.isEmpty())
            Parts << s;
    MeasStatusP(Parts.join(u" · "_s));
    edStat->setCursorPosition(0);
}

void TfmMain::LeaveDesktopWayP()
{
    if (xDesktopWay_ == nullptr)
        return;
    xDesktopWay_->OnStateChanged = nullptr;
    xDesktopWay_->OnRestoreToken = nullptr;
    xDesktopWay_ = nullptr;
}

void TfmMain::HookInstallP()
{
    xHookKey = xHookKeyboardInstallF(xKeyboardProc);
    if (xHookKey != nullptr && xTransferHookKeyF != nullptr)
        xTransferHookKeyF(xHookKey);
}

void TfmMain::HookRemoveP()
{
    if (xHookKey != nullptr) {
        fHookKeyboardRemoveF(xHookKey);
        xHookKey = nullptr;
    }
}

void TfmMain::FormCreate()
{
    TfmVxMainTnaFly::FormCreate();
    fIniIsGlobalUsed = true;
    xIniGlobal = xIni;
    xConf = std::make_unique<TRegConfig>(this, false, QString());
    for (QObject* tC : std::initializer_list<QObject*>{edBaseTopic1st, edToken2nd, edMqttServer, edMqttPort,
                                                       cbxResToKey, cbxResAddCr, cbxHotkeyMeas, cbxMeasConvert,
                                                       edKeystrokeMs, frVxKeyboardHotkeyMeas->edHotkey, edMqttUser})
        xConf->AddP(tC, QString());
    xConf->LoadP();
    MqttConfigApplyP();
    // The loaded hotkey, or none when the settings have none.
    ShortcutsBindP();

    // The password of this settings folder; a different one than the stored default means a
    // reconnect through the edit's change event.
    xPassword = new TMqttPassword(sDataDir, this);
    xPassword->LoadP([this](const QString& sPassword) {
        if (edMqttPassword->text() != sPassword)
            edMqttPassword->setText(sPassword);
    });
}

void TfmMain::FormDestroy()
{
    if (fMainDestroyed_)
        return;
    fMainDestroyed_ = true;
    TfmVxMainTnaFly::FormDestroy();
    HookRemoveP();
    if (xPassword)
        xPassword->SaveP(edMqttPassword->text(), true);
    xConf.reset();
    if (xIniGlobal == xIni)
        xIniGlobal = nullptr;
    delete xIni;
    xIni = nullptr;
}

void TfmMain::tmInitTimer()
{
    TfmVxMainTnaFly::tmInitTimer();
    if (TfrVxMqttGui* xFr = frMqtt.data())
        xFr->ConnectP();
    KeystrokeMsApplyP();
}

void TfmMain::AppMinimizeP(QObject* Sender)
{
    TfmVxMainTnaFly::AppMinimizeP(Sender);
    if (xConf)
        xConf->SaveP();
    if (xPassword)
        xPassword->SaveP(edMqttPassword->text());
}

void TfmMain::LogP(const QString& sIn)
{
    // Every line of the program ends in the protocol of the MQTT frame; none while the frame
    // is being destroyed.
    if (TfrVxMqttGui* xFr = frMqtt.data(); xFr != nullptr && !xFr->fDestroyingF())
        xFr->LogP(sIn);
}

void TfmMain::edMqttConfigChange()
{
    MqttConfigApplyP();
}

void TfmMain::edKeystrokeMsChange()
{
    KeystrokeMsApplyP();
}

void TfmMain::MqttConfigApplyP()
{
    TfrVxMqttGui* xFr = frMqtt.data();
    if (xFr == nullptr || xFr->xMqtt == nullptr)
        return;
    xFr->xMqtt->SetHost(edMqttServer->text());
    // Anything that is no port number, also a number out of range while the user is still
    // typing, connects to the default port.
    bool fOk = false;
    int iPort = edMqttPort->text().toInt(&fOk);
    if (!fOk || iPort < 1 || iPort > 65535)
        iPort = 1883;
    xFr->xMqtt->SetPort(iPort);
    if (!fMacApplyF())
        return;
    xFr->DisconnectP();
    xFr->ConnectP();
}

bool TfmMain::fMacApplyF()
{
    TfrVxMqttGui* xFr = frMqtt.data();
    if (xFr == nullptr || xFr->xMqtt == nullptr)
        return false;
    // The edit refuses such characters, a settings file may still bring them: "+" would type the
    // readings of every instrument. The MAC is dropped, and then learned again.
    if (const QString sMac = edToken2nd->text(); !fMacUsableF(sMac)) {
        const QString sWhy =
            u"MAC Messmittel verworfen, / + # und Steuerzeichen sind nicht erlaubt: "_s + sMeasVisibleF(sMac);
        VxLogErrorP(sWhy);
        MeasStatusP(sWhy);
        edToken2nd->setText(QString()); // its change event applies the empty MAC
        return false;
    }
    xFr->SetBaseTopic(edBaseTopic1st->text() + u'/' + edToken2nd->text());
    return true;
}

void TfmMain::edToken2ndChange()
{
    fMacApplyF();
}

void TfmMain::KeystrokeMsApplyP()
{
    bool fOk = false;
    const int iMs = edKeystrokeMs->text().toInt(&fOk);
    // A negative time would make every typing fail.
    iKeystrokeMs = fOk && iMs > 0 ? iMs : 0;
}

void TfmMain::BaseTopicUndefinedP(const QString& sTopic)
{
    const std::optional<QString> Mac = MacFromTopicF(sTopic, edBaseTopic1st->text());
    if (!Mac)
        return;
    // Its change event moves the subscriptions to the instrument's topics on this connection.
    edToken2nd->setText(*Mac);
}

void TfmMain::AppMessageP(const TWindowMessageEvent& Msg, bool& Handled)
{
    if (iUmTessaro == 0 || Msg.Msg() != iUmTessaro)
        return;
    const auto iFlags = static_cast<std::uint32_t>(Msg.LParam);
    if (!(iFlags & KeystrokeFlags::iRelease)) {
        if (Msg.WParam > 0xFFFF)
            throw ERangeError(u"Tastencode %1 liegt außerhalb von 16 Bit"_s.arg(Msg.WParam));
        const TApplicationWindow* xAppWindow = xApplicationWindowF();
        const TShiftState eSS = xAppWindow ? xAppWindow->eHookShiftStateF(Msg) : TShiftState();
        if (frVxKeyboardHotkeyMeas->fHotkeyMatchF(eSS, static_cast<TShortCut>(Msg.WParam)))
            HotkeyRequestP();
    }
    Handled = true;
}

QString TfmMain::sMeasMacF() const
{
    return edToken2nd->text();
}

bool TfmMain::fMeasToKeysF() const
{
    return cbxResToKey->isChecked();
}

bool TfmMain::fMeasConvertF() const
{
    return cbxMeasConvert->isChecked();
}

bool TfmMain::fMeasAddCrF() const
{
    return cbxResAddCr->isChecked();
}

bool TfmMain::fOwnWindowActiveF() const
{
    return QApplication::activeWindow() == this;
}

void TfmMain::MeasBlinkP()
{
    BlinkP();
}

void TfmMain::MeasStatusP(const QString& sText)
{
    edStat->setText(sText);
}
