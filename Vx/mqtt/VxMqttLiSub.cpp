#include "Vx/mqtt/VxMqttLiSub.h"

#include "Vx/GUI/VxProject.h"
#include "Vx/GUI/VxRes.h"
#include "Vx/mqtt/VxMqttGuiBase.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtOneShotTimer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSplitter>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {
TOneShotTimerFactory& xTimerFactory()
{
    static TOneShotTimerFactory x;
    return x;
}

void SetBaseColourP(QLineEdit* ed, const QColor& c)
{
    QPalette p = ed->palette();
    p.setColor(QPalette::Base, c);
    ed->setPalette(p);
}
} // namespace

void TfrVxMqttLiSub::SetTimerFactoryP(const TOneShotTimerFactory& xTimers)
{
    xTimerFactory() = xTimers;
}

TfrVxMqttLiSub::TfrVxMqttLiSub(TfrVxFrList* AOwner) : TfrVxFrLitem(AOwner)
{
    setObjectName(u"frVxMqttLiSub"_s);
    resize(409, 20);

    pnlRetained = new TPanel(this);
    pnlRetained->setObjectName(u"pnlRetained"_s);
    pnlRetained->SetBevelP(TPanel::TBevel::bvNone);
    pnlRetained->resize(20, 20);
    pnlRetained->hide();
    SetAlignP(pnlRetained, TAlign::alRight);
    imgRetained = new QLabel(pnlRetained);
    imgRetained->setObjectName(u"imgRetained"_s);
    imgRetained->setAlignment(Qt::AlignCenter);
    imgRetained->setToolTip(u"Retained"_s);
    SetAlignP(imgRetained, TAlign::alClient);

    spTopicValue = new QSplitter(Qt::Horizontal, this);
    spTopicValue->setObjectName(u"spTopicValue"_s);
    spTopicValue->setHandleWidth(3);
    spTopicValue->setChildrenCollapsible(false);
    cbxTopic = new QCheckBox(u"cbxTopic"_s, spTopicValue);
    cbxTopic->setObjectName(u"cbxTopic"_s);
    edValue = new QLineEdit(spTopicValue);
    edValue->setObjectName(u"edValue"_s);
    edValue->setFrame(false);
    edValue->setReadOnly(true);
    edValue->setFocusPolicy(Qt::ClickFocus);
    SetBaseColourP(edValue, QApplication::palette().color(QPalette::Button));
    spTopicValue->addWidget(cbxTopic);
    spTopicValue->addWidget(edValue);
    spTopicValue->setStretchFactor(1, 1);
    spTopicValue->setSizes({161, width() - 161 - 20});
    SetAlignP(spTopicValue, TAlign::alClient);

    tmChanged = xTimerFactory() ? xTimerFactory()() : TQtOneShotTimer::xCreateF();
    tmChanged->OnTimer = [this] { tmChangedTimer(); };

    // The box reports every change of its state, by the user or by the program, as the
    // classic check box's click event did.
    connect(cbxTopic, &QCheckBox::toggled, this, &TfrVxMqttLiSub::cbxTopicClick);
}

TfrVxMqttLiSub::~TfrVxMqttLiSub()
{
    if (parentWidget() == nullptr || !cbxTopic->isChecked())
        return;
    try {
        TopicUnsubscribeP();
    } catch (const Exception& e) {
        // A destructor cannot pass it on; the broker keeps the subscription until the next
        // clean connect.
        VxLogErrorP(e.Message());
    }
}

void TfrVxMqttLiSub::InitP()
{
    TfrVxFrLitem::InitP();
    cbxTopic->setChecked(true);
    imgRetained->setPixmap(TfmVxRes::F()->iml16->xPixmapF(VxImg::iImgRetained));
}

TfrVxMqttGuiBase* TfrVxMqttLiSub::xMqttFrameF() const
{
    return TfrVxMqttGuiBase::xFrameOfF(this);
}

void TfrVxMqttLiSub::SetTopicSub(const QString& Value)
{
    if (Value == sTopicSub)
        return;
    if (!sTopicSub.isEmpty())
        TopicUnsubscribeP();
    sTopicSub = Value;
    cbxTopic->setText(Value);
    if (!Value.isEmpty() && cbxTopic->isChecked())
        TopicSubscribeP();
}

void TfrVxMqttLiSub::cbxTopicClick()
{
    if (cbxTopic->isChecked())
        TopicSubscribeP();
    else
        TopicUnsubscribeP();
}

void TfrVxMqttLiSub::TopicSubscribeP()
{
    if (sTopicSub.isEmpty())
        return;
    if (TfrVxMqttGuiBase* fr = xMqttFrameF())
        fr->SubscribeP(sTopicSub);
}

void TfrVxMqttLiSub::TopicUnsubscribeP()
{
    if (sTopicSub.isEmpty())
        return;
    if (TfrVxMqttGuiBase* fr = xMqttFrameF())
        fr->UnsubscribeP(sTopicSub);
}

void TfrVxMqttLiSub::SetValueP(const QString& sValue, bool fRetained)
{
    sValue_ = sValue;
    fRetained_ = fRetained;
    fValueStale_ = true;
    if (isVisible())
        ValueShowP(true);
}

void TfrVxMqttLiSub::ValueShowP(bool fHighlight)
{
    if (!std::exchange(fValueStale_, false))
        return;
    if (fHighlight) {
        if (!tmChanged->fActiveF())
            tmChanged->StartP(iChangedMs);
        SetBaseColourP(edValue, QApplication::palette().color(QPalette::Highlight));
    } else if (!tmChanged->fActiveF()) {
        SetBaseColourP(edValue, QApplication::palette().color(QPalette::Base));
    }
    edValue->setText(sValue_);
    edValue->setCursorPosition(0);
    pnlRetained->setVisible(fRetained_);
    if (layout() != nullptr)
        layout()->setGeometry(rect());
}

void TfrVxMqttLiSub::showEvent(QShowEvent* xEvent)
{
    TfrVxFrLitem::showEvent(xEvent);
    ValueShowP(false);
}

void TfrVxMqttLiSub::tmChangedTimer()
{
    tmChanged->StopP();
    SetBaseColourP(edValue, QApplication::palette().color(QPalette::Base));
}

void TfrVxMqttLiSub::resizeEvent(QResizeEvent* xEvent)
{
    TfrVxFrLitem::resizeEvent(xEvent);
    FrameResize();
}

void TfrVxMqttLiSub::FrameResize()
{
    const int iTopic = width() / 5 * 2;
    spTopicValue->setSizes({iTopic, std::max(0, spTopicValue->width() - iTopic - spTopicValue->handleWidth())});
}
