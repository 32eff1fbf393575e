#pragma once
// The shared resource form: a window that is never shown and holds what many forms and frames
// share: the image lists (actions, tool bars, menus and item frames refer to pictures of iml16
// by index), the two tray icons, and two small services of the GUI thread: running a procedure
// shortly afterwards from the event loop (RunAsyncP) and freeing objects after the event
// handler that asked for it has returned (FreeP). Paint-box helpers draw list images centred.
//
// Also here: the image list (TImageList), the action list whose actions show its images and
// report every execution to the list first (TActionList), and the paint box (TPaintBox).

#include "platform/widgets/Controls.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>

class QAction;
class QPainter;
class QPaintEvent;
class QTimer;

// A parameterless procedure (closure) for RunAsyncP.
using TProc = std::function<void()>;

// Pictures of one size, addressed by index. A picture of another size is scaled on AddP.
class TImageList : public QObject
{
    Q_OBJECT

public:
    TImageList(int iWidth, int iHeight, QObject* xOwner = nullptr);

    int Width() const { return iWidth_; }
    int Height() const { return iHeight_; }
    int Count() const { return static_cast<int>(Images_.size()); }

    // Appends a picture; returns its index.
    int AddP(const QPixmap& Pm);
    // Replaces picture iIdx; raises EListError outside the list.
    void ReplaceP(int iIdx, const QPixmap& Pm);
    void ClearP();

    // The picture at iIdx; a null pixmap (QIcon: a null icon) outside the list.
    QPixmap xPixmapF(int iIdx) const;
    QIcon xIconF(int iIdx) const;

    // Draws picture iIdx with its top-left corner at (x, y); a disabled picture is drawn
    // greyed. Nothing is drawn for an index outside the list.
    void DrawP(QPainter& Canvas, int x, int y, int iIdx, bool fEnabled = true) const;

private:
    QPixmap Fitted(const QPixmap& Pm) const;

    int iWidth_;
    int iHeight_;
    QList<QPixmap> Images_;
};

// Image of an action: the index into an image list travels with the action (property
// "imageIndex"), and the action shows that picture as its icon. iml nullptr: the shared
// 16-pixel list. A negative index (or one outside the list) removes the icon.
void SetImageIndexP(QAction* xAction, int iIdx, const TImageList* iml = nullptr);
// -1 when the action has no image index.
int iImageIndexF(const QAction* xAction);

// A list of actions with a shared image list. Every execution of an action created through
// xActionF first runs the list's OnExecute; unless that sets Handled, the action's own
// handler runs afterwards. Further slots connected to QAction::triggered run after both.
class TActionList : public QObject
{
    Q_OBJECT

public:
    explicit TActionList(QObject* xOwner = nullptr, TImageList* xImages = nullptr);

    // Creates an action owned by the list's owner (so that the action's owner chain leads to
    // the form), named sName, with caption and hint sCaption, category sCategory and image
    // iImageIndex of Images.
    QAction* xActionF(const QString& sName, const QString& sCaption, const TProc& OnExecuteAction, int iImageIndex = -1,
                      const QString& sCategory = QString());

    // The images of the actions; setting it renews every action's icon.
    TImageList* Images() const { return xImages_; }
    void SetImagesP(TImageList* xImages);

    const QList<QAction*>& Actions() const { return Actions_; }

    // Runs before the action's own handler; Handled true skips that handler.
    std::function<void(QAction* xAction, bool& Handled)> OnExecute;

private:
    QPointer<TImageList> xImages_;
    QList<QAction*> Actions_;
};

// A plain area whose contents the program paints in OnPaint. Canvas() is the painter while
// OnPaint runs (Qt paints a widget only inside its paint event) and nullptr otherwise.
class TPaintBox : public QWidget
{
    Q_OBJECT

public:
    explicit TPaintBox(QWidget* xParent = nullptr);

    QPainter* Canvas() const { return xCanvas_; }

    int Tag = 0;
    std::function<void(QObject* Sender)> OnPaint;

protected:
    void paintEvent(QPaintEvent* xEvent) override;

private:
    QPainter* xCanvas_ = nullptr;
};

