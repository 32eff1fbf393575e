#include "Vx/mqtt/VxMqttGuiBase.h"

#include "Vx/GUI/VxIniGui.h"
#include "Vx/GUI/VxProject.h"
#include "Vx/GUI/VxRes.h"
#include "Vx/core/VxConsole.h"
#include "Vx/core/VxConsoleWin.h"
#include "Vx/mqtt/VxMqttLiPub.h"
#include "Vx/mqtt/VxMqttLiSub.h"
#include "Vx/mqtt/VxMqttListPub.h"
#include "Vx/mqtt/VxMqttListSub.h"
#include "platform/ini/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

TfrVxMqttGuiBase::TClientFactory& xClientFactory()
{
    static TfrVxMqttGuiBase::TClientFactory x;
    return x;
}

TfrVxMqttGuiBase::TCredentialsSource& xCredentialsSource()
{
    static TfrVxMqttGuiBase::TCredentialsSource x;
    return x;
}

TfrVxMqttGuiBase::TLinkSettingsSource& xLinkSettingsSource()
{
    static TfrVxMqttGuiBase::TLinkSettingsSource x;
    return x;
}

// The longest client identifier MQTT 3.1 allows.
constexpr int iClientIdMax = 23;

TPanel* xPanelF(QWidget* xParent, const QString& sName, int iHeight = -1)
{
    auto* pnl = new TPanel(xParent);
    pnl->setObjectName(sName);
    pnl->SetBevelP(TPanel::TBevel::bvNone);
    if (iHeight >= 0)
        pnl->resize(pnl->width(), iHeight);
    return pnl;
}

} // namespace

