#pragma once
// The managed frame TfrVx and the registry of all live managed frames (TVxFrames).
//
// A managed frame gets a unique component name ("fr" + class name + the smallest free number
// among its owner's components), is listed in TVxFrames::F() while it lives, logs its life
// cycle ("Create [name]", "Show [name]", "Hide [name]", "Destroy [name]"), owns two settings
// stores (xRegConf, loaded right after InitP; xConfOnShow, loaded at the first tmInit tick),
// has a close action (acFrClose) that hides it and, with FreeOnClose, frees it shortly
// afterwards through the resource form, and takes the page it sits on along when it is
// destroyed. Create frames with TFrameVx::xCreateF<T>(owner) (see FrameVx.h).
//
// Single instance per class. xCreateOnceF<T>(owner) returns the one frame of class T,
// creating it when none exists. A class that keeps its single instance in a slot of its own
// declares both class functions, hiding the base ones:
//
//     static void FrBaseSetP(TfrVx* xFr) { xFrBase_ = xFr; }
//     static TfrVx* xFrBaseF() { return xFrBase_; }
//     static inline QPointer<TfrVx> xFrBase_;
//
// Without them (as in TfrVx) the instance is found in the registry. Destroying a frame clears
// its class's slot (FrBaseSetP(nullptr)) when the slot holds that frame.
//
// Destruction: ~TfrVx logs, unregisters, hides, saves the stores and frees the page. A C++
// destructor reaches only TfrVx's own HideP, and by then the descendant's members are gone;
// a descendant whose HideP override must run at destruction, or whose log lines are routed
// back into the frame itself, calls BeforeDestructionP() first in its own destructor.

#include "Vx/GUI/FrameVx.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QMenu;
class QMenuBar;
class TRegConfig;

// An application notification handed to NotificationP.
struct TNotifyData
{
    QString sName;
    QVariant Data;
};

class TfrVx : public TFrameVx
{
    Q_OBJECT

public:
    TfrVx(QWidget* AOwner, TCreateKey Key);
    ~TfrVx() override;

    // Components of the design.
    QAction* acFrClose = nullptr;   // category "Frame", "Schließen"; hidden until CanClose
    QMenu* ppm = nullptr;           // the frame's context menu
    QMenu* mniPopIntView = nullptr; // "Ansicht" in ppm, holds acFrClose
    // Menus the frame adds to its form's menu bar while it sits in that form (mmn itself is
    // never shown). Each top-level menu goes before the first menu of the form's bar whose
    // property "groupIndex" is larger (no property: 0). Merged at the end of construction
    // and whenever the frame gets a new parent; taken out when it leaves or is destroyed.
    QMenuBar* mmn = nullptr;

    // Public fields.
    bool fUnique = false; // the single instance of its class (set by xCreateOnceF)
    bool fMenuPosAddDone = false;
    int iSPosDefault = 0;
    TRegConfig* xRegConf = nullptr;    // loaded right after InitP
    TRegConfig* xConfOnShow = nullptr; // loaded at the first tmInit tick
    QPointer<TfrVx> xFrMaster;

    // Properties.
    bool CanClose() const { return fCanClose; }
    void SetCanClose(bool Value);
    bool CanDuplicate() const { return fCanDuplicate; }
    virtual void SetCanDuplicate(bool Value);
    bool FreeOnClose() const { return fFreeOnClose; }
    void SetFreeOnClose(bool Value) { fFreeOnClose = Value; }
    QString Caption() const { return sCaption; }
    virtual void SetCaption(const QString& Value);
    int CurrentScreen() const { return iCurrentScreen; }
    void SetCurrentScreen(int Value) { iCurrentScreen = Value; }
    int CurrentScreenPos() const { return iCurrentScreenPos; }
    void SetCurrentScreenPos(int Value) { iCurrentScreenPos = Value; }

    // Class functions of the single instance (see the top of this file): none kept here.
    static void FrBaseSetP(TfrVx* xFr);
    static TfrVx* xFrBaseF();

    // The single frame of class T (or a descendant), created with AOwner (default: the
    // application's main window) when none exists; marked fUnique and hidden.
    template <class T> static T* xCreateOnceF(QWidget* AOwner = nullptr);
    // xCreateOnceF, then placed on xParent (default: the main window), aligned to the client
    // area when it has no alignment, and shown (ShowP).
    template <class T> static T* xCreateOnceShowF(QWidget* AOwner = nullptr, QWidget* xParent = nullptr);

    // The class key: the class name without its "T" and the lower-case prefix after it
    // (TfrVxMqttGui gives VxMqttGui).
    template <class T> static QString sFrKeyF() { return sFrKeyF(T::staticMetaObject); }
    static QString sFrKeyF(const QMetaObject& xClass);

