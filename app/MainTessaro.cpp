#include "app/MainTessaro.h"

#include "Vx/GUI/VxIniGui.h"
#include "Vx/GUI/VxRes.h"
#include "Vx/keyboard/VxKeyboard.h"
#include "Vx/keyboard/VxKeyboardHotkey.h"
#include "Vx/mqtt/VxMqttMeas.h"
#include "app/AVxMain.h"
#include "app/AuditFile.h"
#include "app/FlyMessages.h"
#include "app/OptionsPage.h"
#include "app/OutcomeReporter.h"
#include "app/Resource.h"
#include "app/SecretStore.h"
#include "platform/DesktopWay.h"
#include "platform/HotkeySource.h"
#include "platform/InstanceService.h"
#include "platform/SysUtils.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Application.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The window's font: 8 points, a condensed face where the desktop has one. The layouts of the
// options page give every caption the room it needs in whatever font comes.
QFont xOptionsFontF(QFont xFont)
{
    xFont.setPointSize(8);
    xFont.setStretch(QFont::SemiCondensed);
    return xFont;
}

// The shortcut's name and text at the desktop.
constexpr char16_t sShortcutId[] = u"request-reading";
constexpr char16_t sShortcutDescription[] = u"Tessaro: Messwert anfordern";

} // namespace

TfmMain::TfmMain(TCreateKey Key, QWidget* xParent) : TfmVxMainTnaFly(Key, xParent)
{
    xReporter_ = std::make_unique<TOutcomeReporter>();
    ReporterWireP();
    setObjectName(u"fmMain"_s);
    setWindowTitle(u"Tessaro"_s);
    setWindowIcon(TfmRes::xProgramIconF());
    setFont(xOptionsFontF(font()));
    // Wider than the tray window's default: the options page has two columns of groups, the MQTT
    // page two lists side by side.
    resize(720, 560);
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

    // The options page: a group per subject in two columns, laid out by Qt, so that an option
    // more is a row more. It scrolls where the window is smaller than the page.
    auto* sbxOptions = new QScrollArea(tshOptions);
    sbxOptions->setObjectName(u"sbxOptions"_s);
    sbxOptions->setFrameShape(QFrame::NoFrame);
    sbxOptions->setWidgetResizable(true);
    SetAlignP(sbxOptions, TAlign::alClient);
    pnlOptions = new TOptionsPage(cbxMinimize, sbxOptions);
    sbxOptions->setWidget(pnlOptions);
    // The window is as wide as the page needs: no option hides behind a scroll bar.
    sbxOptions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(std::max(width(), pnlOptions->sizeHint().width() + 24), height());
    frVxKeyboardHotkeyMeas = pnlOptions->frVxKeyboardHotkeyMeas;
    lbHotkeyGranted = pnlOptions->lbHotkeyGranted;

    Image1 = new QLabel(pnlVersion);
    Image1->setObjectName(u"Image1"_s);
    Image1->setPixmap(TfmRes::xProgramPixmapF(32));
    Image1->move(240, 17);
    Image1->adjustSize();

    // Tab order of the options page: column by column, as it reads; the version panel and the
    // hidden keystroke field after it.
    pnlOptions->TabOrderP();
    setTabOrder(pnlOptions->cbxAudit, pnlVersion);
    setTabOrder(pnlVersion, pnlOptions->edKeystrokeMs);

    // The options value follows every field before the field's own handler runs.
    TOptionsPage* p = pnlOptions;
    for (QLineEdit* ed : {p->edBaseTopic1st, p->edToken2nd, p->edMqttServer, p->edMqttPort, p->edMqttUser,
                          p->edKeystrokeMs, p->frVxKeyboardHotkeyMeas->edHotkey, p->edKeyDelayMs, p->edKeyAfterPauseMs,
                          p->edAnswerS, p->edMqttCaFile, p->edMqttCertFile, p->edMqttKeyFile})
        connect(ed, &QLineEdit::textChanged, this, [this] { OptionsTakeP(); });
    for (QCheckBox* cbx : {p->cbxResToKey, p->cbxResAddCr, p->cbxHotkeyMeas, p->cbxMeasConvert, p->cbxMeasText,
                           p->cbxAudit, p->cbxMqttTls})
        connect(cbx, &QCheckBox::toggled, this, [this] { OptionsTakeP(); });
    for (QComboBox* cb : {p->cbKeyAfter, p->cbMqttLevel})
        connect(cb, &QComboBox::currentIndexChanged, this, [this] { OptionsTakeP(); });
    for (QLineEdit* ed : {p->edMqttServer, p->edMqttPort, p->edMqttUser, p->edMqttPassword})
        connect(ed, &QLineEdit::textChanged, this, [this] { edMqttConfigChange(); });
    connect(p->edToken2nd, &QLineEdit::textChanged, this, [this] { edToken2ndChange(); });
    connect(p, &TOptionsPage::LinkChanged, this, [this] { MqttLinkChange(); });
    // The passphrase counts from the next attempt on (the link's source reads the field); the
    // secret store gets it when the user leaves the field, on minimise and at the end.
    connect(p->edMqttKeyPassphrase, &QLineEdit::textChanged, this, [this] { edMqttConfigChange(); });
    connect(p->edMqttKeyPassphrase, &QLineEdit::editingFinished, this, [this] {
        if (TTlsKeyPassphrase* x = xKeyPassphrase.data(); x != nullptr && x->fLoadedF())
            x->SaveP(pnlOptions->edMqttKeyPassphrase->text());
    });
    connect(p->edKeystrokeMs, &QLineEdit::textChanged, this, [this] { edKeystrokeMsChange(); });
    connect(p->cbxAudit, &QCheckBox::toggled, this, [this] { cbxAuditClick(); });
    // After the frame's own handler, which derives the modifiers and the key from the text.
    connect(frVxKeyboardHotkeyMeas->edHotkey, &QLineEdit::textChanged, this, [this] { edHotkeyMeasChange(); });
}