TfrVxMqttGuiBase::TfrVxMqttGuiBase(QWidget* AOwner, TCreateKey Key) : TfrVx(AOwner, Key)
{
    setObjectName(u"frVxMqttGuiBase"_s);
    resize(635, 502);

    acConnect = al->xActionF(u"acConnect"_s, u"Verbinden"_s, [this] { acConnectExecute(); });
    acDisconnect = al->xActionF(u"acDisconnect"_s, u"Trennen"_s, [this] { acDisconnectExecute(); });
    acLog2Clipboard =
        al->xActionF(u"acLog2Clipboard"_s, u"Log in Zwischenablage"_s, [this] { acLog2ClipboardExecute(); });
    acLog2Clipboard->setToolTip(u"Logdaten in die Zwischenablage kopieren"_s);
    acLog2Clipboard->setStatusTip(acLog2Clipboard->toolTip());
    acLogClear = al->xActionF(u"acLogClear"_s, u"Log leeren"_s, [this] { acLogClearExecute(); });
    acLogClear->setToolTip(u"Logdaten löschen"_s);
    acLogClear->setStatusTip(acLogClear->toolTip());
    acSubList = al->xActionF(u"acSubList"_s, u"MQTT Subscriptions auflisten"_s, [this] { acSubListExecute(); });

    // Top bar: connect, disconnect, time of the last packet, base topic.
    pnlTop = xPanelF(this, u"pnlTop"_s, 25);
    pnlTop->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlTop, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ppm->popup(pnlTop->mapToGlobal(Pos)); });
    SetAlignP(pnlTop, TAlign::alTop);
    tbr = new QToolBar(pnlTop);
    tbr->setObjectName(u"tbr"_s);
    tbr->setIconSize(QSize(16, 16));
    tbr->setMovable(false);
    tbr->setFloatable(false);
    tbr->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    tbr->addAction(acConnect);
    tbr->addAction(acDisconnect);
    btnConnect = qobject_cast<QToolButton*>(tbr->widgetForAction(acConnect));
    btnDisconnect = qobject_cast<QToolButton*>(tbr->widgetForAction(acDisconnect));
    btnConnect->setObjectName(u"btnConnect"_s);
    btnDisconnect->setObjectName(u"btnDisconnect"_s);
    // Buttons without a picture show their caption.
    for (QToolButton* btn : {btnConnect, btnDisconnect})
        btn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbr->move(0, 1);
    tbr->adjustSize();
    lbTimestamp = new QLabel(u"00:00"_s, pnlTop);
    lbTimestamp->setObjectName(u"lbTimestamp"_s);
    lbBaseTopic = new QLabel(u"00:00"_s, pnlTop);
    lbBaseTopic->setObjectName(u"lbBaseTopic"_s);
    // The labels follow the toolbar, which is wider here than in the classic design because
    // its buttons carry captions.
    lbTimestamp->move(std::max(116, tbr->width() + 8), 5);
    lbTimestamp->adjustSize();
    lbBaseTopic->move(
        std::max(164, lbTimestamp->x() + lbTimestamp->fontMetrics().horizontalAdvance(u"00:00:00 000"_s) + 12), 5);

    // The lists above, the protocol log below.
    Splitter2 = new QSplitter(Qt::Vertical, this);
    Splitter2->setObjectName(u"Splitter2"_s);
    Splitter2->setHandleWidth(3);
    Splitter2->setChildrenCollapsible(false);
    SetAlignP(Splitter2, TAlign::alClient);
    pnlClient = xPanelF(Splitter2, u"pnlClient"_s);
    Splitter1 = new QSplitter(Qt::Horizontal, pnlClient);
    Splitter1->setObjectName(u"Splitter1"_s);
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    SetAlignP(Splitter1, TAlign::alClient);

    pnlLog = xPanelF(Splitter2, u"pnlLog"_s, 110);
    pnlLogTop = xPanelF(pnlLog, u"pnlLogTop"_s, 16);
    SetAlignP(pnlLogTop, TAlign::alTop);
    lbLogT = new QLabel(u"Protocol output"_s, pnlLogTop);
    lbLogT->setObjectName(u"lbLogT"_s);
    lbLogT->move(2, 0);
    cbxDebug = new QCheckBox(u"Debug"_s, pnlLogTop);
    cbxDebug->setObjectName(u"cbxDebug"_s);
    cbxDebug->move(std::max(96, lbLogT->x() + lbLogT->sizeHint().width() + 8), 0);
    cbxDebug->resize(cbxDebug->sizeHint().width(), 16);
    mmo = new QPlainTextEdit(pnlLog);
    mmo->setObjectName(u"mmo"_s);
    mmo->setFrameShape(QFrame::NoFrame);
    mmo->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmo->setUndoRedoEnabled(false);
    // The memo drops its oldest line itself once it holds one line more than the kept ones,
    // so appending costs the same at any length.
    mmo->setMaximumBlockCount(iLogLinesKept + 1);
    SetAlignP(mmo, TAlign::alClient);
    Splitter2->addWidget(pnlClient);
    Splitter2->addWidget(pnlLog);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);

    ppmLog = new QMenu(this);
    ppmLog->setObjectName(u"ppmLog"_s);
    ppmLog->addAction(acLog2Clipboard);
    ppmLog->addAction(acLogClear);
    for (QWidget* w : {static_cast<QWidget*>(pnlLogTop), static_cast<QWidget*>(lbLogT), static_cast<QWidget*>(mmo)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& Pos) { ppmLog->popup(w->mapToGlobal(Pos)); });
    }

    // The inherited menus get the MQTT entries.
    mniMqtt2 = ppm->addMenu(u"Mqtt"_s);
    mniMqtt2->setObjectName(u"mniMqtt2"_s);
    mniMqtt2->addAction(acConnect);
    mniMqtt2->addAction(acDisconnect);
    mniMqtt2->addAction(acSubList);
    ppm->addAction(acLog2Clipboard);
    mniMqtt = mmn->addMenu(u"Mqtt"_s);
    mniMqtt->setObjectName(u"mniMqtt"_s);
    // Its place among the menus of the form's menu bar.
    mniMqtt->menuAction()->setProperty("groupIndex", 5);
    mniMqtt->addAction(acConnect);
    mniMqtt->addAction(acDisconnect);
    QAction* mniSubscribe = mniMqtt->addAction(u"Subscribe"_s);
    mniSubscribe->setObjectName(u"mniSubscribe"_s);
    mniSubscribe->setToolTip(u"Subscribe"_s);
    mniMqtt->addSeparator();
    mniMqtt->addAction(acLog2Clipboard);
}

TfrVxMqttGuiBase::~TfrVxMqttGuiBase()
{
    // The frame's own "Destroy" and "Hide" lines are written while it is whole: the program
    // forwards every log line to this frame's log.
    BeforeDestructionP();
    // The client goes first and silently; the lists and their items follow with the frame
    // and keep their subscriptions.
    TMQTTClient* x = std::exchange(xMqtt, nullptr);
    delete x;
}

