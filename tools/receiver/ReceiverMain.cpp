// tessaro-receiver: a small window whose text field takes the keyboard focus and records the
// text of every key press it receives, Enter (carriage return) and Tab included.
//
// Standard output, one line each, flushed at once:
//   ready                 the window is active and the field has the focus
//   text <percent-encoded UTF-8>   the text of one key press (for example "text %0D" for Enter);
//                         with --stamp followed by " <ns>", the steady clock (CLOCK_MONOTONIC,
//                         shared by every process of the machine) when the press was handed to
//                         the field, for latency measurements that end in this window
//   focus-lost            the field lost the focus (keys typed now go elsewhere)
//   end                   the received text ended with the --end marker (the program quits)
// With --out FILE everything received is also appended to FILE as UTF-8. Enter empties the
// field (it is recorded like every other key).

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <ctime>

using namespace Qt::Literals::StringLiterals;

namespace {

void PrintLineP(const QByteArray& s)
{
    std::fwrite(s.constData(), 1, static_cast<size_t>(s.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

qint64 iSteadyNsF()
{
    timespec xNow{};
    clock_gettime(CLOCK_MONOTONIC, &xNow);
    return qint64(xNow.tv_sec) * 1000000000 + xNow.tv_nsec;
}

class TReceiverField final : public QLineEdit
{
public:
    TReceiverField(QFile* xOut, QString sEnd, bool fStamp) : xOut_(xOut), sEnd_(std::move(sEnd)), fStamp_(fStamp)
    {
        setObjectName(u"edReceived"_s);
    }

protected:
    // Tab must reach the field as text, not move the focus.
    bool focusNextPrevChild(bool) override { return false; }

    void keyPressEvent(QKeyEvent* xEvent) override
    {
        const qint64 iArrivedNs = fStamp_ ? iSteadyNsF() : 0;
        const QString sText = xEvent->text();
        if (!sText.isEmpty()) {
            QByteArray sLine = "text " + QUrl::toPercentEncoding(sText);
            if (fStamp_)
                sLine += ' ' + QByteArray::number(iArrivedNs);
            PrintLineP(sLine);
            if (xOut_ != nullptr) {
                xOut_->write(sText.toUtf8());
                xOut_->flush();
            }
            sReceived_ += sText;
            if (!sEnd_.isEmpty() && sReceived_.endsWith(sEnd_)) {
                PrintLineP("end");
                QCoreApplication::quit();
            }
        }
        // Enter ends a value: start the next one in an empty field, so that long runs (the
        // benchmark) do not pile up text.
        if (xEvent->key() == Qt::Key_Return || xEvent->key() == Qt::Key_Enter)
            clear();
        else
            QLineEdit::keyPressEvent(xEvent);
    }

    void focusOutEvent(QFocusEvent* xEvent) override
    {
        PrintLineP("focus-lost");
        QLineEdit::focusOutEvent(xEvent);
    }

private:
    QFile* xOut_;
    QString sEnd_;
    bool fStamp_;
    QString sReceived_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication xApp(argc, argv);
    QCommandLineParser xParser;
    xParser.setApplicationDescription(u"Records the keys typed into its text field."_s);
    xParser.addHelpOption();
    const QCommandLineOption xOutOpt(u"out"_s, u"Append everything received to FILE."_s, u"FILE"_s);
    const QCommandLineOption xEndOpt(u"end"_s, u"Quit when the received text ends with MARKER."_s, u"MARKER"_s);
    const QCommandLineOption xTitleOpt(u"title"_s, u"Window title (default tessaro-receiver)."_s, u"TITLE"_s,
                                       u"tessaro-receiver"_s);
    const QCommandLineOption xStampOpt(u"stamp"_s, u"Add the steady clock in nanoseconds to every text line."_s);
    xParser.addOptions({xOutOpt, xEndOpt, xTitleOpt, xStampOpt});
    xParser.process(xApp);

    QFile xOut;
    if (xParser.isSet(xOutOpt)) {
        xOut.setFileName(xParser.value(xOutOpt));
        if (!xOut.open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::fprintf(stderr, "tessaro-receiver: cannot open %s: %s\n", qPrintable(xOut.fileName()),
                         qPrintable(xOut.errorString()));
            return 1;
        }
    }

    QWidget xWindow;
    xWindow.setWindowTitle(xParser.value(xTitleOpt));
    auto* xField =
        new TReceiverField(xOut.isOpen() ? &xOut : nullptr, xParser.value(xEndOpt), xParser.isSet(xStampOpt));
    auto* xLayout = new QVBoxLayout(&xWindow);
    xLayout->addWidget(xField);
    xWindow.resize(400, 60);
    xWindow.show();

    // Without a window manager the activation is the program's own request; repeat it until
    // the server has given the focus to the window.
    bool fReady = false;
    QTimer xFocusTimer;
    QObject::connect(&xFocusTimer, &QTimer::timeout, &xWindow, [&] {
        if (xWindow.isActiveWindow() && xField->hasFocus()) {
            if (!fReady) {
                fReady = true;
                PrintLineP("ready");
            }
            return;
        }
        fReady = false;
        xWindow.activateWindow();
        xWindow.raise();
        xField->setFocus(Qt::OtherFocusReason);
    });
    xFocusTimer.start(20);
    return QApplication::exec();
}
