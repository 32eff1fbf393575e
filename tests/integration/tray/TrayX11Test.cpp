// The tray window on a real X server (a private Xvfb) with trayer as the tray host: the icon
// is embedded, a click on it restores the window, its menu holds "Anzeigen" and "Beenden";
// without a tray host closing minimises normally, and a tray that appears later takes the
// window. A fly-out leaves the keyboard focus where it is. A program built on the window
// ends with exit code 0 and written settings on SIGTERM, SIGINT and the session's end.

#include "Vx/GUI/VxFly.h"
#include "Vx/GUI/VxMainTnaFly.h"
#include "Vx/GUI/VxRes.h"
#include "tests/support/TestGlue.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::fWaitForF;

namespace {

class TfmTrayX11 : public TfmVxMainTnaFly
{
    Q_OBJECT

public:
    explicit TfmTrayX11(TCreateKey Key) : TfmVxMainTnaFly(Key) { imgTnaOk->SetPictureP(TfmVxRes::xIconTnaOkF()); }
};

struct TFormDeleter
{
    void operator()(TfmVxMainTnaFly* x) const { x->DestroyP(); }
};
using TFormPtr = std::unique_ptr<TfmTrayX11, TFormDeleter>;

TFormPtr CreateShownP()
{
    TFormPtr fm(TfmVxMainTnaFly::xCreateF<TfmTrayX11>());
    fm->edStat->setText(u"Messwert 12,345 übertragen"_s);
    fm->show();
    EXPECT_TRUE(fWaitForF([&] { return fm->isVisible() && fm->windowHandle() && fm->windowHandle()->isExposed(); }));
    return fm;
}

// trayer as the desktop's tray, for as long as the object lives.
class TTrayHost
{
public:
    TTrayHost()
    {
        xProc_.setProcessChannelMode(QProcess::MergedChannels);
        xProc_.start(u"trayer"_s, {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"pixel"_s,
                                   u"--width"_s, u"200"_s, u"--height"_s, u"32"_s, u"--SetDockType"_s, u"false"_s,
                                   u"--transparent"_s, u"false"_s});
        fStarted =
            xProc_.waitForStarted(5000) && fWaitForF([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
    }
    ~TTrayHost()
    {
        TestSupport::StopProcessP(xProc_);
        fWaitForF([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 5000);
    }
    bool fStarted = false;

private:
    QProcess xProc_;
};

bool fXdotoolP(const QStringList& Args)
{
    return TestSupport::fRunF(u"xdotool"_s, Args);
}

bool fClickP(const QPoint& xAt, int iButton)
{
    return fXdotoolP(
        {u"mousemove"_s, QString::number(xAt.x()), QString::number(xAt.y()), u"click"_s, QString::number(iButton)});
}

// The icon sits in trayer's panel at the top right of the screen. Until the tray has taken it
// in, its window stands at the screen's origin.
bool fIconEmbeddedF(const TfmVxMainTnaFly& fm)
{
    const QRect r = fm.xTrayIconF()->geometry();
    return fm.xTrayIconF()->isVisible() && r.isValid() && r.left() > 0 && r.width() > 0 && r.height() > 0;
}

void ShotP(QWidget& w, const QString& sName)
{
    QDir().mkpath(QStringLiteral(TESSARO_SHOT_DIR));
    EXPECT_TRUE(w.grab().save(QStringLiteral(TESSARO_SHOT_DIR) + u'/' + sName)) << sName.toStdString();
}

} // namespace

TEST(TrayX11, WithoutTrayHostClosingMinimisesNormally)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "a tray host runs already";
    auto fm = CreateShownP();
    fm->close();
    ASSERT_TRUE(fWaitForF([&] { return fm->isMinimized(); }));
    EXPECT_FALSE(fm->isHidden());
    EXPECT_FALSE(fm->fInTrayF());
    EXPECT_FALSE(fm->fWmQuitF());
    // The start-up minimise takes the same road.
    fm->RestoreP();
    ASSERT_TRUE(fWaitForF([&] { return !fm->isMinimized(); }));
}

TEST(TrayX11, TrayHostShowsIconClickRestoresMenuEnds)
{
    TTrayHost Host;
    ASSERT_TRUE(Host.fStarted);
    auto fm = CreateShownP();
    ASSERT_TRUE(fWaitForF([&] { return fIconEmbeddedF(*fm); }, 10000));

    // Screenshots of the three pages, for a look at captions and layout.
    fm->LogP(u"Verbindung zu 127.0.0.1:1883 hergestellt"_s);
    fm->LogP(u"Error: Messmittel antwortet nicht"_s);
    for (int i = 0; i < fm->pc->count(); ++i) {
        fm->pc->setCurrentIndex(i);
        QCoreApplication::processEvents();
        ShotP(*fm, u"tray_window_%1.png"_s.arg(i));
    }
    fm->pc->setCurrentIndex(0);

    // The close button sends the window to the tray.
    fm->close();
    EXPECT_TRUE(fm->isHidden());
    EXPECT_TRUE(fm->fInTrayF());
    EXPECT_TRUE(fIconEmbeddedF(*fm));

    // A left click on the icon brings it back.
    const QPoint xIcon = fm->xTrayIconF()->geometry().center();
    ASSERT_TRUE(fClickP(xIcon, 1));
    ASSERT_TRUE(fWaitForF([&] { return fm->isVisible(); })) << "the click did not restore the window";
    EXPECT_FALSE(fm->fInTrayF());

    // A right click opens the menu "Anzeigen", "Beenden".
    fm->close();
    ASSERT_TRUE(fm->fInTrayF());
    ASSERT_TRUE(fClickP(xIcon, 3));
    ASSERT_TRUE(fWaitForF([&] { return fm->ppmMain->isVisible(); })) << "no menu on the right click";
    QStringList Texts;
    for (const QAction* a : fm->ppmMain->actions())
        Texts.append(a->text());
    EXPECT_EQ(Texts, (QStringList{u"Anzeigen"_s, u"Beenden"_s}));
    EXPECT_TRUE(fm->isHidden()) << "the right click alone does not restore";
    ShotP(*fm->ppmMain, u"tray_menu.png"_s);

    // "Beenden" from the menu ends the window: the icon goes.
    const QPoint xExit = fm->ppmMain->mapToGlobal(fm->ppmMain->actionGeometry(fm->acExit).center());
    ASSERT_TRUE(fClickP(xExit, 1));
    ASSERT_TRUE(fWaitForF([&] { return fm->fWmQuitF(); })) << "Beenden was not run";
    EXPECT_FALSE(fm->xTrayIconF()->isVisible());
    EXPECT_TRUE(fm->isHidden());
}

TEST(TrayX11, TrayAppearingLaterTakesTheMinimisedWindow)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    auto fm = CreateShownP();
    fm->tmTrayCheck->setInterval(20);
    fm->close();
    ASSERT_TRUE(fWaitForF([&] { return fm->isMinimized(); }));
    ASSERT_FALSE(fm->fInTrayF());
    TTrayHost Host;
    ASSERT_TRUE(Host.fStarted);
    ASSERT_TRUE(fWaitForF([&] { return fm->fInTrayF() && fIconEmbeddedF(*fm); }, 10000));
    EXPECT_TRUE(fm->isHidden());
    // A click on the icon brings it back.
    ASSERT_TRUE(fClickP(fm->xTrayIconF()->geometry().center(), 1));
    ASSERT_TRUE(fWaitForF([&] { return fm->isVisible() && !fm->isMinimized(); }))
        << fm->isVisible() << fm->isMinimized() << fm->fInTrayF() << " " << fm->windowState().toInt();
}

TEST(TrayX11, FlyOutLeavesTheFocus)
{
    QLineEdit xUserWindow;
    xUserWindow.setWindowTitle(u"Tabelle"_s);
    xUserWindow.show();
    xUserWindow.activateWindow();
    ASSERT_TRUE(fWaitForF([&] { return QApplication::activeWindow() == &xUserWindow; }));

    TfmVxFly fm;
    fm.tmFlyIn->setInterval(1);
    fm.tmFlyOut->setInterval(1);
    fm.tmWaitForFlyOut->setInterval(100);
    fm.SetFlyOut(true);
    bool fWasOpen = false;
    bool fFocusKept = true;
    fm.ShowP();
    ASSERT_TRUE(fWaitForF([&] {
        fWasOpen = fWasOpen || fm.FlyState() == TFlyState::fsOpen;
        fFocusKept = fFocusKept && QApplication::activeWindow() == &xUserWindow;
        return fm.FlyState() == TFlyState::fsClose;
    }));
    EXPECT_TRUE(fWasOpen);
    EXPECT_TRUE(fFocusKept);
    EXPECT_EQ(QApplication::activeWindow(), &xUserWindow);
}

TEST(TrayX11, OrderlyEndOfAProgram)
{
    // The request, and whether an exception from an event handler comes first: the program
    // goes on after it and still ends orderly.
    struct TCase
    {
        const char* sName;
        int iSignal; // 0: the session's Quit event through standard input
        bool fThrowFirst;
    };
    const TCase aCases[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGINT", SIGINT, false},
        {"session end", 0, false},
        {"SIGTERM after an error", SIGTERM, true},
    };
    for (const TCase& c : aCases) {
        QTemporaryDir Dir;
        QProcess xProc;
        ASSERT_TRUE(TestSupport::fStartAndWaitForLineF(xProc, QStringLiteral(TESSARO_TRAY_SHELL_PROGRAM), {Dir.path()},
                                                       u"READY"_s))
            << c.sName;
        QString sOut = xProc.property("tessaroOutput").toString();
        if (c.fThrowFirst) {
            // In the tray (minimised, without a tray host) the error shows no dialog.
            xProc.write("close\nthrow\n");
            ASSERT_TRUE(fWaitForF([&] {
                sOut += QString::fromLocal8Bit(xProc.readAll());
                return sOut.contains(u"LOG: Error: Kommando fehlgeschlagen"_s) || xProc.state() == QProcess::NotRunning;
            })) << c.sName;
            ASSERT_EQ(xProc.state(), QProcess::Running) << c.sName << ": the error ended the program";
        }
        if (c.iSignal != 0)
            ASSERT_EQ(::kill(static_cast<pid_t>(xProc.processId()), c.iSignal), 0);
        else
            xProc.write("quit-event\n");
        ASSERT_TRUE(xProc.waitForFinished(10000)) << c.sName;
        sOut += QString::fromLocal8Bit(xProc.readAll());
        EXPECT_EQ(xProc.exitStatus(), QProcess::NormalExit) << c.sName;
        EXPECT_EQ(xProc.exitCode(), 0) << c.sName << "\n" << sOut.toStdString();
        // The tray window's end wrote its option, then the descendant's end ran, then the
        // event loop ended.
        const qsizetype iEnd = sOut.indexOf(u"END descendant"_s);
        EXPECT_GE(iEnd, 0) << c.sName << "\n" << sOut.toStdString();
        EXPECT_EQ(sOut.count(u"END descendant"_s), 1) << c.sName << ": the window's end ran more than once";
        EXPECT_GT(sOut.indexOf(u"EXIT 0"_s), iEnd) << c.sName << "\n" << sOut.toStdString();
        QFile xIni(Dir.path() + u"/tray_shell_program.ini"_s);
        ASSERT_TRUE(xIni.open(QIODevice::ReadOnly)) << c.sName;
        EXPECT_EQ(QString::fromUtf8(xIni.readAll()).trimmed(), u"[General]\nMinimize=0"_s) << c.sName;
    }
}

#include "TrayX11Test.moc"