TfmMain::~TfmMain()
{
    // What is still queued is reported while the window is whole.
    xReporter_.reset();
    LeaveDesktopWayP();
    if (TInstanceService* xService = xSession_.data()) {
        xService->OnRequestReading = nullptr;
        xService->OnShow = nullptr;
        xService->OnLog = nullptr;
    }
    SetVxLogTargetP(nullptr);
}

void TfmMain::InitP()
{
    TfmVxMainTnaFly::InitP();
    // The fly-out tells what the user must see although the window is in the tray.
    fFlyAble = true;
    xFlyClass = [] { return new TfmFlyMessages(); };
    xDtBlinkDuration = std::chrono::seconds(2);
    tmBlink->setInterval(200);
    pc->setCurrentWidget(tshLog);
    pc->setTabVisible(pc->indexOf(tshLog), false);
    pc->setCurrentWidget(tshOptions);

    TfrVxMqttGui* xFr = TFrameVx::xCreateF<TfrVxMqttGui>(tshMqtt);
    frMqtt = xFr;
    if (xFr != nullptr) {
        SetAlignP(xFr, TAlign::alClient);
        // The station's road ends in this window: its outcomes, the MAC it learned, and the
        // answers it needs of the desktop.
        TStation* xStation = xFr->xStationF();
        xStation->OnOutcome = [this](const TReadingOutcome& x) { MeasOutcomeP(x); };
        // Its change event moves the subscriptions to the instrument's topics on this connection.
        xStation->OnMacLearned = [this](const QString& sMac) { pnlOptions->edToken2nd->setText(sMac); };
        xStation->OnOwnWindowActive = [this] { return fOwnWindowActiveF(); };
        xStation->OnTarget = [this](TReadingOutcome& x) { MeasTargetP(x); };
        xStation->OnBlink = [this] { MeasBlinkP(); };
        xFr->OnDeferShow = [this](std::function<void()> Show) { xReporter_->PostP(std::move(Show)); };
        // Every change of the options hands it the whole value again (OptionsTakeP).
        StationOptionsApplyP();
        // Why the broker was not reached (a refused certificate ...) and how it answered: on the
        // status line too, where the user looks first; the frame has logged it already.
        // Problems only: a note of a new session would push the desktop's hint off the line.
        xFr->OnMqttReport = [this](QObject*, const QString& sText, TMqttReportKind eKind) {
            if (eKind == TMqttReportKind::Problem)
                MeasStatusP(sText);
        };
    }
}