void TfrVxMqttGuiBase::SetClientFactoryP(const TClientFactory& xFactory)
{
    xClientFactory() = xFactory;
}

void TfrVxMqttGuiBase::SetCredentialsSourceP(const TCredentialsSource& xSource)
{
    xCredentialsSource() = xSource;
}

void TfrVxMqttGuiBase::SetLinkSettingsSourceP(const TLinkSettingsSource& xSource)
{
    xLinkSettingsSource() = xSource;
}

std::function<TMqttLinkSettings()> xIniLinkSettingsSourceF(const QString& sSection,
                                                           std::function<QString()> sPassphraseF)
{
    return [sSection, sPassphraseF = std::move(sPassphraseF), Logged = QStringList()]() mutable {
        if (xIniGlobal == nullptr)
            return TMqttLinkSettings{};
        QStringList Complaints;
        TMqttLinkSettings x = xMqttLinkSettingsReadF(*xIniGlobal, sSection, Complaints);
        if (Complaints != Logged)
            for (const QString& s : Complaints)
                VxLogErrorP(s);
        Logged = Complaints;
        if (sPassphraseF)
            x.sKeyPassphrase = sPassphraseF();
        return x;
    };
}

QString TfrVxMqttGuiBase::sClientIdF(const QString& sComputerName, const QString& sProposed)
{
    const QString sPrefix = u"tessaro_"_s;
    const QString sName = sComputerName.isEmpty() ? u"?"_s : sComputerName;
    const qsizetype iRoom = std::max<qsizetype>(0, iClientIdMax - sPrefix.size() - 1 - sProposed.size());
    return sPrefix + sName.left(iRoom) + u"_"_s + sProposed;
}

TfrVxMqttGuiBase* TfrVxMqttGuiBase::xFrameOfF(const QWidget* w)
{
    for (QWidget* x = w != nullptr ? w->parentWidget() : nullptr; x != nullptr; x = x->parentWidget())
        if (auto* fr = qobject_cast<TfrVxMqttGuiBase*>(x))
            return fr;
    return nullptr;
}

void TfrVxMqttGuiBase::InitP()
{
    TfrVx::InitP();

    TClientFactory& xFactory = xClientFactory();
    // The program chooses the transport; a frame never builds one past it.
    if (!xFactory)
        throw EOwnUnexpected(u"The MQTT panel has no client factory: the program must hand one in"_s);
    xMqtt = xFactory(this);
    xMqtt->setObjectName(u"xMqtt"_s);
    xMqtt->SetKeepAlive(10);
    xMqtt->SetMaxRetries(8);
    xMqtt->SetRetryTime(60);
    xMqtt->SetClean(true);
    CredentialsLoadP();
    xMqtt->SetHost(u"localhost"_s);
    xMqtt->SetPort(1883);
    xMqtt->SetLocalBounce(false);

    xMqtt->OnClientID = [this](QObject* Sender, QString& aClientID) { MqttClientIdP(Sender, aClientID); };
    xMqtt->OnConnecting = [this](QObject*) {
        CredentialsLoadP();
        LinkSettingsLoadP();
    };
    xMqtt->Parser->OnLog = [this](TMQTTParser* Sender, const TMqttHeader& xMh, quint16 anID, const QString& sTopic,
                                  const QString& sValue) { MqttLogP(Sender, xMh, anID, sTopic, sValue); };
    xMqtt->OnDebug = [this](QObject* Sender, const QString& aStr) { MqttDebugP(Sender, aStr); };
    // What the user must read (how the broker answered, why a link failed) is logged at every
    // debug level.
    xMqtt->OnReport = [this](QObject*, const QString& sText, TMqttReportKind eKind) {
        LogP(sText);
        if (OnMqttReport)
            OnMqttReport(this, sText, eKind);
    };
    xMqtt->OnOnline = [this](QObject* Sender) { MqttOnlineP(Sender); };
    xMqtt->OnOffline = [this](QObject* Sender, bool Graceful) { MqttOfflineP(Sender, Graceful); };
    xMqtt->OnEnableChange = [this](QObject* Sender) { MqttEnableChangeP(Sender); };
    xMqtt->OnFailure = [this](QObject* Sender, TMqttFailure eReason, bool& CloseClient) {
        MqttFailureP(Sender, eReason, CloseClient);
    };
    xMqtt->OnMsg = [this](QObject* Sender, const QString& aTopic, const QString& aMessage, TMQTTQOSType Qos,
                          bool aRetained) { OnMsg(Sender, aTopic, aMessage, Qos, aRetained); };
    xMqtt->Parser->OnHeader = [this](TMQTTParser* Sender, const TMqttHeader& xMh) { MqttHeaderP(Sender, xMh); };

    xMqtt->SetAutoSubscribe(true);

    InitClassesP();

    auto* xSub = new TfrVxMqttListSub(Splitter1);
    xSub->setObjectName(u"xListSub"_s);
    xSub->xClassItem = xClassLiSub;
    xSub->tbr->setVisible(fAllowSubAdd);
    xListSub = xSub;
    auto* xPub = new TfrVxMqttListPub(Splitter1);
    xPub->setObjectName(u"xListPub"_s);
    xPub->xClassItem = xClassLiPub;
    xPub->tbr->setVisible(fAllowPubAdd);
    xListPub = xPub;
    Splitter1->addWidget(xSub);
    Splitter1->addWidget(xPub);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    FrameResize();
}