// Where a picture of size ImageSize sits centred in a box of size BoxSize: half the
// difference on each axis, the division truncated toward zero (so a box smaller than the
// picture gives a negative offset).
QPoint ptCenteredImageF(const QSize& BoxSize, const QSize& ImageSize);

// Indexes of iml16 that the forms and frames of this program use. Index 1 is the frame close
// action's picture before InitP, iImgFrClose after it.
namespace VxImg {
inline constexpr int iImgFrCloseDesign = 1;
inline constexpr int iImgAdd = 2;
inline constexpr int iImgMoveDown = 4;
inline constexpr int iImgMoveUp = 7;
inline constexpr int iImgConnect = 10;
inline constexpr int iImgDisconnect = 11;
inline constexpr int iImgLogToClipboard = 12;
inline constexpr int iImgLogClear = 13;
inline constexpr int iImgSubList = 14;
inline constexpr int iImgShow = 15;
inline constexpr int iImgExit = 16;
inline constexpr int iImgSaveToFile = 17;
inline constexpr int iImgCopy = 18;
inline constexpr int iImgPublish = 19;
inline constexpr int iImgRetained = 64;
inline constexpr int iImgDelete = 80;
inline constexpr int iImgFrClose = 93;
// Number of pictures in iml16 (indexes 0 .. 138; those not listed above are empty).
inline constexpr int iIml16Count = 139;
} // namespace VxImg

// The shared resource form. The program creates its instance (TfmRes, a descendant) before
// the main window; F() returns it. Code that runs without the program (tests, tools) gets one
// created on the first call of F().
//
// Tray icons: xIconTnaOkF() (normal) and xIconTnaErrorF() (error: red, with an exclamation
// mark, unmistakable beside the normal one). Static: they need no instance.
class TfmVxRes : public TForm
{
    Q_OBJECT

public:
    explicit TfmVxRes(QWidget* xParent = nullptr);
    ~TfmVxRes() override;

    // The live resource form: the first one created and not yet destroyed; when there is
    // none, one is created and destroyed when the application object ends.
    static TfmVxRes* F();

    // 16x16 pictures at the indexes of VxImg; 32x32 (empty); 10x10 (six small glyphs: close,
    // add, up, down, left, right).
    TImageList* iml16 = nullptr;
    TImageList* iml32 = nullptr;
    TImageList* iml10 = nullptr;
    // 10 ms, single shot; runs the procedure of RunAsyncP.
    QTimer* tmHelper = nullptr;

    static QIcon xIconTnaOkF();
    static QIcon xIconTnaErrorF();

    // Does nothing here. The constructor calls it last; being a constructor, it reaches only
    // this class's version, so a descendant runs its own set-up in its own constructor.
    virtual void InitP();

    // Runs proc once from the event loop about 10 ms later, replacing a procedure that has
    // not run yet (and restarting the wait). GUI thread only. An exception of proc reaches
    // the application's exception handling; proc is not retried.
    void RunAsyncP(const TProc& proc);

    // Frees xObj about 10 ms later from the event loop (together with every object handed
    // over before that tick, in hand-over order). nullptr: nothing happens. An object
    // handed over must not be used afterwards; one that is destroyed otherwise before the
    // tick is skipped. A later RunAsyncP before the tick replaces the freeing; the objects
    // then wait for the next FreeP tick (or the form's destruction).
    void FreeP(QObject* xObj);

    // Objects waiting for the deferred free, in hand-over order (freed ones drop out).
    QList<QObject*> PendingFreeF() const;

    // Draws picture iIdx of iml (nullptr: iml16) centred on the paint box; nothing for an
    // index outside the list or outside the box's paint event.
    void PbxPaintImageP(TPaintBox* tPbx, int iIdx, const TImageList* iml = nullptr) const;
    // When Sender is a paint box: PbxPaintImageP with its Tag as index.
    void PbxPaintTagImageImlP(QObject* Sender, const TImageList* iml) const;
    // A paint box's OnPaint for boxes whose Tag is an index into iml16.
    void PbxPaintTagImageP(QObject* Sender) const;

private:
    void tmHelperTimer();
    void FreeCollectedP();

    QList<QPointer<QObject>> xSlFree;
    TProc procH;
};
