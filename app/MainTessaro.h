#pragma once
// The main window of Tessaro: the tray window with the options page (a group per subject: the
// broker, its login and the link's TLS and protocol level; the instrument MAC, the measurement
// hotkey and the answer watchdog; what a reading types and at what pace; the audit file), the
// "MQTT" page with the measurement frame, the settings store of the options, the wiring between
// options and connection (every change of server, port, login or link reconnects, the link's
// settings written to the INI file first; a changed MAC moves the subscriptions on the running
// connection), the learning of the instrument MAC from the first matching topic, where the
// records of readings and requests go (log, status line, audit file, fly-out, error icon), and
// the hotkey: the source the desktop way hands out (the keyboard hook where the program hears the
// keys of every window, the desktop's GlobalShortcuts portal in a Wayland session) is bound to the
// hotkey field's hotkey, its presses become measurement requests, and a trigger the desktop
// granted is shown beside the hotkey field. Requests from outside (`tessaro --request-reading`)
// and a second start reach the window through the session bus.

#include "Vx/GUI/VxMainTnaFly.h"
#include "Vx/mqtt/VxMqttGui.h"

#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class TAuditFile;
class TMqttPassword;
class TTlsKeyPassphrase;
class QToolButton;
class TRegConfig;
class TSessionService;
class TfrVxKeyboardHotkey;
class TDesktopWay;
class THotkeySource;

class TfmMain : public TfmVxMainTnaFly, public TVxMeasHost
{
    Q_OBJECT

public:
    explicit TfmMain(TCreateKey Key, QWidget* xParent = nullptr);
    ~TfmMain() override;

    // Learns the instrument MAC from a topic received while none is entered: the second
    // segment of a topic whose first segment is edBaseTopic1st's text (without regard to
    // case); the subscriptions then follow the complete base topic without a reconnect.
    void BaseTopicUndefinedP(const QString& sTopic) override;

    // A reading requested from outside the window (`tessaro --request-reading`): as the
    // hotkey requests it, through the measurement frame's MeasRequestP. Raises ERequestRefused
    // with the German reason while "Messwert über Tastaturkürzel anfordern" is off, the MQTT
    // client is not connected or the instrument's MAC is not known.
    void RequestReadingP();

    // Serves the session bus's methods through xService (request, show the window) until this
    // window ends; logs why there is no guard against a second start when it found no bus.
    void ServeSessionP(TSessionService& xService);

    // The desktop way the program typed through: its later states reach the protocol log and
    // the status line, the approval it may keep across starts lives in the settings (section
    // "Desktop", key "RestoreToken"), a way that asks the user for approval gets the tray menu
    // entry "Tastatureingabe erneut anfragen" (acDesktopRetry), its only road to ask again, and
    // the hotkey comes from the way's hotkey source: a press requests a measurement while
    // "Messwert über Tastaturkürzel anfordern" is ticked and the hotkey field has not the focus
    // (while the user defines the hotkey it never fires).
    void ServeDesktopWayP(TDesktopWay& xWay);
    // Leaves the way (and drops its hotkey source) before it goes.
    void LeaveDesktopWayP();
    // The status line at start: which way readings are typed (sLine), and after it what the user
    // must do for a hotkey where the desktop binds none.
    void DesktopStatusP(const QString& sLine);
    QAction* acDesktopRetry = nullptr;

    // Server, port (iMqttDefaultPortF of the TLS box unless the text is a port number), base
    // topic, then disconnect and connect.
    void MqttConfigApplyP();
    // The program's source of link settings for the MQTT panel: the INI section "Main", which the
    // options page writes through at every change, and the key's passphrase from the page's field
    // (none without a main window).
    static std::function<TMqttLinkSettings()> xLinkSettingsSourceF();
    // The base topic from the MAC, on the running connection; false (and the MAC dropped with
    // a log and status line) for a MAC that cannot stand in a topic.
    bool fMacApplyF();
    // iKeystrokeMs from edKeystrokeMs (0 unless the text is an integer).
    void KeystrokeMsApplyP();

    // The measurement frame on the "MQTT" page.
    QPointer<TfrVxMqttGui> frMqtt;
    // The settings store of the options (section "Main").
    std::unique_ptr<TRegConfig> xConf;
    // The broker password in the system's secret store.
    TMqttPassword* xPassword = nullptr;
    // The passphrase of the TLS client key in the system's secret store.
    TTlsKeyPassphrase* xKeyPassphrase = nullptr;

