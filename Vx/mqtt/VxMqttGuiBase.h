#pragma once
// The reusable MQTT panel: a managed frame that owns one MQTT client, shows a list of
// subscription items and a list of publish items side by side, a protocol log below them
// with an optional debug level, and connect and disconnect actions.
//
// Topics are relative: every item holds a topic suffix; the frame puts its base topic in
// front on the way out (SubscribeP, UnsubscribeP, PublishP) and strips it from received
// topics on the way in (OnMsg).
//
// What the program hands in, before it creates the frame with TFrameVx::xCreateF:
//   - SetClientFactoryP: how the frame's client is built (its transport and timers). The
//     program passes the Qt transport and Qt one-shot timers; tests may pass fakes. Without a
//     factory InitP raises EOwnUnexpected: the frame never builds a transport of its own.
//   - SetLinkSettingsSourceP: TLS, its certificate files and key passphrase, and the protocol
//     level (the program's settings and secret store). Asked before every connection attempt,
//     reconnects included, so a changed setting or a passphrase that arrived late counts from
//     the next attempt on. Without a source the link is plain MQTT 3.1.
//   - SetCredentialsSourceP: where the broker login comes from (the program's settings).
//     The frame asks it in InitP, at every connect and again before every connection attempt
//     (reconnects included), so a changed setting, or a source handed in after the frame was
//     created, counts from the next attempt on. Without a source the client connects without a
//     login. The password never reaches the log: the codec writes "***" for it.
//
// What a descendant overrides (call the inherited operation first):
//   - InitClassesP: the item classes (xClassLiSub, xClassLiPub) and fBaseTopicUse.
//   - TopicsInitP: the standard items, created before every ConnectP (xSubAddF, xPubAddF find
//     an existing item first, so repeated connects keep one item per suffix).
//   - fBaseTopicDefinedF / DoBaseTopicUndefinedP: whether the base topic is complete, and
//     what to do with a received topic while it is not (consulted only when fBaseTopicUse).
//   - ReceiveP: acts on a value delivered to a matching subscription item; sMessage may be
//     changed and the item then shows the changed text.
//   - OnMsg, SetBaseTopic, ConnectP, DisconnectP: the received-message path, the base topic
//     and the connect actions themselves.
//   - InitP (from TfrVx): the frame's own initialisation.

#include "Vx/GUI/VxFr.h"
#include "Vx/GUI/VxFrLitem.h"
#include "Vx/mqtt/VxMqttLink.h"
#include "mqtt/uMQTTComps.h"

#include <QString>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QToolButton;
class TfrVxFrList;
class TfrVxMqttLiPub;
class TfrVxMqttLiSub;
class TIniFile;

using TOnMqttConnectedChange = std::function<void(QObject* Sender, bool fConnected)>;

// The program's source of link settings: sSection of the INI file the main window keeps
// (xIniGlobal; none yet: plain MQTT 3.1), the passphrase from sPassphraseF. Complaints about
// the settings go to the log through VxLogErrorP once, not again at every reconnect while they
// stay the same.
std::function<TMqttLinkSettings()> xIniLinkSettingsSourceF(const QString& sSection,
                                                           std::function<QString()> sPassphraseF);

// The broker login of the panel.
struct TMqttCredentials
{
    QString sUsername;
    QString sPassword;
};

class TfrVxMqttGuiBase : public TfrVx
{
    Q_OBJECT

public:
    // Builds the client of a frame, owned by xOwner.
    using TClientFactory = std::function<TMQTTClient*(QObject* xOwner)>;
    using TCredentialsSource = std::function<TMqttCredentials()>;
    using TLinkSettingsSource = std::function<TMqttLinkSettings()>;

    // The protocol log keeps this many lines before the newest; older ones are dropped.
    static constexpr int iLogLinesKept = 10000;

    TfrVxMqttGuiBase(QWidget* AOwner, TCreateKey Key);
    ~TfrVxMqttGuiBase() override;

    // Process-wide seams, set by the program before it creates the frame (see the top).
    static void SetClientFactoryP(const TClientFactory& xFactory);
    static void SetCredentialsSourceP(const TCredentialsSource& xSource);
    static void SetLinkSettingsSourceP(const TLinkSettingsSource& xSource);

    // The client identifier built from the computer name and the identifier the client
    // proposed: "tessaro_" + computer name + "_" + proposal, with the computer name cut so
    // that the whole stays within the 23 characters MQTT 3.1 allows (the proposal carries
    // the local port, which keeps it unique). "?" stands for a missing computer name.
    static QString sClientIdF(const QString& sComputerName, const QString& sProposed);

    // Raised by ConnectedChangeP.
    TOnMqttConnectedChange OnMqttConnectedChange;
    // Every line the client reports for the user (a refused link with its reason, how the
    // broker answered), after it went to the log, with its kind: for a status line.
    TMQTTClientReportEvent OnMqttReport;

    QString BaseTopic() const { return sBaseTopic; }

