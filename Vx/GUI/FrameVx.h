#pragma once
// The frame base of the framework: a frame (a child control tree with its own design, placed
// on a page or panel of a window) with a start-up timer, an action list whose executions are
// traced, an active flag, a language identifier and the lookup of the form that holds it.
//
// Construction in two steps. A frame's design is built by its C++ constructors (base first,
// the class's own widgets last); what the frame does with its complete design (for TfrVx:
// naming, registering, the settings stores, InitP) runs in AfterConstructionP, after the
// most derived constructor, so that virtual hooks reach the descendant's overrides. A C++
// constructor cannot do that, so frames are created only through
//     TFrameVx::xCreateF<TMyFrame>(xOwner)
// which constructs and then runs AfterConstructionP. Every frame class has the constructor
//     TMyFrame(QWidget* AOwner, TCreateKey Key)
// that passes Key on to its base; only TFrameVx can make a key, so no frame escapes the
// second step.

#include "platform/widgets/Controls.h"

#include <QtGlobal>
#include <type_traits>

class QAction;
class QTimer;
class TActionList;
class TfrVx;

class TFrameVx : public TFrame
{
    Q_OBJECT

public:
    // Proof that the construction runs inside xCreateF (see the top of this file).
    class TCreateKey
    {
        TCreateKey() = default;
        friend class TFrameVx;
    };

    // Builds the frame with the parent (and owner) AOwner; tmInit is started.
    TFrameVx(QWidget* AOwner, TCreateKey Key);
    ~TFrameVx() override;

    // Creates a frame of class T with owner AOwner: the constructors, then AfterConstructionP.
    template <class T> static T* xCreateF(QWidget* AOwner);

    // When pInstance holds nullptr: creates a frame of class T with owner AOwner, stores it in
    // pInstance and returns true; otherwise returns false and creates nothing.
    template <class T> static bool fCreateOnceF(T*& pInstance, QWidget* AOwner);

    // 200 ms, single shot; its first tick is the frame's delayed start-up step.
    QTimer* tmInit = nullptr;
    // The frame's actions, with the shared 16-pixel images; every execution is traced.
    TActionList* al = nullptr;

    // Language identifier; set from wLCIDDefaultF after construction.
    quint16 wLCID = 0;

    // The frame was entered or clicked last.
    bool Active() const { return fActive; }
    virtual void SetActive(bool Value);

    // 7: German.
    virtual quint16 wLCIDDefaultF() const;
    // Hooks for switching the frame's language; nothing calls them yet.
    virtual bool fTransPrepareF();
    virtual void TransFinalizeP();

    // The form that holds the frame; raises EOwnGeneral "No parent control [name]" when the
    // frame sits in no form.
    TForm* xFmF() const;

    // The frame's own visibility flag (false only after it was hidden explicitly). A frame on
    // a page that is not the current one is "visible" in this sense, though not on screen.
    bool fVisibleF() const;

protected:
    // The second construction step (see the top of this file). Descendants call the
    // inherited one first.
    virtual void AfterConstructionP();

    // First tick of tmInit: stops it. Descendants call the inherited one first.
    virtual void tmInitTimer();

    void FrameEnter();
    void FrameExit();
    // Every action of al: trace it (ActionTraceP). Handled stays false, so the action's own
    // handler runs afterwards.
    void alExecute(QAction* xAction, bool& Handled);

    bool event(QEvent* xEvent) override;

private:
    // A frame that was not hidden on purpose appears with its parent, as a placed control
    // does; Qt leaves a child hidden that joins a parent already on screen.
    void ShowWithParentP();
    void FocusChangedP(QWidget* xOld, QWidget* xNow);

    bool fActive = false;

    friend class TfrVx;
};

template <class T> T* TFrameVx::xCreateF(QWidget* AOwner)
{
    static_assert(std::is_base_of_v<TFrameVx, T>, "frames derive from TFrameVx");
    T* x = new T(AOwner, TCreateKey());
    if constexpr (requires {
                      T::FrBaseSetP(nullptr);
                      T::xFrBaseF();
                  }) {
        // The destructor clears the class-wide single instance of the frame's own class
        // (a destructor cannot reach a descendant's class functions).
        x->FrBaseSetFn_ = &T::FrBaseSetP;
        x->xFrBaseFn_ = &T::xFrBaseF;
    }
    try {
        static_cast<TFrameVx*>(x)->AfterConstructionP();
        static_cast<TFrameVx*>(x)->ShowWithParentP();
    } catch (...) {
        // A frame whose construction failed is destroyed, as any half-built object is.
        delete x;
        throw;
    }
    return x;
}

template <class T> bool TFrameVx::fCreateOnceF(T*& pInstance, QWidget* AOwner)
{
    if (pInstance != nullptr)
        return false;
    pInstance = xCreateF<T>(AOwner);
    return true;
}