    // Components added to the tray window's design, in the order of the design.
    QAction* mniLogClear = nullptr;
    QAction* mniLogCopy = nullptr;
    QAction* InDateispeichern1 = nullptr;
    QLabel* lbCounter = nullptr;
    QWidget* tshMqtt = nullptr;
    QLineEdit* edToken2nd = nullptr;
    QLabel* lbToken2nd = nullptr;
    QCheckBox* cbxResToKey = nullptr;
    // Hidden: the settings key of earlier versions, kept as cbKeyAfter says (see there).
    QCheckBox* cbxResAddCr = nullptr;
    QCheckBox* cbxHotkeyMeas = nullptr;
    QLineEdit* edBaseTopic1st = nullptr;
    QLabel* lbMqttServer = nullptr;
    QLineEdit* edMqttServer = nullptr;
    QLabel* lbMqttPort = nullptr;
    QLineEdit* edMqttPort = nullptr;
    QLabel* lbMqttPortHint = nullptr;
    QCheckBox* cbxMeasConvert = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lbExcelHint = nullptr;
    TfrVxKeyboardHotkey* frVxKeyboardHotkeyMeas = nullptr;
    // Beside the hotkey field: the trigger the desktop granted, where the desktop decides it.
    QLabel* lbHotkeyGranted = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edKeystrokeMs = nullptr;
    QLabel* lbKeystrokeMs = nullptr;
    QLabel* lbMqttUser = nullptr;
    QLineEdit* edMqttUser = nullptr;
    QLabel* lbMqttPassword = nullptr;
    QLineEdit* edMqttPassword = nullptr;
    // The broker link: TLS with its certificate files and the key's passphrase (enabled only
    // while TLS is ticked), and the protocol level. In the INI file under the keys cbxMqttTls,
    // edMqttCaFile, edMqttCertFile, edMqttKeyFile and cbxMqttV311 (the combo box: 1 for
    // MQTT 3.1.1); the passphrase only in the secret store.
    QCheckBox* cbxMqttTls = nullptr;
    QLabel* lbMqttCaFile = nullptr;
    QLineEdit* edMqttCaFile = nullptr; // empty: the system's certificate store
    QToolButton* btnMqttCaFile = nullptr;
    QLabel* lbMqttCertFile = nullptr;
    QLineEdit* edMqttCertFile = nullptr;
    QToolButton* btnMqttCertFile = nullptr;
    QLabel* lbMqttKeyFile = nullptr;
    QLineEdit* edMqttKeyFile = nullptr;
    QToolButton* btnMqttKeyFile = nullptr;
    QLabel* lbMqttKeyPassphrase = nullptr;
    QLineEdit* edMqttKeyPassphrase = nullptr;
    QLabel* lbMqttLevel = nullptr;
    QComboBox* cbMqttLevel = nullptr; // "MQTT 3.1", "MQTT 3.1.1"
    // Picks a file for a file field of the broker link; the dialog by default. Tests hand in
    // their own (caption, filter, current file name; empty: cancelled).
    std::function<QString(const QString& sCaption, const QString& sFilter, const QString& sCurrent)> OnPickFile;

    // The options page's layout: a scrolled panel with a group per subject, each a form of
    // label and control rows. A new option is a row in its group's form.
    QWidget* pnlOptions = nullptr;
    QGroupBox* gbxBroker = nullptr; // server, port, login
    QFormLayout* frmBroker = nullptr;
    QGroupBox* gbxInstrument = nullptr; // MAC, hotkey, answer watchdog
    QFormLayout* frmInstrument = nullptr;
    QGroupBox* gbxReading = nullptr; // what a reading types and how fast
    QFormLayout* frmReading = nullptr;
    QGroupBox* gbxAudit = nullptr; // the audit file
    QFormLayout* frmAudit = nullptr;
    QLabel* lbHotkeyMeas = nullptr;
    // "Auch Text als Messwert tippen": not only numbers.
    QCheckBox* cbxMeasText = nullptr;
    // The key after the value: Eingabetaste, Tabulator, keine. In the settings as "cbKeyAfter"
    // (Enter, Tab, None); a settings file without it (earlier versions) takes cbxResAddCr's
    // meaning: ticked Enter, else none. cbxResAddCr is written as well (ticked for Enter).
    QLabel* lbKeyAfter = nullptr;
    QComboBox* cbKeyAfter = nullptr;
    // The typing pace: presets that fill the two edits; "Eigene Werte" for other values.
    QLabel* lbPace = nullptr;
    QComboBox* cbPace = nullptr;
    QLabel* lbKeyDelayMs = nullptr;
    QLineEdit* edKeyDelayMs = nullptr;
    QLabel* lbKeyAfterPauseMs = nullptr;
    QLineEdit* edKeyAfterPauseMs = nullptr;
    // The answer watchdog in seconds; 0: off.
    QLabel* lbAnswerS = nullptr;
    QLineEdit* edAnswerS = nullptr;
    // The audit file and the folder it lives in.
    QCheckBox* cbxAudit = nullptr;
    QLabel* lbAuditDirT = nullptr;
    QLabel* lbAuditDir = nullptr;

