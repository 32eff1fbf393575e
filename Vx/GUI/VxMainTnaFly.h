#pragma once
// The base of a main window that lives in the notification area ("tray"): the tray icon with
// its three states (normal, blinking, error), closing that sends the window to the tray while
// only "Beenden" (or SIGTERM, SIGINT, the end of the desktop session) ends the program, a log
// page with a bounded list, the option "Beim Start minimieren" ([General] Minimize in the
// program's INI file), the report of every exception that reaches the event loop (error icon
// plus log line, a message box only while the window is open) and an optional fly-out window.
//
// Where the desktop has no tray, closing and minimising never leave the program running but
// unreachable: the window minimises normally (it keeps its taskbar entry) and goes into the
// tray as soon as a tray appears; when the tray goes away the window comes back minimised.
//
// Construction in two steps: the constructors build the design (components, captions,
// layout; a descendant adds its controls and sets imgTnaOk's picture in its constructor);
// FormCreate then runs with the whole object in place, so that the descendant's InitP,
// IniLoadP and FormCreate overrides take part. Windows are therefore created only through
//     TfmVxMainTnaFly::xCreateF<TfmMine>(...)
// and every descendant has a constructor whose first parameter is TCreateKey, passed on to
// its base. The end mirrors it: FormDestroy runs once, with the whole object in place, when a
// close is allowed ("Beenden", the orderly end), when the application quits, or from
// DestroyP; the destructor runs only the base part for a window that ended otherwise.
//
// What a descendant overrides (calling the inherited operation first unless said otherwise):
// - InitP: field defaults (fFlyAble, xFlyClass, xDtBlinkDuration, tmBlink's interval,
//   iMinimizeAfterMs, fLogTimestamp, captions), run early in FormCreate;
// - LogP: where log lines go (may replace the base list entirely, without inherited call);
// - AppMinimizeP: runs whenever the window goes to the tray (e.g. to save settings);
// - StartupDoneP / tmInitTimer: the start-up step 10 ms after the event loop starts;
// - RestoreP, IniLoadP, IniSaveP: bringing the window back, its own INI keys;
// - FormCreate / FormDestroy: the descendant's creation and end (hooks, settings stores);
// - fTrayAvailableF: only tests (whether the desktop has a tray).
// Protected fields a descendant sets: fIniIsGlobalUsed (it frees xIni itself), sDataDir,
// sSect, iMinimizeAfterMs, xDtBlinkDuration, fFlyAble, fLogTimestamp, xIni, xFlyClass, fmFly.

#include "Vx/GUI/VxFlyStack.h"
#include "platform/widgets/Controls.h"

#include <QDateTime>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <type_traits>

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QTabWidget;
class TActionList;
class TIniFile;

// Tray icon state: normal image, image alternating with the error image, error image.
enum class TTNAState
{
    tsOk,
    tsBlink,
    tsError,
};

// A timer with a number of the program's own (tmBlink keeps its blink phase in it).
class TTimer : public QTimer
{
    Q_OBJECT

public:
    using QTimer::QTimer;
    int Tag = 0;
};

// An invisible holder of a picture on a form (the tray icons are kept in two of them). It
// shows the picture when it is made visible.
class TImage : public QLabel
{
    Q_OBJECT

public:
    explicit TImage(QWidget* xParent = nullptr);
    const QIcon& Picture() const { return Picture_; }
    void SetPictureP(const QIcon& Picture);

private:
    QIcon Picture_;
};

class TfmVxMainTnaFly : public TForm
{
    Q_OBJECT

public:
    // Proof that the construction runs inside xCreateF (see the top of this file).
    class TCreateKey
    {
        TCreateKey() = default;
        friend class TfmVxMainTnaFly;
    };

    explicit TfmVxMainTnaFly(TCreateKey Key, QWidget* xParent = nullptr);
    ~TfmVxMainTnaFly() override;

