#pragma once
// The main window of Tessaro: the tray window with the options page (app/OptionsPage), the
// "MQTT" page with the measurement frame, the options as a value (app/StationSettings) loaded
// from the INI file at start and written on minimise and at the end, the wiring between
// options and connection (every change of server, port, login or link reconnects, the link's
// settings written to the INI file first; a changed MAC moves the subscriptions on the running
// connection), the options of the measurement frame's station (TStation) as one value, the MAC
// the station learns from the first matching topic kept in the MAC field, the station's records
// of readings and requests handed to the reporter (app/OutcomeReporter: log, status line, audit
// file, fly-out, error icon, after the keys), and
// the hotkey: the source the desktop way hands out (the keyboard hook where the program hears the
// keys of every window, the desktop's GlobalShortcuts portal in a Wayland session) is bound to the
// hotkey field's hotkey, its presses become measurement requests, and a trigger the desktop
// granted is shown beside the hotkey field. Requests from outside (`tessaro --request-reading`)
// and a second start reach the window through the session bus.

#include "Vx/GUI/VxMainTnaFly.h"
#include "Vx/mqtt/VxMqttGui.h"
#include "app/StationSettings.h"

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
class TOutcomeReporter;
class TMqttPassword;
class TTlsKeyPassphrase;
class QToolButton;
class TInstanceService;
class TfrVxKeyboardHotkey;
class TOptionsPage;
class TDesktopWay;
class THotkeySource;

class TfmMain : public TfmVxMainTnaFly
{
    Q_OBJECT

public:
    explicit TfmMain(TCreateKey Key, QWidget* xParent = nullptr);
    ~TfmMain() override;

    // A reading requested from outside the window (`tessaro --request-reading`): as the
    // hotkey requests it, through the measurement frame's MeasRequestP. Raises ERequestRefused
    // with the German reason while "Messwert über Tastaturkürzel anfordern" is off, the MQTT
    // client is not connected or the instrument's MAC is not known.
    void RequestReadingP();

    // Answers the requests of xService (a reading, the window shown) until this window ends, its
    // refused callers go to the log; logs why there is no guard against a second start when
    // the claim found none.
    void ServeSessionP(TInstanceService& xService);

    // The desktop way the program types through: the station types readings with its typing
    // backend until LeaveDesktopWayP; its later states reach the protocol log and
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

    // Server, port (the link's default port unless the options hold one), base topic, then
    // disconnect and connect.
    void MqttConfigApplyP();
    // The sources the program entry hands the MQTT panel (TfrVxMqttGuiBase) once this window
    // exists, asked before every connection attempt: the link settings from the INI section
    // "Main", which the options page writes through at every change, with the key's passphrase
    // from the page's field; the login of the options with the password of its field (which the
    // secret store fills). Both give nothing more of a window that has gone.
    std::function<TMqttLinkSettings()> xLinkSettingsSourceF();
    std::function<TMqttCredentials()> xCredentialsSourceF();
    // The base topic from the MAC, on the running connection; false (and the MAC dropped with
    // a log and status line) for a MAC that cannot stand in a topic.
    bool fMacApplyF();
    // iKeystrokeMs from the options.
    void KeystrokeMsApplyP();

    // The measurement frame on the "MQTT" page.
    QPointer<TfrVxMqttGui> frMqtt;
    // The system's secret store of the data folder, handed in by the program entry once the window
    // exists and living longer than the window: the broker password and the passphrase of the TLS
    // client key, loaded into the page's fields when the store answers and written back from them
    // on minimise and at the end.
    void ServeSecretsP(TMqttPassword& xPasswordStore, TTlsKeyPassphrase& xPassphraseStore);
    QPointer<TMqttPassword> xPassword;
    QPointer<TTlsKeyPassphrase> xKeyPassphrase;

    // Components added to the tray window's design, in the order of the design.
    QAction* mniLogClear = nullptr;
    QAction* mniLogCopy = nullptr;
    QAction* InDateispeichern1 = nullptr;
    QLabel* lbCounter = nullptr;
    QWidget* tshMqtt = nullptr;
    QLabel* Image1 = nullptr;
    // The hotkey field and, beside it, the trigger the desktop granted where the desktop decides
    // it: the options page's.
    TfrVxKeyboardHotkey* frVxKeyboardHotkeyMeas = nullptr;
    QLabel* lbHotkeyGranted = nullptr;
    // The options page on tshOptions, and the options as it shows them: the measurement frame,
    // the connection and the hotkey read the value, the INI file keeps it.
    TOptionsPage* pnlOptions = nullptr;
    const TStationSettings& OptionsF() const { return Options_; }
    // Where the focused window's title and class come from; none: the desktop way's answer.
    std::function<QString()> OnMeasTarget;
    // The fly-out (messages the user must see with the window in the tray).
    TfmVxFlyStack* xFlyOutF() const { return fmFly.data(); }
    // The audit file; nullptr while it is switched off.
    TAuditFile* xAuditF() const;
    // Records and work of MeasOutcomeP and MeasBlinkP that wait for the event loop's turn.
    int iReportsQueuedF() const;

    // The station's options as the page shows them: typing on or off, what a reading may be and
    // how it is typed, the pace, the answer watchdog, the base topic's first segment and the MAC.
    TStationOptions StationOptionsF() const;
    // Hands StationOptionsF to the measurement frame's station; at every change of the options.
    void StationOptionsApplyP();
    // The instrument MAC as entered (the second segment of the base topic).
    QString sMeasMacF() const;
    // Right after a reading's keys: the window that has the keyboard focus into x, as the
    // desktop's handle (x.iTargetWindow, named when the record is reported) or its name
    // (x.sTarget) where a test tells it.
    void MeasTargetP(TReadingOutcome& x) const;
    // The record of a reading or request (the station's outcomes come through here): the log and
    // the status line, the audit file, and for a refused reading or an unanswered request the
    // error icon and a fly-out.
    void MeasOutcomeP(const TReadingOutcome& x);
    // The program's own window is the active one (the station types nothing into it).
    bool fOwnWindowActiveF() const;
    void MeasBlinkP();
    // The status line's text; set on the line when it is shown (see sStatus_).
    void MeasStatusP(const QString& sText);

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
    void edToken2ndChange();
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

    QPointer<TInstanceService> xSession_;
    std::unique_ptr<THotkeySource> xHotkey_;

    // The options from the INI file to the page (its complaints to the log), the page's fields to
    // the value, and the value to the INI file.
    void OptionsLoadP();
    void OptionsTakeP();
    void OptionsSaveP();
    TStationSettings Options_;
    // Where MeasOutcomeP's records go once the event loop had a turn: log, status line, icon,
    // fly-out and audit file.
    std::unique_ptr<TOutcomeReporter> xReporter_;
    void ReporterWireP();
    // Shows sText in the fly-out, the tray's way to reach a user whose window is hidden.
    void FlyOutP(const QString& sText);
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
