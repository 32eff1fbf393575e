// A small program on the tray window, for the tests of its end: it starts like the program
// (application object, tray window shown, start-up timer), reports on standard output and
// takes commands on standard input:
//   close       the window's close button (to the tray, or minimised where there is none)
//   throw       an exception leaves an event handler (the program must go on)
//   quit-event  the application gets the Quit event a session manager sends at log-off
// It ends on "Beenden", SIGTERM, SIGINT and the session's end. Its end prints
// "END descendant" after the tray window's own end has written the settings (where the
// program's main window removes its keyboard hook), and "EXIT <code>" last.
//
// Argument: the data folder (the INI file goes there).

#include "Vx/GUI/VxMainTnaFly.h"
#include "Vx/GUI/VxProject.h"
#include "Vx/GUI/VxRes.h"
#include "Vx/core/VxConsole.h"
#include "platform/widgets/Application.h"

#include <QCheckBox>
#include <QDir>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString sDataDirArg;

void OutLineP(const QString& s)
{
    std::printf("%s\n", s.toLocal8Bit().constData());
    std::fflush(stdout);
}

class TfmShell : public TfmVxMainTnaFly
{
    Q_OBJECT

public:
    explicit TfmShell(TCreateKey Key) : TfmVxMainTnaFly(Key) { imgTnaOk->SetPictureP(TfmVxRes::xIconTnaOkF()); }

    void LogP(const QString& sIn) override { OutLineP(u"LOG: "_s + sIn); }

protected:
    void InitP() override
    {
        TfmVxMainTnaFly::InitP();
        fFlyAble = false;
    }
    void FormDestroy() override
    {
        TfmVxMainTnaFly::FormDestroy();
        OutLineP(u"END descendant"_s);
    }
};

} // namespace

void VxLogP(const QString& sText, int, int)
{
    OutLineP(u"LOG: "_s + sText);
}

void VxLogErrorP(const QString& sText, int, int)
{
    OutLineP(u"LOG: ERROR: "_s + sText);
}

QString sDataDirF()
{
    QDir().mkpath(sDataDirArg);
    return sDataDirArg.endsWith(u'/') ? sDataDirArg : sDataDirArg + u'/';
}

int main(int argc, char** argv)
{
    TApplication xApp(argc, argv);
    TApplication::setApplicationName(u"tessaro"_s);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tray_shell_program DATA_DIR\n");
        return 2;
    }
    sDataDirArg = QString::fromLocal8Bit(argv[1]);

    TfmShell* fm = TfmVxMainTnaFly::xCreateF<TfmShell>();
    fm->show();

    QSocketNotifier xStdin(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&xStdin, &QSocketNotifier::activated, &xStdin, [&xStdin, fm] {
        char ac[256];
        const ssize_t n = ::read(STDIN_FILENO, ac, sizeof ac);
        if (n <= 0) {
            xStdin.setEnabled(false);
            return;
        }
        const QStringList Cmds = QString::fromLocal8Bit(ac, static_cast<qsizetype>(n)).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& sCmd : Cmds) {
            if (sCmd == u"close"_s)
                fm->close();
            else if (sCmd == u"throw"_s)
                throw EOwnGeneral(u"Kommando fehlgeschlagen"_s);
            else if (sCmd == u"quit-event"_s)
                QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
        }
    });
    QTimer::singleShot(0, &xApp, [] { OutLineP(u"READY"_s); });

    const int iExit = TApplication::exec();
    fm->DestroyP();
    OutLineP(u"EXIT %1"_s.arg(iExit));
    return iExit;
}

#include "TrayShellProgram.moc"