    // Virtual hooks, in the order of the design.
    virtual void ResizeFinalP();                        // once, at the first aligned resize
    virtual void NotificationP(const TNotifyData& xNd); // nothing here
    virtual QString sInfoF() const;                     // Caption
    virtual void InitP();     // CanClose, FreeOnClose, close picture; descendants call it first
    virtual void InitDoneP(); // loads xRegConf
    virtual void ShowP();     // "Show [name]", shows the frame and all its parents
    virtual void HideP();     // "Hide [name]", hides the frame
    virtual bool fCanCloseF() const;

    // HideP; with FreeOnClose also detaches the frame and hands it to the deferred free.
    void DoHideP();
    void ActivateFrameP();
    // Registers tC with key addition sAddon in xRegConf / xConfOnShow.
    void ConfigItemAddP(QObject* tC, const QString& sAddon = QString());
    void ConfigItemAddOnShowP(QObject* tC, const QString& sAddon = QString());

    // Has the on-show store been loaded / has HideP run.
    bool fShowDoneF() const { return fShowDone; }
    bool fHidingF() const { return fHiding; }
    // The destruction has begun: the frame may be only partly there (its descendant's part
    // is gone once ~TfrVx runs). Whoever forwards work to a frame (log lines) checks this.
    bool fDestroyingF() const { return fDestructionBegun; }

protected:
    void AfterConstructionP() override;
    void tmInitTimer() override;
    void acFrCloseExecute();
    void FrameResize();

    // Runs the first half of the destruction (log, unregister, HideP, note the page, clear
    // the class slot) while the descendant is still whole; ~TfrVx skips what ran here.
    void BeforeDestructionP();

    void resizeEvent(QResizeEvent* xEvent) override;
    bool event(QEvent* xEvent) override;
    bool eventFilter(QObject* xWatched, QEvent* xEvent) override;

    bool fResizeFinalDone = false;
    bool fCanClose = false;
    bool fCanDuplicate = false;
    bool fFreeOnClose = false;
    QString sCaption;
    bool fDoNotSaveInReg = false;
    bool fDoNotColorBorder = false;
    int iCurrentScreen = 0;
    int iCurrentScreenPos = 0;

private:
    static TfrVx* xFindOnceP(const QMetaObject& xClass, TfrVx* (*xFrBase)());
    static QWidget* xMainWindowF();
    // The page of a page control (QTabWidget) that holds the frame directly, or nullptr.
    QWidget* xOwnPageF() const;

    void MenuMergeP();
    void MenuUnmergeP();

    bool fHiding = false;
    bool fShowDone = false;
    QPointer<QMenuBar> xMenuMergedInto_;
    bool fDestructionBegun = false;
    QPointer<QWidget> xPage_;
    void (*FrBaseSetFn_)(TfrVx*) = nullptr;
    TfrVx* (*xFrBaseFn_)() = nullptr;

    friend class TFrameVx;
};

// The registry of all live managed frames, in order of creation. It does not own them.
class TVxFrames
{
public:
    // The one registry of the process.
    static TVxFrames& F();

    // The first frame (from the oldest) whose class is xClass or derives from it; nullptr
    // when none.
    TfrVx* xFrOfClassF(const QMetaObject& xClass) const;
    template <class T> T* xFrOfClassF() const { return static_cast<T*>(xFrOfClassF(T::staticMetaObject)); }

    const QList<TfrVx*>& List() const { return Frames_; }
    int Count() const { return static_cast<int>(Frames_.size()); }
    bool fContainsF(const TfrVx* xFr) const { return Frames_.contains(xFr); }

private:
    friend class TfrVx;
    void AddP(TfrVx* xFr) { Frames_.append(xFr); }
    void RemoveP(TfrVx* xFr) { Frames_.removeOne(xFr); }

    QList<TfrVx*> Frames_;
};

template <class T> T* TfrVx::xCreateOnceF(QWidget* AOwner)
{
    static_assert(std::is_base_of_v<TfrVx, T>, "managed frames derive from TfrVx");
    if (AOwner == nullptr)
        AOwner = xMainWindowF();
    auto* x = static_cast<T*>(xFindOnceP(T::staticMetaObject, &T::xFrBaseF));
    if (x == nullptr) {
        x = TFrameVx::xCreateF<T>(AOwner);
        T::FrBaseSetP(x);
    }
    x->fUnique = true;
    x->hide();
    return x;
}

template <class T> T* TfrVx::xCreateOnceShowF(QWidget* AOwner, QWidget* xParent)
{
    if (xParent == nullptr)
        xParent = xMainWindowF();
    T* x = xCreateOnceF<T>(AOwner);
    x->setParent(xParent);
    if (eAlignF(x) == TAlign::alNone)
        SetAlignP(x, TAlign::alClient);
    x->ShowP();
    return x;
}
