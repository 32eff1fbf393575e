#pragma once
// The main window of Tessaro: the tray window with the options page (broker, instrument MAC,
// what happens with a reading, the measurement hotkey, the broker login), the "MQTT" page with
// the measurement frame, the settings store of the options, the wiring between options and
// connection (every change of server, port, MAC or login reconnects), the learning of the
// instrument MAC from the first matching topic, and the keyboard hook whose messages become
// measurement requests when they match the hotkey.

#include "Vx/GUI/VxMainTnaFly.h"
#include "Vx/mqtt/VxMqttGui.h"
#include "app/tessaroHookm.h"

#include <QPointer>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class TMqttPassword;
class TRegConfig;
class TfrVxKeyboardHotkey;

class TfmMain : public TfmVxMainTnaFly, public TVxMeasHost
{
    Q_OBJECT

public:
    explicit TfmMain(TCreateKey Key, QWidget* xParent = nullptr);
    ~TfmMain() override;

    // Learns the instrument MAC from a topic received while none is entered: the second
    // segment of a topic whose first segment is edBaseTopic1st's text (without regard to
    // case), then a reconnect with the complete base topic.
    void BaseTopicUndefinedP(const QString& sTopic) override;

    // The hotkey road: a "UM_TESSARO" message of the hook library, addressed to the
    // application window. A press that matches the hotkey (while "Messwert über
    // Tastaturkürzel anfordern" is ticked) requests a measurement; presses and releases are
    // marked handled. A virtual-key code beyond 16 bits raises ERangeError.
    void AppMessageP(const TWindowMessageEvent& Msg, bool& Handled);

    // Server, port (1883 unless the text is a port number), base topic, then disconnect and
    // connect.
    void MqttConfigApplyP();
    // iKeystrokeMs from edKeystrokeMs (0 unless the text is an integer).
    void KeystrokeMsApplyP();

    // The measurement frame on the "MQTT" page.
    QPointer<TfrVxMqttGui> frMqtt;
    // The keyboard hook; nullptr when none could be installed.
    HHOOK xHookKey = nullptr;
    // The settings store of the options (section "Main").
    std::unique_ptr<TRegConfig> xConf;
    // The broker password in the system's secret store.
    TMqttPassword* xPassword = nullptr;

    // Components added to the tray window's design, in the order of the design.
    QAction* mniLogClear = nullptr;
    QAction* mniLogCopy = nullptr;
    QAction* InDateispeichern1 = nullptr;
    QLabel* lbCounter = nullptr;
    QWidget* tshMqtt = nullptr;
    QLineEdit* edToken2nd = nullptr;
    QLabel* lbToken2nd = nullptr;
    QCheckBox* cbxResToKey = nullptr;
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
    QLabel* Label1 = nullptr;
    QLineEdit* edKeystrokeMs = nullptr;
    QLabel* lbKeystrokeMs = nullptr;
    QLabel* lbMqttUser = nullptr;
    QLineEdit* edMqttUser = nullptr;
    QLabel* lbMqttPassword = nullptr;
    QLineEdit* edMqttPassword = nullptr;

    // The measurement frame's view of the window.
    QString sMeasMacF() const override;
    bool fMeasToKeysF() const override;
    bool fMeasConvertF() const override;
    bool fMeasAddCrF() const override;
    bool fOwnWindowActiveF() const override;
    void MeasBlinkP() override;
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

    void edMqttConfigChange();
    void edKeystrokeMsChange();

private:
    void HookInstallP();
    void HookRemoveP();

    bool fMainDestroyed_ = false;
};

// The main window; set before its construction completes, cleared when it ends.
extern TfmMain* fmMain;