void TfrVxMqttGuiBase::CredentialsLoadP()
{
    if (xMqtt == nullptr)
        return;
    const TCredentialsSource& xSource = xCredentialsSource();
    const TMqttCredentials xLogin = xSource ? xSource() : TMqttCredentials{};
    xMqtt->SetUsername(xLogin.sUsername);
    xMqtt->SetPassword(xLogin.sPassword);
}

void TfrVxMqttGuiBase::LinkSettingsLoadP()
{
    if (xMqtt == nullptr)
        return;
    const TLinkSettingsSource& xSource = xLinkSettingsSource();
    const TMqttLinkSettings xLink = xSource ? xSource() : TMqttLinkSettings{};
    TTransportOptions xOptions;
    xOptions.fTls = xLink.fTls;
    if (xLink.fTls) {
        xOptions.sCaFile = xLink.sCaFile;
        xOptions.sCertFile = xLink.sCertFile;
        xOptions.sKeyFile = xLink.sKeyFile;
        xOptions.sKeyPassphrase = xLink.sKeyPassphrase;
    }
    xMqtt->SetLinkOptions(xOptions);
    xMqtt->SetProtocolLevel(xLink.fV311 ? plMQTT311 : plMQTT31);
}

void TfrVxMqttGuiBase::InitClassesP()
{
    xClassLiSub = TfrVxFrLitemClass::Of<TfrVxMqttLiSub>();
    xClassLiPub = TfrVxFrLitemClass::Of<TfrVxMqttLiPub>();
}

void TfrVxMqttGuiBase::showEvent(QShowEvent* xEvent)
{
    TfrVx::showEvent(xEvent);
    TimestampShowP();
}

void TfrVxMqttGuiBase::resizeEvent(QResizeEvent* xEvent)
{
    TfrVx::resizeEvent(xEvent);
    FrameResize();
}

void TfrVxMqttGuiBase::FrameResize()
{
    if (xListSub == nullptr)
        return;
    const int iSub = pnlClient->width() / 2;
    Splitter1->setSizes({iSub, std::max(0, Splitter1->width() - iSub - Splitter1->handleWidth())});
    const int iLog = height() * 2 / 5;
    Splitter2->setSizes({std::max(0, Splitter2->height() - iLog - Splitter2->handleWidth()), iLog});
}

bool TfrVxMqttGuiBase::fBaseTopicDefinedF() const
{
    return !sBaseTopic.isEmpty();
}

void TfrVxMqttGuiBase::DoBaseTopicUndefinedP(const QString& /*sTopic*/) {}

void TfrVxMqttGuiBase::SetBaseTopic(const QString& Value)
{
    if (Value == sBaseTopic)
        return;
    sBaseTopic = Value.endsWith(u'/') ? Value : Value + u'/';
    lbBaseTopic->setText(sBaseTopic);
    lbBaseTopic->adjustSize();
}

void TfrVxMqttGuiBase::ReceiveP(const QString& /*sTopicSuffix*/, QString& /*sMessage*/, TMQTTQOSType /*aQos*/,
                                bool /*fRetained*/)
{
}