    // Constructs a window of class T (arguments after the key) and runs FormCreate. When
    // FormCreate raises, the window is destroyed and the exception goes on.
    template <class T, class... TArgs> static T* xCreateF(TArgs&&... Args);

    // Runs FormDestroy (once) and deletes the window.
    void DestroyP();

    // Sets the tray icon to the state: the blink timer runs exactly in tsBlink; the image is
    // the normal one in tsOk and in the blink phase 0, else the error image.
    void TNAStateP(TTNAState eState);
    // Starts (or lengthens) a blink of xDtBlinkDuration.
    void BlinkP();
    TTNAState eTNAStateF() const { return eTNAState_; }

    // The tray icon.
    QSystemTrayIcon* xTrayIconF() const { return T_NID; }
    // The window is in the tray (hidden by a minimise while a tray exists).
    bool fInTrayF() const { return fInTray_; }
    // Closing is allowed (set by "Beenden" and the orderly end).
    bool fWmQuitF() const { return fWmQuit; }

    // Puts sIn (with a "hh:mm:ss zzz " time stamp when fLogTimestamp) at the top of lbxLog,
    // after removing the oldest entries beyond 5999. The project's VxLogP ends here.
    virtual void LogP(const QString& sIn);
    // Shows the window, restores and activates it (a left click on the icon, "Anzeigen").
    virtual void RestoreP();

    // Components, in the order of the design.
    QTimer* tmInit = nullptr;    // 10 ms after the event loop starts: tmInitTimer (once)
    QTimer* tmMini = nullptr;    // the delayed start-up minimise
    QLineEdit* edStat = nullptr; // status line in pnlBtm
    TTimer* tmBlink = nullptr;   // 800 ms; Tag: blink phase 0/1
    TImage* imgTnaOk = nullptr;  // normal tray icon (the descendant may set its own picture)
    QTabWidget* pc = nullptr;
    QWidget* tshMain = nullptr;
    QWidget* tshLog = nullptr;
    QWidget* tshOptions = nullptr;
    QListWidget* lbxLog = nullptr; // the log, newest first, at most 6000 entries
    QMenu* ppmLog = nullptr;       // the log list's context menu (filled by the descendant)
    TActionList* al = nullptr;
    QAction* acLogClear = nullptr;
    QAction* acLogCopy = nullptr;
    QAction* acLogSaveToFile = nullptr;
    QCheckBox* cbxMinimize = nullptr;
    TImage* imgTnaError = nullptr; // error tray icon
    QMenu* ppmMain = nullptr;      // tray menu: "Anzeigen", "Beenden"
    QAction* acShow = nullptr;
    QAction* acExit = nullptr;
    TPanel* pnlVersion = nullptr;
    QLabel* lbVersion = nullptr;
    QLabel* lbVersionT = nullptr;
    QLabel* lbCompany = nullptr;
    QLabel* lbProgName = nullptr;
    TPanel* pnlBtm = nullptr;
    QTimer* tmTrayCheck = nullptr; // watches whether the desktop has a tray

    // Number of entries the log list keeps.
    static constexpr int ciLogMax = 6000;
    // Characters of the tray tooltip.
    static constexpr int ciTipMax = 60;

public Q_SLOTS:
    // Mouse-down on the main page: ClickAll (bound to nothing by the base).
    void tshMainMouseDown();

protected:
    // Field defaults and captions; see the top of this file.
    virtual void InitP();
    // The window goes to the tray: marks the start-up minimise as done, stops tmMini, hides
    // the window (minimises it normally where there is no tray), normal icon.
    virtual void AppMinimizeP(QObject* Sender);
    // The start-up minimise: with cbxMinimize ticked and the window not minimised yet, at once
    // (iMinimizeAfterMs 0) or after iMinimizeAfterMs.
    virtual void StartupDoneP();
    // [General] Minimize <-> cbxMinimize.
    virtual void IniSaveP();
    virtual void IniLoadP();
    // Whether the desktop has a tray now.
    virtual bool fTrayAvailableF() const;
    // The time the blink compares with (tests substitute a clock).
    virtual QDateTime xNowF() const;