    TKeyAfter eKeyAfterF() const;
    void SetKeyAfterP(TKeyAfter eKey);
    // Where the focused window's title and class come from; none: the desktop way's answer.
    std::function<QString()> OnMeasTarget;
    // The fly-out (messages the user must see with the window in the tray).
    TfmVxFlyStack* xFlyOutF() const { return fmFly.data(); }
    // The audit file; nullptr while it is switched off.
    TAuditFile* xAuditF() const { return xAudit_.get(); }

    // The measurement frame's view of the window.
    QString sMeasMacF() const override;
    bool fMeasToKeysF() const override;
    TReadingRules MeasRulesF() const override;
    TReadingPace MeasPaceF() const override;
    int iMeasAnswerMsF() const override;
    QString sMeasTargetF() const override;
    // The record of a reading or request: the log and the status line, the audit file, and for
    // a refused reading or an unanswered request the error icon and a fly-out.
    void MeasOutcomeP(const TReadingOutcome& x) override;
    bool fOwnWindowActiveF() const override;
    void MeasBlinkP() override;
    // The status line's text; set on the line when it is shown (see sStatus_).
    void MeasStatusP(const QString& sText) override;

    // Default broker login.
    static constexpr char16_t sDefaultUser[] = u"admin";

protected:
    void InitP() override;
    void LogP(const QString& sIn) override;
    void AppMinimizeP(QObject* Sender) override;
    void FormCreate() override;
    void FormDestroy() override;
    void tmInitTimer() override;
    void showEvent(QShowEvent* xEvent) override;

    void edMqttConfigChange();
    // A field of the broker link changed: written to the INI file, then reconnect.
    void MqttLinkChange();
    // TLS switched on or off by the user: the port follows when it was the other default.
    void cbxMqttTlsClick();
    void edToken2ndChange();
    void cbKeyAfterChange();
    void cbxResAddCrClick();
    void cbPaceChange();
    void edPaceChange();
    void cbxAuditClick();
    void edKeystrokeMsChange();
    void edHotkeyMeasChange();

private:
    // The hotkey source of xWay, wired to the window and bound to the hotkey field's hotkey.
    void HotkeyServeP(TDesktopWay& xWay);
    // The hotkey field's hotkey bound at the hotkey source, unless the user is still pressing it.
    void ShortcutsBindP();
    // The hotkey was pressed (hook or portal): a request while the option is ticked.
    void HotkeyRequestP();

    QPointer<TSessionService> xSession_;
    std::unique_ptr<THotkeySource> xHotkey_;

    // The link settings as the page shows them (without the passphrase), and the page's TLS-only
    // fields enabled as TLS is ticked, the port hint after the default port.
    TMqttLinkSettings MqttLinkOfPageF() const;
    void MqttLinkShowP();
    void MqttPickFileP(QLineEdit* ed, const QString& sCaption, const QString& sFilter);
    bool fLinkLoading_ = false; // the fields are being loaded: no write, no port change

    // The options the settings store cannot keep itself (the key after the value, the broker
    // link, which is read as the link reads it).
    void OptionsLoadP();
    void OptionsSaveP();
    // The record's line in the audit file, while it is switched on.
    void AuditP(const TReadingOutcome& x);
    // Shows sText in the fly-out, the tray's way to reach a user whose window is hidden.
    void FlyOutP(const QString& sText);

    std::unique_ptr<TAuditFile> xAudit_;
    bool fPaceSetting_ = false;
    bool fAuditFailed_ = false; // the last line failed (reported once until one works)
    bool fMainDestroyed_ = false;
    TDesktopWay* xDesktopWay_ = nullptr;
    QString sDesktopStatus_;
    QString sShortcutHint_;
    // The newest status text, on the line once the window is shown: in the tray, as at a
    // station, the line's text layout for every reading would cost a third of its way to the keys.
    QString sStatus_;
    bool fStatusStale_ = false;
    void StatusShowP();
};

// The main window; set before its construction completes, cleared when it ends.
extern TfmMain* fmMain;
