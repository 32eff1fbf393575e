#include "tools/gateway-sim/GatewaySim.h"

#include "platform/SysUtils.h"
#include "platform/qt/QtOneShotTimer.h"
#include "platform/qt/QtTransport.h"

#include <QRegularExpression>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

TReadingSource::TReadingSource(const QString& sSpec) : xRandom_(QRandomGenerator::securelySeeded())
{
    const qsizetype iDots = sSpec.indexOf(u".."_s);
    if (iDots < 0) {
        sFixed_ = sSpec;
        return;
    }
    const QString sLow = sSpec.left(iDots).trimmed();
    const QString sHigh = sSpec.mid(iDots + 2).trimmed();
    bool fLowOk = false;
    bool fHighOk = false;
    dLow_ = sLow.toDouble(&fLowOk);
    dHigh_ = sHigh.toDouble(&fHighOk);
    if (!fLowOk || !fHighOk || dHigh_ < dLow_)
        throw EConvertError(u"\"%1\" is no range like 10.000..12.500"_s.arg(sSpec));
    const auto iDecimalsF = [](const QString& s) {
        const qsizetype iPoint = s.indexOf(u'.');
        return iPoint < 0 ? 0 : int(s.size() - iPoint - 1);
    };
    iDecimals_ = std::max(iDecimalsF(sLow), iDecimalsF(sHigh));
    fRange_ = true;
}

QString TReadingSource::sNextF()
{
    if (!fRange_)
        return sFixed_;
    const double dScale = std::pow(10.0, iDecimals_);
    const auto iLow = static_cast<qint64>(std::llround(dLow_ * dScale));
    const auto iHigh = static_cast<qint64>(std::llround(dHigh_ * dScale));
    const qint64 iDrawn = iLow + static_cast<qint64>(xRandom_.bounded(static_cast<quint64>(iHigh - iLow + 1)));
    return QString::number(double(iDrawn) / dScale, 'f', iDecimals_);
}

TGatewaySim::TGatewaySim(const TGatewaySimSettings& xSettings, std::function<void(const QString&)> xOut,
                         QObject* anOwner)
    : QObject(anOwner), xSettings_(xSettings), xOut_(std::move(xOut)), xSource_(xSettings.sValue),
      xClient_(new TMQTTClient(this, std::make_unique<TQtTransport>(), &TQtOneShotTimer::xCreateF))
{
    // MQTT 3.1 brokers may refuse identifiers longer than 23 characters.
    QString sMacHex = xSettings_.sMac;
    sMacHex.remove(QRegularExpression(u"[^0-9A-Za-z]"_s));
    xClient_->SetClientID(QString(u"gwsim"_s + sMacHex).left(23));
    xClient_->SetHost(xSettings_.sHost);
    xClient_->SetPort(xSettings_.iPort);
    xClient_->OnOnline = [this](QObject*) { HandleOnlineP(); };
    xClient_->OnOffline = [this](QObject*, bool) { xOut_(u"OFFLINE"_s); };
    xClient_->OnDebug = [this](QObject*, const QString&) {
        // A SUBACK marks the subscription once the client has handled the packet.
        if (!fReady_)
            QTimer::singleShot(0, this, [this] { CheckSubscribedP(); });
    };
    xClient_->OnMsg = [this](QObject*, const QString& sTopic, const QString& sMessage, TMQTTQOSType, bool) {
        if (sTopic == sRequestTopicF())
            PublishReadingP(xSource_.sNextF(), false, u"request "_s + sMessage);
    };
    xEvery_.setTimerType(Qt::PreciseTimer);
    connect(&xEvery_, &QTimer::timeout, this, [this] {
        if (xClient_->Online())
            PublishReadingP(xSource_.sNextF(), false, u"every"_s);
    });
}

void TGatewaySim::StartP()
{
    xClient_->Activate(true);
}

QString TGatewaySim::sValueTopicF() const
{
    return xSettings_.sPrefix + u'/' + xSettings_.sMac + u"/digimatic/value"_s;
}

QString TGatewaySim::sRequestTopicF() const
{
    return xSettings_.sPrefix + u'/' + xSettings_.sMac + u"/digimatic/request/set"_s;
}

void TGatewaySim::HandleOnlineP()
{
    xOut_(u"ONLINE"_s);
    // A new subscription on every connection: the broker may have forgotten the old one.
    xClient_->Subscribe(sRequestTopicF(), qtAT_LEAST_ONCE);
}

void TGatewaySim::CheckSubscribedP()
{
    if (fReady_)
        return;
    for (const TMQTTTopic& xEntry : xClient_->Subscriptions)
        if (xEntry.sText == sRequestTopicF() && (static_cast<quint32>(xEntry.iObject) & 0xFF00u) == 0xFF00u) {
            fReady_ = true;
            if (!xSettings_.sRetained.isEmpty())
                PublishReadingP(xSettings_.sRetained, true, u"retained"_s);
            if (xSettings_.iEveryMs > 0)
                xEvery_.start(xSettings_.iEveryMs);
            xOut_(u"READY"_s);
            return;
        }
}

void TGatewaySim::PublishReadingP(const QString& sText, bool fRetain, const QString& sWhy)
{
    xClient_->Publish(sValueTopicF(), sText, qtAT_MOST_ONCE, fRetain);
    xOut_(u"SENT "_s + sValueTopicF() + u' ' + sText + (fRetain ? u" retained"_s : QString()) + u" ("_s + sWhy + u')');
}
