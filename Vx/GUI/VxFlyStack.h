#pragma once
// A fly-out that shows a vertical stack of messages, newest on top, growing upwards from the
// bottom of the primary screen's work area (the bottom edge stays there).
//
// What a descendant supplies before its first AddP:
// - SetItemStack(container): the control on its form that holds the item controls; the rest
//   of the window (window height minus the container's height at that moment) is the fixed
//   frame part;
// - xItemClass: creates the item control of one message with the container as owner. The item
//   finds its message through xOptionsOfItemF (its tag); its events may call ClearAndClose, or
//   have the item freed after the running handler through xFreeObj and tmFree.
// Messages stay until ClearP, ClearCloseP or destruction; hiding the window keeps them.

#include "Vx/GUI/VxFly.h"
#include "platform/SysUtils.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

// One stacked message. It owns the item control that shows it.
class TVxFlyStackAddOptions : public TVxFlyAddOptions
{
public:
    TVxFlyStackAddOptions() = default;
    explicit TVxFlyStackAddOptions(const QString& sMsg) : sMessage(sMsg) {}
    ~TVxFlyStackAddOptions() override;

    const QString& Message() const { return sMessage; }
    void SetMessage(const QString& sMsg) { sMessage = sMsg; }

    // The item control of this message (null once the item was freed by other means).
    QPointer<QWidget> xWc;

private:
    QString sMessage;
};

// A failed check of the program's own consistency, with the source file and line of the check
// in its message: "Fly: No item stack defined (Vx/GUI/VxFlyStack.cpp, line 88)".
class EAssertionFailed : public Exception
{
public:
    EAssertionFailed(const QString& sMsg, const QString& sSource, int iLine);
};

class TfmVxFlyStack;
// How the tray window creates its fly-out: a factory standing for the class reference.
using TfmVxFlyStackClass = std::function<TfmVxFlyStack*()>;
// How an item control is created for a message, with the item stack as owner.
using TVxFlyItemClass = std::function<QWidget*(QWidget* xOwner)>;

class TfmVxFlyStack : public TfmVxFly
{
    Q_OBJECT

public:
    explicit TfmVxFlyStack(QWidget* xParent = nullptr);
    ~TfmVxFlyStack() override;

    QWidget* ItemStack() const { return wcItemStack; }
    void SetItemStack(QWidget* Value);

    // The options object an item control shows (its tag); nullptr for other widgets.
    static TVxFlyStackAddOptions* xOptionsOfItemF(const QWidget* xItem);

    // Adds a message with the text sMsg and shows the window.
    void AddShowP(const QString& sMsg);

    // Requires the item stack and options of class TVxFlyStackAddOptions (else EAssertionFailed
    // and nothing is added); creates the item, places it and lays the stack out.
    void AddP(std::unique_ptr<TVxFlyAddOptions> xOptions) override;
    void ClearP() override;
    void ShowP() override;

    // Height of the empty stack.
    virtual int iStackHeightMinF();
    // Puts an item control into the stack (parent, top alignment, hand cursor, visible).
    virtual void ItemPlaceP(QWidget* xItem, TVxFlyAddOptions* xOptions);
    // Removes every message and closes the window.
    virtual void ClearCloseP();

    // The messages in order of addition.
    const std::vector<std::unique_ptr<TVxFlyStackAddOptions>>& Items() const { return xList; }

    QTimer* tmFree = nullptr; // 10 ms: frees xFreeObj after the handler that armed it
    // tmFree's tag: the object tmFree frees at its tick.
    QPointer<QObject> xFreeObj;

public Q_SLOTS:
    // For item controls' events: ClearCloseP.
    void ClearAndClose();
    void tmFreeTimer();

protected:
    // Places the items newest first from the top of the stack and fits the window to them,
    // its bottom edge on the work area's bottom.
    void StackLayoutP();

    std::vector<std::unique_ptr<TVxFlyStackAddOptions>> xList;
    TVxFlyItemClass xItemClass;

private:
    int iHeighOffset = 0;
    QPointer<QWidget> wcItemStack;
};
