#pragma once
// The program's fly-out: the messages a user must see although the window is in the tray (a
// refused reading, a request without answer), newest on top under the caption "Tessaro", each
// a word-wrapped line of text. A click on a message clears the fly-out and closes it; it slides
// out by itself after a while. It keeps the newest iMessagesKept messages.

#include "Vx/GUI/VxFlyStack.h"

class QLabel;

class TfmFlyMessages : public TfmVxFlyStack
{
    Q_OBJECT

public:
    explicit TfmFlyMessages(QWidget* xParent = nullptr);

    static constexpr int iMessagesKept = 5;

    void AddP(std::unique_ptr<TVxFlyAddOptions> xOptions) override;

    // The texts shown, newest first.
    QStringList MessagesF() const;

    QLabel* lbTitle = nullptr;
    QWidget* pnlStack = nullptr;

protected:
    bool eventFilter(QObject* xWatched, QEvent* xEvent) override;
};