    // Creation: first page, InitP, tray icon, application hooks (exception report, orderly
    // end, session end), INI file (sDataDir + program file name + ".ini"), IniLoadP, tooltip
    // (the application's display name, which the program sets to "tessaro"), fly-out,
    // version, placed in the screen's centre. Raises EOwnUnexpected when imgTnaOk has no
    // picture.
    virtual void FormCreate();
    // The end: tray icon removed, IniSaveP, xIni freed unless fIniIsGlobalUsed. Runs once.
    virtual void FormDestroy();
    // FormShow: normal icon.
    virtual void FormShow();
    // The close request: allowed only with fWmQuit; otherwise the window goes to the tray.
    virtual void FormCloseQuery(bool& CanClose);
    // A click on the form cancels a pending start-up minimise.
    void ClickAll();

    // Handlers of the timers and actions.
    virtual void tmInitTimer();
    void tmMiniTimer();
    void tmBlinkTimer();
    void acLogClearExecute();
    void acLogCopyExecute();
    void acLogSaveToFileExecute();
    void acShowExecute();
    void acExitExecute();

    // The tray icon was clicked: a left click restores; the menu is the icon's context menu.
    void WMTrayIcon(QSystemTrayIcon::ActivationReason eReason);
    // Every exception that reaches the event loop: default cursor, a message box while the
    // window is open (else the log page comes to the front), "Error: " + message to LogP,
    // error icon.
    void AppExceptionP(QObject* Sender, const std::exception& E);
    // The tray tooltip: the first 60 characters of sTip.
    void TNATipP(const QString& sTip);

    // Minimises the application: AppMinimizeP.
    void MinimizeAppP();

    void showEvent(QShowEvent* xEvent) override;
    void closeEvent(QCloseEvent* xEvent) override;
    void changeEvent(QEvent* xEvent) override;
    void mousePressEvent(QMouseEvent* xEvent) override;

    bool fIniIsGlobalUsed = false;
    QString sDataDir;
    QString sSect;
    int iMinimizeAfterMs = 0;
    std::chrono::milliseconds xDtBlinkDuration{60000}; // length of one blink (the program: 2 s)
    bool fFlyAble = false;
    bool fLogTimestamp = false;
    TIniFile* xIni = nullptr;
    TfmVxFlyStackClass xFlyClass;
    QPointer<TfmVxFlyStack> fmFly;

private:
    void AfterConstructionP();
    void TrayCheckP();
    void HideToTrayP();
    void OrderlyEndP();
    // Runs Proc; an exception goes to the application's report (as from the event loop)
    // instead of further up: for the actions' handlers, and for ends of the window that run
    // outside an event handler or must not stop the program's end.
    void GuardedP(const std::function<void()>& Proc);

    bool fWasMinimized = false;
    bool fWmQuit = false;
    QDateTime xBlinkStart;
    QSystemTrayIcon* T_NID = nullptr; // the notification-area icon

    TTNAState eTNAState_ = TTNAState::tsOk;
    bool fDestroyed_ = false;
    bool fInTray_ = false;
    bool fTrayKnown_ = false; // the tray was present at the last check
    bool fMinimizing_ = false;
};

template <class T, class... TArgs> T* TfmVxMainTnaFly::xCreateF(TArgs&&... Args)
{
    static_assert(std::is_base_of_v<TfmVxMainTnaFly, T>, "tray windows derive from TfmVxMainTnaFly");
    T* x = new T(TCreateKey(), std::forward<TArgs>(Args)...);
    try {
        static_cast<TfmVxMainTnaFly*>(x)->AfterConstructionP();
    } catch (...) {
        delete x;
        throw;
    }
    return x;
}
