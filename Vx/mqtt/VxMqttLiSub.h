#pragma once
// A subscription item of the MQTT panel: a check box that subscribes or unsubscribes the topic
// suffix, the last received value (highlighted for a moment when it arrives) and a marker
// for retained values. It reaches the broker through the MQTT frame that holds its list.
//
// The item is subscribed exactly while it has a suffix and its box is ticked. Deleted on its
// own, it unsubscribes; torn down together with its list (the frame is destroyed), it does not.

#include "Vx/GUI/VxFrLitem.h"
#include "platform/OneShotTimer.h"

#include <QString>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSplitter;
class TfrVxMqttGuiBase;

class TfrVxMqttLiSub : public TfrVxFrLitem
{
    Q_OBJECT

public:
    // The timers of the highlight: the program leaves Qt's, tests pass a virtual clock's.
    static void SetTimerFactoryP(const TOneShotTimerFactory& xTimers);

    explicit TfrVxMqttLiSub(TfrVxFrList* AOwner);
    // Unsubscribes when the item is deleted on its own (it still has its parent).
    ~TfrVxMqttLiSub() override;

    // Ticks the box (subscribing nothing yet: there is no suffix) and loads the marker.
    void InitP() override;

    QString TopicSub() const { return sTopicSub; }
    // Moves the subscription to the new suffix (when ticked).
    void SetTopicSub(const QString& Value);

    void TopicSubscribeP();
    void TopicUnsubscribeP();
    // Shows a delivered value: highlight (the timer is started unless it runs), text,
    // retained marker. A hidden item shows the newest value it was given once it is shown,
    // without the highlight: while the program sits in the tray, the text's layout for every
    // value would cost a fifth of a reading's way to the keys.
    void SetValueP(const QString& sValue, bool fRetained);

    QCheckBox* cbxTopic = nullptr;
    QLineEdit* edValue = nullptr;
    TPanel* pnlRetained = nullptr;
    QLabel* imgRetained = nullptr;
    QSplitter* spTopicValue = nullptr;
    // Ends the highlight of a new value, iChangedMs after the value that started it.
    std::unique_ptr<TOneShotTimer> tmChanged;
    int iChangedMs = 1000;

public Q_SLOTS:
    void cbxTopicClick();
    void tmChangedTimer();

protected:
    void resizeEvent(QResizeEvent* xEvent) override;
    void showEvent(QShowEvent* xEvent) override;
    void FrameResize();
    TfrVxMqttGuiBase* xMqttFrameF() const;

    QString sTopicSub;

private:
    void ValueShowP(bool fHighlight);
    QString sValue_;
    bool fRetained_ = false;
    bool fValueStale_ = false;
};
