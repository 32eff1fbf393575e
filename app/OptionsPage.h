#pragma once
// The options page of the main window: a group per subject in two columns, each a form of label
// and control rows (the broker, its login and the link's TLS and protocol level; the instrument
// MAC, the measurement hotkey and the answer watchdog; what a reading types and at what pace;
// the audit file). A new option is a row in its group's form and a field of TStationSettings.
//
// The page shows a settings value (ShowP) and gives back what its fields say (TakeP); it keeps
// its own fields in step (the key after the value and the hidden check box of earlier versions,
// the pace presets and their two fields, the TLS-only fields and the port's default). What the
// options do is the main window's: it connects to the fields' change signals, which run as a
// user's change would also while ShowP fills them. The controls carry the object names the
// INI file of earlier versions was keyed by, and that the tests find them by.

#include "app/StationSettings.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TfrVxKeyboardHotkey;

class TOptionsPage : public QWidget
{
    Q_OBJECT

public:
    // Builds the page as a child of xParent, whose window's font its controls take (under the
    // application's style sheet a page's children do not inherit it). cbxMinimize, the window's
    // own check box, moves to the top of the page.
    TOptionsPage(QCheckBox* cbxMinimize, QWidget* xParent);

    // The fields show x; their change signals run. The broker link is shown without the port
    // following TLS and without LinkChanged.
    void ShowP(const TStationSettings& x);
    // Writes what the fields say into x, leaving the rest of x (the desktop's approval) as it
    // is. Fields are taken as the program takes them while the user types: a port that is no
    // port number is the default port, a number beyond its range the nearest end.
    void TakeP(TStationSettings& x) const;
    // The broker link as the fields show it (without the passphrase).
    TMqttLinkSettings LinkF() const;
    TKeyAfter eKeyAfterF() const;
    void SetKeyAfterP(TKeyAfter eKey);
    // The tab order of the page, column by column as it reads: from cbxMinimize to cbxAudit.
    // Called once the page stands in its window.
    void TabOrderP();

    // Picks a file for a file field of the broker link; the dialog by default. Tests hand in
    // their own (caption, filter, current file name; empty: cancelled).
    std::function<QString(const QString& sCaption, const QString& sFilter, const QString& sCurrent)> OnPickFile;

    QCheckBox* cbxMinimize = nullptr;
    // The broker: server, port, login, then TLS and its files, then the protocol level. The
    // passphrase of the client key is kept in the secret store, never in the INI file.
    QGroupBox* gbxBroker = nullptr;
    QFormLayout* frmBroker = nullptr;
    QLabel* lbMqttServer = nullptr;
    QLineEdit* edMqttServer = nullptr;
    QLabel* lbMqttPort = nullptr;
    QLineEdit* edMqttPort = nullptr;
    QLabel* lbMqttPortHint = nullptr;
    QLabel* lbMqttUser = nullptr;
    QLineEdit* edMqttUser = nullptr;
    QLabel* lbMqttPassword = nullptr;
    QLineEdit* edMqttPassword = nullptr;
    // TLS, its certificate files and the key's passphrase (enabled only while TLS is ticked).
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

    // The instrument and its requests.
    QGroupBox* gbxInstrument = nullptr;
    QFormLayout* frmInstrument = nullptr;
    QLabel* lbToken2nd = nullptr;
    QLineEdit* edToken2nd = nullptr;
    QLineEdit* edBaseTopic1st = nullptr; // hidden
    QCheckBox* cbxHotkeyMeas = nullptr;
    QLabel* lbHotkeyMeas = nullptr;
    TfrVxKeyboardHotkey* frVxKeyboardHotkeyMeas = nullptr;
    // Beside the hotkey field: the trigger the desktop granted (Wayland session only).
    QLabel* lbHotkeyGranted = nullptr;
    QLabel* lbExcelHint = nullptr;
    QLabel* Label1 = nullptr;
    // The answer watchdog in seconds; 0: off.
    QLabel* lbAnswerS = nullptr;
    QLineEdit* edAnswerS = nullptr;

    // What a reading types and how fast.
    QGroupBox* gbxReading = nullptr;
    QFormLayout* frmReading = nullptr;
    QCheckBox* cbxResToKey = nullptr;
    QCheckBox* cbxMeasConvert = nullptr;
    // "Auch Text als Messwert tippen": not only numbers.
    QCheckBox* cbxMeasText = nullptr;
    // The key after the value: Eingabetaste, Tabulator, keine.
    QLabel* lbKeyAfter = nullptr;
    QComboBox* cbKeyAfter = nullptr;
    // Hidden: "Nach Messwert Eingabetaste senden" of earlier versions, ticked while the key after
    // the value is Enter; ticking it chooses Enter.
    QCheckBox* cbxResAddCr = nullptr;
    // The typing pace: presets that fill the two edits; "Eigene Werte" for other values.
    QLabel* lbPace = nullptr;
    QComboBox* cbPace = nullptr;
    QLabel* lbKeyDelayMs = nullptr;
    QLineEdit* edKeyDelayMs = nullptr;
    QLabel* lbKeyAfterPauseMs = nullptr;
    QLineEdit* edKeyAfterPauseMs = nullptr;

    // The audit file and the folder it lives in.
    QGroupBox* gbxAudit = nullptr;
    QFormLayout* frmAudit = nullptr;
    QCheckBox* cbxAudit = nullptr;
    QLabel* lbAuditDirT = nullptr;
    QLabel* lbAuditDir = nullptr;

    // Hidden: how long a key is held.
    QLineEdit* edKeystrokeMs = nullptr;
    QLabel* lbKeystrokeMs = nullptr;

Q_SIGNALS:
    // A field of the broker link changed by the user (not while ShowP fills it).
    void LinkChanged();

private:
    void MqttLinkShowP();
    // TLS switched on or off by the user: the port follows when it was the other default.
    void cbxMqttTlsClick();
    void MqttLinkChange();
    void MqttPickFileP(QLineEdit* ed, const QString& sCaption, const QString& sFilter);
    void cbKeyAfterChange();
    void cbxResAddCrClick();
    void cbPaceChange();
    void edPaceChange();

    bool fLinkLoading_ = false; // the link's fields are being shown: no port change, no LinkChanged
    bool fPaceSetting_ = false;
};
