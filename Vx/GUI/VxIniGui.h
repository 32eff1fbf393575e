#pragma once
// The settings store: remembers the state of registered components in the program's INI file
// (through xIniGlobal) between runs. An owner creates a store, registers components with AddP,
// calls LoadP once they exist and SaveP whenever their state should be written; destroying
// the store writes once more.
//
// Per class (the first row a component belongs to decides):
//   form (TForm)              WindowState, MonitorNum, and by its placement rules Height,
//                             Width, Top, Left
//   frame (TFrame)            Align; Left, Top, Width, Height unless client-aligned; loads only
//                             the height (top/bottom) or width (left/right)
//   action (QAction)          Checked, as Boolean under its name
//   edit (QLineEdit)          Text under its name; an edit that hides its text (any echo mode
//                             but Normal) is a masked edit: scrambled text, and a missing key
//                             empties it
//   check box (QCheckBox)     Checked
//   list box (QListWidget that is no TCheckListBox)
//                             item index (clamped at load); with the addon "hist" also its
//                             items as keys of the section "<name>.<addon>"
//   check-list box (TCheckListBox)
//                             one Boolean per item, keyed by the item text
//   date and time picker (QDateTimeEdit, QDateEdit, QTimeEdit)
//                             the date, or the time for a picker that shows only a time
//   memo (QPlainTextEdit)     its lines in the section "<base>_<name>", keys 0, 1, ...
//   panel (TPanel)            addon "%": size in percent of its parent (edge-aligned panels);
//                             any other addon: its bounds as "(Left,Top,Right,Bottom)"
//   anything else             "Unsupported config item: " at every save
// Setting a text or a check runs the component's change signals as a user's change would.
//
// A pass (LoadP, SaveP) stops at the first error and logs "Config load" through VxLogErrorP,
// followed by the reason; the error goes no further. A damaged or unreadable INI file loads as
// empty, so the components keep their designed state; its reason is logged once, at the first
// LoadP of any store.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TIniFile;
class QWidget;

// The process-wide INI file every store reads and writes through; the main window sets it and
// owns it. Stores never create or free it.
extern TIniFile* xIniGlobal;

class TRegConfig
{
public:
    // sKeyBase := sNameKeyF(AOwner) + sAddon (only sAddon for a nullptr owner). fUnique is
    // accepted and not used.
    TRegConfig(QObject* AOwner, bool fUnique, const QString& sAddon);
    // Runs SaveP (this class's item handling: a descendant's overrides are gone by then).
    virtual ~TRegConfig();
    TRegConfig(const TRegConfig&) = delete;
    TRegConfig& operator=(const TRegConfig&) = delete;

    // Appends an entry; no check of class, nullptr or duplicates. The store does not own tC;
    // an entry whose component has been destroyed counts as nullptr.
    void AddP(QObject* tC, const QString& sAddon = QString());
    // AddP(tC, "hist"), then logs "Invalid config entry: " + sControlPathF(tC) through VxLogP.
    void AddWithHistP(QWidget* tC);

    // Every entry in registration order, inside one error guard (see above).
    void LoadP();
    void SaveP();

    // The INI section of the store.
    QString sKeyBase;

protected:
    // Load or save one component as the table says. Load raises when xIniGlobal is not set
    // and does nothing for nullptr; save does nothing for nullptr or without xIniGlobal.
    virtual void ConfigItemLoadP(QObject* xObj, const QString& sAddon);
    virtual void ConfigItemSaveP(QObject* xObj, const QString& sAddon);

    struct TItem
    {
        QString sAddon;
        QPointer<QObject> xObj;
    };
    QList<TItem> xItems;

private:
    void PassP(bool fSave);
};
