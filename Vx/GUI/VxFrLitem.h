#pragma once
// An item frame of a TfrVxFrList: one row of the list, selected by a click or by the focus.
// Descendants design their own controls and override the virtual hooks; they are created
// only through a TfrVxFrLitemClass, which runs InitP once the object is complete (a virtual
// call from a base constructor would not reach the descendant).

#include "platform/widgets/Controls.h"

#include <QString>

class QMetaObject;
class TfrVxFrList;
class TfrVxFrLitem;

// A class reference to TfrVxFrLitem or a descendant: builds a complete item for its list.
class TfrVxFrLitemClass
{
public:
    using TCreateFunc = TfrVxFrLitem* (*)(TfrVxFrList* AOwner);

    constexpr TfrVxFrLitemClass() = default;
    template <class T> static TfrVxFrLitemClass Of();

    // A new item of the class, owned by AOwner, with its InitP done; nullptr for an empty
    // class reference.
    TfrVxFrLitem* CreateF(TfrVxFrList* AOwner) const;
    bool fAssignedF() const { return CreateF_ != nullptr; }
    const QMetaObject* xMetaF() const { return xMeta_; }

    friend bool operator==(const TfrVxFrLitemClass& a, const TfrVxFrLitemClass& b) { return a.CreateF_ == b.CreateF_; }

private:
    constexpr TfrVxFrLitemClass(TCreateFunc xCreate, const QMetaObject* xMeta) : CreateF_(xCreate), xMeta_(xMeta) {}
    TCreateFunc CreateF_ = nullptr;
    const QMetaObject* xMeta_ = nullptr;
};

class TfrVxFrLitem : public TFrame
{
    Q_OBJECT

public:
    // Builds the design (211x27) for the list AOwner; InitP follows through the class
    // reference. The item's parent is set by the list when it places the item.
    explicit TfrVxFrLitem(TfrVxFrList* AOwner);
    ~TfrVxFrLitem() override;

    // Position in the list's xList; -1 when the item is not in it.
    int Index() const;
    void SelectedP(bool fSelected);

    // Selection hooks; nothing here.
    virtual void DoSelectedP();
    virtual void DoDeselectedP();
    // Tells the list that the item changed (its ListItemChangedP).
    virtual void DoChangedP();
    // Initialisation of the item's own state, run once the item is complete; nothing here.
    virtual void InitP();
    // A description of the item; empty here.
    virtual QString sInfoF() const;

    // The list that owns the item; nullptr once the list has let it go.
    TfrVxFrList* xFrList = nullptr;

public Q_SLOTS:
    // For descendants to connect to their controls' change signals.
    void OnChanged(QObject* Sender = nullptr);
    // The user clicked the item or the focus went into it: it becomes the list's selection.
    void FrameEnter();
    // The focus left the item.
    void FrameExit();

protected:
    void mousePressEvent(QMouseEvent* xEvent) override;

private:
    friend class TfrVxFrList;
    void FocusChangedP(QWidget* xOld, QWidget* xNew);
    bool fContainsF(const QWidget* w) const;
};

template <class T> TfrVxFrLitemClass TfrVxFrLitemClass::Of()
{
    static_assert(std::is_base_of_v<TfrVxFrLitem, T>, "an item class derives from TfrVxFrLitem");
    return TfrVxFrLitemClass(
        [](TfrVxFrList* AOwner) -> TfrVxFrLitem* {
            T* x = new T(AOwner);
            x->InitP();
            return x;
        },
        &T::staticMetaObject);
}
