#pragma once
// A vertical, scrollable list of item frames of one class with a title, a toolbar and a
// context menu to add, delete and reorder items; it keeps track of the selected item.
//
// The items are placed one below the other in list order (xList). Items live as children of
// the scroll box's contents; destroying the list lets them go without their parent first, so
// that an item can tell being torn down with its list (no parent) from being deleted on its
// own (parent still set).

#include "Vx/GUI/VxFrLitem.h"
#include "platform/widgets/Controls.h"

#include <QList>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QToolBar;
class QToolButton;

using TfrVxFrLitemList = QList<TfrVxFrLitem*>;
using TItemProc = std::function<void(TfrVxFrLitem* xLi)>;

class TfrVxFrList : public TFrame
{
    Q_OBJECT

public:
    // The "Hinzufügen" action stops at this many items; the program's own add operations
    // do not check it.
    static constexpr int iItemsMax = 100;

    explicit TfrVxFrList(QWidget* AOwner = nullptr);
    ~TfrVxFrList() override;

    int MinItems() const { return iMinItems; }
    // Adds items until Count reaches Value.
    void SetMinItems(int Value);
    TfrVxFrLitem* FrLitem() const { return xFrLitem; }
    virtual void SetFrLitem(TfrVxFrLitem* Value);
    int Count() const { return static_cast<int>(xList.size()); }

    // Assigns the shared 16-pixel images to the actions (run by the constructor).
    virtual void InitImagesP();
    // Drops the selection and destroys every item, last first.
    virtual void ClearP();
    // The selection or the order changed; nothing here.
    virtual void ListItemChangedP();
    // Selects xLi and deletes it as "Entfernen" does; false for nullptr.
    virtual bool fDeleteF(TfrVxFrLitem* xLi);

    // Creates an item of xClassItem, appends it below the others and selects it.
    TfrVxFrLitem* xItemAddF();
    void ActionsUpdateP();
    void IterateItemsP(const TItemProc& xIp) const;
    bool fItemFirstOkF();
    bool fNextF();
    bool fPrevF();

    // The shift of a moved item's top: d × height × 1.1, rounded half to even, so that the
    // item passes its neighbour's edge by 10 %.
    static int iMoveShiftF(int iHeight, int d);

    TfrVxFrLitemClass xClassItem;
    // The items in list order; the list does not own them (they are children of sbx's
    // contents).
    TfrVxFrLitemList xList;

    TPanel* pnlCli = nullptr;
    TPanel* pnlTop = nullptr;
    QLabel* lbTitle = nullptr;
    QToolBar* tbr = nullptr;
    QToolButton* btnAdd = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnMoveUp = nullptr;
    QToolButton* btnMoveDown = nullptr;
    QScrollArea* sbx = nullptr;
    QAction* acAdd = nullptr;
    QAction* acDelete = nullptr;
    QAction* acMoveUp = nullptr;
    QAction* acMoveDown = nullptr;
    QMenu* ppm = nullptr;

public Q_SLOTS:
    void acAddExecute();
    void acDeleteExecute();
    void acMoveUpExecute();
    void acMoveDownExecute();

protected:
    void ItemMoveP(int d);
    // Places the items one below the other in list order at the width of the scroll box.
    void ItemsLayoutP();
    void contextMenuEvent(QContextMenuEvent* xEvent) override;
    bool eventFilter(QObject* xWatched, QEvent* xEvent) override;

    int iMinItems = 0;
    TfrVxFrLitem* xFrLitem = nullptr;
};