    // Consult fBaseTopicDefinedF for received messages and connects.
    bool fBaseTopicUse = false;
    // Show the lists' toolbars.
    bool fAllowSubAdd = false;
    bool fAllowPubAdd = false;
    // The client; created by InitP, freed by the destructor.
    TMQTTClient* xMqtt = nullptr;
    TfrVxFrLitemClass xClassLiSub;
    TfrVxFrLitemClass xClassLiPub;
    // The subscription list (a TfrVxMqttListSub, "xListSub") and the publish list
    // (a TfrVxMqttListPub, "xListPub").
    TfrVxFrList* xListSub = nullptr;
    TfrVxFrList* xListPub = nullptr;

    // Virtual operations, in the order descendants know them.
    virtual bool fBaseTopicDefinedF() const;
    virtual void DoBaseTopicUndefinedP(const QString& sTopic);
    // The client's OnMsg: debug line, suffix, delivery to every matching subscription item.
    virtual void OnMsg(QObject* Sender, const QString& aTopic, const QString& aMessage, TMQTTQOSType Qos,
                       bool aRetained);
    virtual void SetBaseTopic(const QString& Value);
    virtual void ReceiveP(const QString& sTopicSuffix, QString& sMessage, TMQTTQOSType aQos, bool fRetained);
    virtual void TopicsInitP();
    virtual void InitClassesP();
    virtual void ConnectP();
    virtual void DisconnectP();

    void InitP() override;

    // Appends a line to the protocol log; LogDP only while "Debug" is ticked.
    void LogP(const QString& sLog);
    void LogDP(const QString& sLog);
    // The only ways the frame reaches the broker (base topic + suffix).
    void SubscribeP(const QString& sTopicSub);
    void UnsubscribeP(const QString& sTopicSub);
    void PublishP(const QString& sTopicSub, const QString& sValue);
    // Find or create the item with this suffix.
    TfrVxMqttLiSub* xSubAddF(const QString& sSub);
    TfrVxMqttLiPub* xPubAddF(const QString& sPub);
    // Delete the item with this suffix; false when there is none.
    bool fSubDelF(const QString& sSub);
    bool fPubDelF(const QString& sPub);
    QString sTopicSubToTopicF(const QString& sTopicSub) const;
    QString sTopicToTopicSubF(const QString& sTopic) const;

    // The MQTT frame that holds w (an item, a list), or nullptr.
    static TfrVxMqttGuiBase* xFrameOfF(const QWidget* w);

    // Components of the design.
    TPanel* pnlTop = nullptr;
    QToolBar* tbr = nullptr;
    QToolButton* btnConnect = nullptr;
    QToolButton* btnDisconnect = nullptr;
    QLabel* lbTimestamp = nullptr;
    QLabel* lbBaseTopic = nullptr;
    QSplitter* Splitter2 = nullptr; // between the lists and the log
    TPanel* pnlClient = nullptr;
    QSplitter* Splitter1 = nullptr; // between the two lists
    TPanel* pnlLog = nullptr;
    TPanel* pnlLogTop = nullptr;
    QLabel* lbLogT = nullptr;
    QCheckBox* cbxDebug = nullptr;
    QPlainTextEdit* mmo = nullptr;
    QAction* acConnect = nullptr;
    QAction* acDisconnect = nullptr;
    QAction* acLog2Clipboard = nullptr;
    QAction* acLogClear = nullptr;
    QAction* acSubList = nullptr;
    QMenu* mniMqtt2 = nullptr; // in ppm
    QMenu* mniMqtt = nullptr;  // in mmn
    QMenu* ppmLog = nullptr;

public Q_SLOTS:
    void acConnectExecute();
    void acDisconnectExecute();
    void acLog2ClipboardExecute();
    void acLogClearExecute();
    void acSubListExecute();

protected:
    void resizeEvent(QResizeEvent* xEvent) override;
    void showEvent(QShowEvent* xEvent) override;
    void FrameResize();

    void ConnectedChangeP(bool fConnected);
    // Client event handlers.
    void MqttClientIdP(QObject* Sender, QString& aClientID);
    void MqttLogP(TMQTTParser* Sender, const TMqttHeader& xMh, quint16 anID, const QString& sTopic,
                  const QString& sValue);
    void MqttDebugP(QObject* Sender, const QString& aStr);
    void MqttOnlineP(QObject* Sender);
    void MqttOfflineP(QObject* Sender, bool Graceful);
    void MqttEnableChangeP(QObject* Sender);
    void MqttFailureP(QObject* Sender, TMqttFailure eReason, bool& CloseClient);
    void MqttHeaderP(TMQTTParser* Sender, const TMqttHeader& xMh);

    QString sBaseTopic;

private:
    // Reads the login from the credentials source into the client.
    void CredentialsLoadP();
    // Reads TLS and protocol level from the link settings source into the client.
    void LinkSettingsLoadP();
    // Shows the time of the latest header in lbTimestamp.
    void TimestampShowP();

    qint64 iHeaderMs_ = 0;
    bool fTimestampStale_ = false; // lbTimestamp does not show iHeaderMs_ yet
    bool fTimestampDue_ = false;   // a call of TimestampShowP waits in the event loop
};
