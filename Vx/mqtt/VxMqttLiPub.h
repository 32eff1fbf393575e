#pragma once
// A publish item of the MQTT panel: the topic suffix, an editable value and a "Publish" button
// that publishes the value through the MQTT frame that holds its list (QoS 1, not retained).

#include "Vx/GUI/VxFrLitem.h"

#include <QString>

class QLineEdit;
class QPushButton;
class TfrVxMqttGuiBase;

class TfrVxMqttLiPub : public TfrVxFrLitem
{
    Q_OBJECT

public:
    explicit TfrVxMqttLiPub(TfrVxFrList* AOwner);
    ~TfrVxMqttLiPub() override;

    QString TopicSub() const { return sTopicSub; }
    // Shows the suffix; no broker traffic.
    void SetTopicSub(const QString& Value);

    QLineEdit* edTopic = nullptr;
    QLineEdit* edValue = nullptr;
    QPushButton* btnPublish = nullptr;

public Q_SLOTS:
    void btnPublishClick();

protected:
    void resizeEvent(QResizeEvent* xEvent) override;
    void FrameResize();
    TfrVxMqttGuiBase* xMqttFrameF() const;

    QString sTopicSub;
};