void TfmMain::HotkeyServeP(TDesktopWay& xWay)
{
    // The source before goes first: a source may take over what only one can have (the
    // application window's messages).
    xHotkey_.reset();
    xHotkey_ = xWay.xHotkeySourceF(QString::fromUtf16(sShortcutId), QString::fromUtf16(sShortcutDescription));
    const bool fDesktopBinds = xHotkey_->fDesktopBindsF();
    xHotkey_->OnPressed = [this] {
        if (!frVxKeyboardHotkeyMeas->fEditingF())
            HotkeyRequestP();
    };
    xHotkey_->OnGranted = [this](const QString& sGranted, const QString& sProposed) {
        const QString sShown = sGranted.isEmpty() ? u"keins vergeben"_s : sGranted;
        lbHotkeyGranted->setText(u"Arbeitsumgebung: "_s + sShown);
        lbHotkeyGranted->show();
        VxLogP(u"Tastaturkürzel der Arbeitsumgebung für „Messwert anfordern“: %1 (vorgeschlagen: %2)"_s.arg(
            sShown, sProposed.isEmpty() ? u"keins"_s : sProposed));
    };
    xHotkey_->OnNone = [this, fDesktopBinds](const QString& sWhy) {
        if (!fDesktopBinds) {
            VxLogErrorP(u"Tastaturkürzel nicht verfügbar: "_s + sWhy);
            return;
        }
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
    ShortcutsBindP();
}

void TfmMain::ShortcutsBindP()
{
    if (!xHotkey_)
        return;
    const QString sText = frVxKeyboardHotkeyMeas->edHotkey->text();
    const TShortCut wShortcut = frVxKeyboardHotkeyMeas->wShortcut;
    // Only modifiers so far: the user is still pressing the hotkey.
    if (wShortcut == 0 && !sText.trimmed().isEmpty())
        return;
    xHotkey_->BindP(frVxKeyboardHotkeyMeas->eShiftState, wShortcut);
}

void TfmMain::edHotkeyMeasChange()
{
    ShortcutsBindP();
}

void TfmMain::HotkeyRequestP()
{
    TfrVxMqttGui* xFr = frMqtt.data();
    if (xFr != nullptr && Options_.fHotkeyMeas)
        xFr->MeasRequestP();
}

void TfmMain::RequestReadingP()
{
    using TReason = ERequestRefused::TReason;
    TfrVxMqttGui* xFr = frMqtt.data();
    std::optional<ERequestRefused> Refusal;
    if (!Options_.fHotkeyMeas)
        Refusal.emplace(TReason::Off,
                        u"Messwert anfordern ist ausgeschaltet (Option „Messwert über Tastaturkürzel anfordern“)."_s);
    else if (xFr == nullptr || xFr->xMqtt == nullptr || !xFr->xMqtt->Online())
        Refusal.emplace(TReason::NotConnected, u"Keine Verbindung zum MQTT-Broker."_s);
    else if (sMeasMacF().isEmpty())
        Refusal.emplace(TReason::NotConnected, u"Die MAC des Messmittels ist noch nicht bekannt."_s);
    if (Refusal) {
        VxLogP(u"Messwert-Anforderung von außen abgelehnt: "_s + Refusal->Message());
        // The caller hears the reason; the audit file keeps the request that went nowhere.
        TReadingOutcome x;
        x.xAt = QDateTime::currentDateTime();
        x.sMac = sMeasMacF();
        x.sTopic = xFr != nullptr ? xFr->sTopicSubToTopicF(QString::fromUtf16(sMeasRequestSuffix)) : QString();
        x.sPayload = QString::fromUtf16(sMeasRequestPayload);
        x.eFate = TReadingFate::Refused;
        x.sReason = u"Anforderung abgelehnt: "_s + Refusal->Message();
        xReporter_->PostAuditP(x);
        throw *Refusal;
    }
    VxLogP(u"Messwert angefordert (tessaro --request-reading)"_s);
    if (xFr != nullptr)
        xFr->MeasRequestP();
}

void TfmMain::ServeSessionP(TInstanceService& xService)
{
    xSession_ = &xService;
    xService.OnRequestReading = [this] { RequestReadingP(); };
    xService.OnShow = [this] { RestoreP(); };
    xService.OnLog = [](const QString& sLine) { VxLogErrorP(sLine); };
    if (!xService.sNoGuardWhyF().isEmpty())
        VxLogErrorP(xService.sNoGuardWhyF());
}

void TfmMain::ServeDesktopWayP(TDesktopWay& xWay)
{
    xDesktopWay_ = &xWay;
    if (TfrVxMqttGui* xFr = frMqtt.data(); xFr != nullptr && xFr->xStationF() != nullptr)
        xFr->xStationF()->SetInjectorP(xWay.xInjectorF());
    xWay.OnStateChanged = [this](const QString& sLine) {
        VxLogP(sLine);
        MeasStatusP(sLine);
    };
    xWay.SetRestoreTokenP(Options_.sRestoreToken);
    xWay.OnRestoreToken = [this](const QString& sToken) {
        if (xIni == nullptr)
            return;
        // Written through at once: the program may end without an orderly close. A token the
        // file cannot hold (a line break) is not kept.
        try {
            StationRestoreTokenWriteP(*xIni, sToken);
            Options_.sRestoreToken = sToken;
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
    HotkeyServeP(xWay);
}

void TfmMain::DesktopStatusP(const QString& sLine)
{
    sDesktopStatus_ = sLine;
    QStringList Parts;
    for (const QString& s : {sDesktopStatus_, sShortcutHint_})
        if (!s.isEmpty())
            Parts << s;
    MeasStatusP(Parts.join(u" · "_s));
}

void TfmMain::LeaveDesktopWayP()
{
    xHotkey_.reset();
    if (xDesktopWay_ == nullptr)
        return;
    xDesktopWay_->OnStateChanged = nullptr;
    xDesktopWay_->OnRestoreToken = nullptr;
    xDesktopWay_ = nullptr;
    if (TfrVxMqttGui* xFr = frMqtt.data(); xFr != nullptr && xFr->xStationF() != nullptr)
        xFr->xStationF()->SetInjectorP(nullptr);
}

void TfmMain::FormCreate()
{
    TfmVxMainTnaFly::FormCreate();
    fIniIsGlobalUsed = true;
    xIniGlobal = xIni;
    OptionsLoadP();
    pnlOptions->lbAuditDir->setText(QDir::toNativeSeparators(sDataDir));
    cbxAuditClick();
    MqttConfigApplyP();
    // The loaded hotkey, or none when the settings have none.
    ShortcutsBindP();
}

void TfmMain::ServeSecretsP(TMqttPassword& xPasswordStore, TTlsKeyPassphrase& xPassphraseStore)
{
    xPassword = &xPasswordStore;
    xKeyPassphrase = &xPassphraseStore;
    // The stores answer later and outlive the window: their answers reach a window that still is.
    // A password other than the stored default means a reconnect through the field's change event.
    xPasswordStore.LoadP([xThis = QPointer<TfmMain>(this)](const QString& sPassword) {
        TfmMain* x = xThis.data();
        if (x == nullptr || x->pnlOptions == nullptr)
            return;
        if (x->pnlOptions->edMqttPassword->text() != sPassword)
            x->pnlOptions->edMqttPassword->setText(sPassword);
    });
    // Likewise the key's passphrase, unless the user has typed one meanwhile.
    xPassphraseStore.LoadP([xThis = QPointer<TfmMain>(this), xStore = &xPassphraseStore] {
        TfmMain* x = xThis.data();
        if (x == nullptr || x->pnlOptions == nullptr)
            return;
        if (x->pnlOptions->edMqttKeyPassphrase->text().isEmpty() && !xStore->sPassphraseF().isEmpty())
            x->pnlOptions->edMqttKeyPassphrase->setText(xStore->sPassphraseF());
    });
}

void TfmMain::FormDestroy()
{
    if (fMainDestroyed_)
        return;
    fMainDestroyed_ = true;
    TfmVxMainTnaFly::FormDestroy();
    xHotkey_.reset();
    if (TMqttPassword* x = xPassword.data())
        x->SaveP(pnlOptions->edMqttPassword->text(), true);
    // Before the store answered it may hold another passphrase than the empty field.
    if (TTlsKeyPassphrase* x = xKeyPassphrase.data(); x != nullptr && x->fLoadedF())
        x->SaveP(pnlOptions->edMqttKeyPassphrase->text(), true);
    OptionsSaveP();
    // The records still queued are reported while the window and its log exist.
    xReporter_->FlushP();
    xReporter_->SetAuditOffP();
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
    OptionsSaveP();
    if (TMqttPassword* x = xPassword.data())
        x->SaveP(pnlOptions->edMqttPassword->text());
    if (TTlsKeyPassphrase* x = xKeyPassphrase.data(); x != nullptr && x->fLoadedF())
        x->SaveP(pnlOptions->edMqttKeyPassphrase->text());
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

std::function<TMqttLinkSettings()> TfmMain::xLinkSettingsSourceF()
{
    return xIniLinkSettingsSourceF(QString::fromUtf16(StationKeys::sSectionMain),
                                   [xThis = QPointer<TfmMain>(this)]() -> QString {
                                       const TfmMain* x = xThis.data();
                                       if (x == nullptr || x->pnlOptions == nullptr)
                                           return QString();
                                       return x->pnlOptions->edMqttKeyPassphrase->text();
                                   });
}

std::function<TMqttCredentials()> TfmMain::xCredentialsSourceF()
{
    return [xThis = QPointer<TfmMain>(this)]() -> TMqttCredentials {
        const TfmMain* x = xThis.data();
        if (x == nullptr || x->pnlOptions == nullptr)
            return TMqttCredentials{};
        return TMqttCredentials{x->Options_.sUser, x->pnlOptions->edMqttPassword->text()};
    };
}

void TfmMain::MqttLinkChange()
{
    // The page tells before the options value has heard of the field.
    OptionsTakeP();
    // Written through at once: the link's source reads the INI file at every attempt, and the
    // program may end without an orderly close.
    if (xIni != nullptr) {
        try {
            StationLinkWriteP(*xIni, Options_.Link);
        } catch (const Exception& e) {
            VxLogErrorP(u"Einstellungen der Broker-Verbindung nicht gespeichert: "_s + e.Message());
        }
    }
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
    xFr->xMqtt->SetHost(Options_.sServer);
    // Anything that is no port number, also a number out of range while the user is still
    // typing, connects to the default port.
    xFr->xMqtt->SetPort(Options_.iPort > 0 ? Options_.iPort : iMqttDefaultPortF(Options_.Link.fTls));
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
    if (const QString sMac = Options_.sMac; !fMacUsableF(sMac)) {
        const QString sWhy =
            u"MAC Messmittel verworfen, / + # und Steuerzeichen sind nicht erlaubt: "_s + sMeasVisibleF(sMac);
        VxLogErrorP(sWhy);
        MeasStatusP(sWhy);
        pnlOptions->edToken2nd->setText(QString()); // its change event applies the empty MAC
        return false;
    }
    xFr->SetBaseTopic(Options_.sBaseTopic + u'/' + Options_.sMac);
    return true;
}

void TfmMain::edToken2ndChange()
{
    // The station first: the frame's items follow the MAC the station knows.
    StationOptionsApplyP();
    fMacApplyF();
}

void TfmMain::KeystrokeMsApplyP()
{
    // A negative time would make every typing fail; the options hold none.
    iKeystrokeMs = Options_.iKeystrokeMs;
}

QString TfmMain::sMeasMacF() const
{
    return Options_.sMac;
}

TStationOptions TfmMain::StationOptionsF() const
{
    TStationOptions x;
    x.fToKeys = Options_.fResToKey;
    x.Rules = TReadingRules{Options_.fMeasConvert, Options_.fMeasText, Options_.eKeyAfter, QLocale()};
    x.Pace = TReadingPace{Options_.iKeyDelayMs, Options_.iKeyAfterPauseMs};
    x.iAnswerMs = Options_.iAnswerS * 1000;
    x.sTopic1st = Options_.sBaseTopic;
    x.sMac = Options_.sMac;
    return x;
}

void TfmMain::StationOptionsApplyP()
{
    if (TfrVxMqttGui* xFr = frMqtt.data(); xFr != nullptr && xFr->xStationF() != nullptr)
        xFr->xStationF()->SetOptionsP(StationOptionsF());
}

void TfmMain::MeasTargetP(TReadingOutcome& x) const
{
    if (OnMeasTarget)
        x.sTarget = OnMeasTarget();
    else if (xDesktopWay_ != nullptr)
        x.iTargetWindow = xDesktopWay_->iTargetWindowF();
}

void TfmMain::MeasOutcomeP(const TReadingOutcome& x)
{
    xReporter_->PostP(x);
}

void TfmMain::ReporterWireP()
{
    TOutcomeReporter& r = *xReporter_;
    r.OnLog = [](const QString& sLine, bool fError) {
        if (fError)
            VxLogErrorP(sLine);
        else
            VxLogP(sLine);
    };
    r.OnStatus = [this](const QString& sText) { MeasStatusP(sText); };
    r.OnErrorState = [this] { TNAStateP(TTNAState::tsError); };
    r.OnFlyOut = [this](const QString& sText) { FlyOutP(sText); };
    r.OnTargetName = [this](std::uint64_t iWindow) {
        return xDesktopWay_ != nullptr ? xDesktopWay_->sTargetWindowNameF(iWindow) : QString();
    };
}

void TfmMain::FlyOutP(const QString& sText)
{
    if (fmFly != nullptr)
        fmFly->AddShowP(sText);
}

void TfmMain::cbxAuditClick()
{
    if (Options_.fAudit)
        xReporter_->SetAuditDirP(sDataDir);
    else
        xReporter_->SetAuditOffP();
}

void TfmMain::OptionsLoadP()
{
    if (xIni == nullptr)
        return;
    QStringList Complaints;
    const TStationSettings xLoaded = xStationSettingsReadF(*xIni, Complaints);
    Options_ = xLoaded;
    // The fields' change events run as at a user's change: the connection follows the options,
    // and a MAC that cannot stand in a topic is dropped on the way.
    pnlOptions->ShowP(xLoaded);
    OptionsTakeP();
    for (const QString& s : Complaints)
        VxLogErrorP(s);
}

void TfmMain::OptionsTakeP()
{
    pnlOptions->TakeP(Options_);
    StationOptionsApplyP();
}

void TfmMain::OptionsSaveP()
{
    if (xIni == nullptr)
        return;
    try {
        StationSettingsWriteP(*xIni, Options_);
    } catch (const Exception& e) {
        VxLogErrorP(u"Einstellungen nicht gespeichert: "_s + e.Message());
    }
}

bool TfmMain::fOwnWindowActiveF() const
{
    // The desktop may tell more: any window of the program in front, a dialog as well.
    return QApplication::activeWindow() == this || (xDesktopWay_ != nullptr && xDesktopWay_->fOwnWindowInFrontF());
}

void TfmMain::MeasBlinkP()
{
    // The tray icon's new picture is work for the tray's host too: after the keys' turn.
    xReporter_->PostP([this] { BlinkP(); });
}

TAuditFile* TfmMain::xAuditF() const
{
    return xReporter_->xAuditF();
}

int TfmMain::iReportsQueuedF() const
{
    return xReporter_->iQueuedF();
}

void TfmMain::MeasStatusP(const QString& sText)
{
    sStatus_ = sText;
    fStatusStale_ = true;
    if (edStat->isVisible())
        StatusShowP();
}

void TfmMain::StatusShowP()
{
    if (!std::exchange(fStatusStale_, false))
        return;
    edStat->setText(sStatus_);
    // A line longer than the window shows its beginning (the subject), not its end.
    edStat->setCursorPosition(0);
}

void TfmMain::showEvent(QShowEvent* xEvent)
{
    TfmVxMainTnaFly::showEvent(xEvent);
    StatusShowP();
}
