#include "Vx/mqtt/VxMqttLiPub.h"

#include "Vx/mqtt/VxMqttGuiBase.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

TfrVxMqttLiPub::TfrVxMqttLiPub(TfrVxFrList* AOwner) : TfrVxFrLitem(AOwner)
{
    setObjectName(u"frVxMqttLiPub"_s);
    resize(348, 20);

    edTopic = new QLineEdit(this);
    edTopic->setObjectName(u"edTopic"_s);
    edTopic->setFrame(false);
    edTopic->setReadOnly(true);
    edTopic->setFocusPolicy(Qt::ClickFocus);
    QPalette p = edTopic->palette();
    p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
    edTopic->setPalette(p);
    edTopic->resize(121, 20);
    SetAlignP(edTopic, TAlign::alLeft);

    btnPublish = new QPushButton(u"Publish"_s, this);
    btnPublish->setObjectName(u"btnPublish"_s);
    btnPublish->resize(53, 20);
    SetAlignP(btnPublish, TAlign::alRight);

    edValue = new QLineEdit(this);
    edValue->setObjectName(u"edValue"_s);
    edValue->setFrame(false);
    SetAlignP(edValue, TAlign::alClient);

    connect(btnPublish, &QPushButton::clicked, this, &TfrVxMqttLiPub::btnPublishClick);
}

TfrVxMqttLiPub::~TfrVxMqttLiPub() = default;

TfrVxMqttGuiBase* TfrVxMqttLiPub::xMqttFrameF() const
{
    return TfrVxMqttGuiBase::xFrameOfF(this);
}

void TfrVxMqttLiPub::SetTopicSub(const QString& Value)
{
    edTopic->setText(Value);
    edTopic->setCursorPosition(0);
    edTopic->setToolTip(Value);
    sTopicSub = Value;
    FrameResize();
}

void TfrVxMqttLiPub::btnPublishClick()
{
    if (TfrVxMqttGuiBase* fr = xMqttFrameF())
        fr->PublishP(sTopicSub, edValue->text());
}

void TfrVxMqttLiPub::resizeEvent(QResizeEvent* xEvent)
{
    TfrVxFrLitem::resizeEvent(xEvent);
    FrameResize();
}

void TfrVxMqttLiPub::FrameResize()
{
    btnPublish->resize(width() / 5, btnPublish->height());
    // Two fifths of the item, or more where the suffix needs it and the value keeps room:
    // a suffix cut off could not be told from its neighbours.
    const int iNeeded = edTopic->fontMetrics().horizontalAdvance(edTopic->text()) + 8;
    const int iMax = width() - btnPublish->width() - 40;
    edTopic->resize(std::max(width() / 5 * 2, std::min(iNeeded, iMax)), edTopic->height());
    if (layout() != nullptr)
        layout()->setGeometry(rect());
}