void TfrVxMqttGuiBase::TopicsInitP()
{
    if (fBaseTopicUse && !fBaseTopicDefinedF())
        xSubAddF(u"#"_s);
}

void TfrVxMqttGuiBase::ConnectP()
{
    TopicsInitP();
    CredentialsLoadP();
    xMqtt->Activate(true);
}

void TfrVxMqttGuiBase::DisconnectP()
{
    xMqtt->Activate(false);
}

void TfrVxMqttGuiBase::acConnectExecute()
{
    CredentialsLoadP();
    xMqtt->Activate(true);
}

void TfrVxMqttGuiBase::acDisconnectExecute()
{
    xMqtt->Activate(false);
}

QString TfrVxMqttGuiBase::sTopicSubToTopicF(const QString& sTopicSub) const
{
    return sBaseTopic + sTopicSub;
}

QString TfrVxMqttGuiBase::sTopicToTopicSubF(const QString& sTopic) const
{
    if (!sBaseTopic.isEmpty() && sTopic.startsWith(sBaseTopic))
        return sTopic.mid(sBaseTopic.size(), 9999);
    return sTopic;
}

void TfrVxMqttGuiBase::SubscribeP(const QString& sTopicSub)
{
    if (xMqtt != nullptr)
        xMqtt->Subscribe(sBaseTopic + sTopicSub, qtAT_MOST_ONCE);
}

void TfrVxMqttGuiBase::UnsubscribeP(const QString& sTopicSub)
{
    if (xMqtt != nullptr)
        xMqtt->Unsubscribe(sBaseTopic + sTopicSub);
}

void TfrVxMqttGuiBase::PublishP(const QString& sTopicSub, const QString& sValue)
{
    if (xMqtt != nullptr)
        xMqtt->Publish(sBaseTopic + sTopicSub, sValue, qtAT_LEAST_ONCE, false);
}

TfrVxMqttLiSub* TfrVxMqttGuiBase::xSubAddF(const QString& sSub)
{
    return static_cast<TfrVxMqttListSub*>(xListSub)->xAddSubF(sSub);
}

TfrVxMqttLiPub* TfrVxMqttGuiBase::xPubAddF(const QString& sPub)
{
    TfrVxMqttLiPub* xLi = static_cast<TfrVxMqttListPub*>(xListPub)->xAddPubF(sPub);
    xLi->SetTopicSub(sPub);
    return xLi;
}

bool TfrVxMqttGuiBase::fSubDelF(const QString& sSub)
{
    return static_cast<TfrVxMqttListSub*>(xListSub)->fSubDelF(sSub);
}

bool TfrVxMqttGuiBase::fPubDelF(const QString& sPub)
{
    return static_cast<TfrVxMqttListPub*>(xListPub)->fPubDelF(sPub);
}

void TfrVxMqttGuiBase::LogP(const QString& sLog)
{
    mmo->appendPlainText(sTimeStampF() + u'|' + sLog);
}

void TfrVxMqttGuiBase::LogDP(const QString& sLog)
{
    if (cbxDebug->isChecked())
        LogP(sLog);
}

void TfrVxMqttGuiBase::acLog2ClipboardExecute()
{
    QStringList Lines;
    Lines.reserve(mmo->blockCount());
    for (QTextBlock b = mmo->document()->firstBlock(); b.isValid(); b = b.next())
        Lines.append(b.text());
    QApplication::clipboard()->setText(Lines.join(u"\r\n"_s));
}

void TfrVxMqttGuiBase::acLogClearExecute()
{
    mmo->clear();
}

void TfrVxMqttGuiBase::acSubListExecute()
{
    LogP(sFmtF(u"%d subscriptions:"_s, {static_cast<int>(xMqtt->Subscriptions.size())}));
    for (const TMQTTTopic& xEntry : std::as_const(xMqtt->Subscriptions))
        LogP(u" "_s + xEntry.sText);
}

void TfrVxMqttGuiBase::ConnectedChangeP(bool fConnected)
{
    acConnect->setEnabled(!fConnected);
    acDisconnect->setEnabled(fConnected);
    if (OnMqttConnectedChange)
        OnMqttConnectedChange(this, fConnected);
}

void TfrVxMqttGuiBase::OnMsg(QObject* /*Sender*/, const QString& aTopic, const QString& aMessage, TMQTTQOSType Qos,
                             bool aRetained)
{
    // Formatted only when shown: the line is on the way of every reading to the keys.
    if (cbxDebug->isChecked())
        LogP(sFmtF(u"SUBSCRIPTION [%s] = \"%s\" %s[%s]"_s,
                   {aTopic, aMessage, QosNames[Qos & 3], aRetained ? u"Retained"_s : QString()}));
    if (fBaseTopicUse && !fBaseTopicDefinedF())
        DoBaseTopicUndefinedP(aTopic);
    const QString sSuffix = sTopicToTopicSubF(aTopic);
    QString sMessage = aMessage;
    // A ReceiveP may change the lists; items deleted meanwhile are skipped.
    QList<QPointer<TfrVxMqttLiSub>> xItems;
    static_cast<TfrVxMqttListSub*>(xListSub)->IterateMqttItemsP(
        [&](TfrVxMqttLiSub* xLi) { xItems.append(QPointer<TfrVxMqttLiSub>(xLi)); });
    for (const QPointer<TfrVxMqttLiSub>& xItem : std::as_const(xItems)) {
        const TfrVxMqttLiSub* xLi = xItem.data();
        if (xLi == nullptr || !fSameTopicSubF(xLi->TopicSub(), sSuffix))
            continue;
        ReceiveP(sSuffix, sMessage, Qos, aRetained);
        if (TfrVxMqttLiSub* xStill = xItem.data())
            xStill->SetValueP(sMessage, aRetained);
    }
}

void TfrVxMqttGuiBase::MqttClientIdP(QObject* /*Sender*/, QString& aClientID)
{
    aClientID = sClientIdF(sComputerNameF(), aClientID);
    LogP(u"Client ["_s + aClientID + u"]"_s);
}

void TfrVxMqttGuiBase::MqttLogP(TMQTTParser* /*Sender*/, const TMqttHeader& xMh, quint16 /*anID*/,
                                const QString& sTopic, const QString& sValue)
{
    LogP(sMhTypeF(xMh) + u" "_s + sTopicToTopicSubF(sTopic) + u" "_s + sValue + u" "_s + sMhFlagsF(xMh));
}

void TfrVxMqttGuiBase::MqttHeaderP(TMQTTParser* /*Sender*/, const TMqttHeader& xMh)
{
    // The time is taken now and shown once the event loop is free again, or when the frame
    // is shown: the label's text and layout cost more than a reading's whole way to the keys.
    iHeaderMs_ = QDateTime::currentMSecsSinceEpoch();
    fTimestampStale_ = true;
    if (!fTimestampDue_ && lbTimestamp->isVisible()) {
        fTimestampDue_ = true;
        QTimer::singleShot(0, this, &TfrVxMqttGuiBase::TimestampShowP);
    }
    LogDP(u"  header "_s + sMhTypeF(xMh) + u" "_s + sMhFlagsF(xMh));
}

void TfrVxMqttGuiBase::TimestampShowP()
{
    fTimestampDue_ = false;
    if (!fTimestampStale_)
        return;
    fTimestampStale_ = false;
    lbTimestamp->setText(sTimeStampF(QDateTime::fromMSecsSinceEpoch(iHeaderMs_)));
    lbTimestamp->adjustSize();
}

void TfrVxMqttGuiBase::MqttDebugP(QObject* /*Sender*/, const QString& aStr)
{
    LogDP(u"~ "_s + aStr);
}

void TfrVxMqttGuiBase::MqttOnlineP(QObject* /*Sender*/)
{
    LogP(u"**Connected ["_s + xMqtt->Parser->ClientID + u"]"_s);
    ConnectedChangeP(true);
}

void TfrVxMqttGuiBase::MqttOfflineP(QObject* /*Sender*/, bool Graceful)
{
    LogP(u"**Disconnected."_s + (Graceful ? QString() : u" Unexpectedly."_s));
    ConnectedChangeP(false);
}

void TfrVxMqttGuiBase::MqttEnableChangeP(QObject* /*Sender*/)
{
    LogP(xMqtt->Enabled() ? u"Client [ON]"_s : u"Client [off]"_s);
}

void TfrVxMqttGuiBase::MqttFailureP(QObject* /*Sender*/, TMqttFailure eReason, bool& CloseClient)
{
    LogP(u"Failure ["_s + FailureNames[eReason & 1] + u"]"_s);
    CloseClient = false;
}
