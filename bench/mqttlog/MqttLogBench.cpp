// What a protocol log line of the MQTT panel costs when the log holds 100 lines and when it
// holds 10,000 (and drops its oldest line with every new one). Two panels run side by side,
// one per size, in alternating batches of lines; each batch is timed with the event-loop pass
// that lays out and paints the new lines. The short log is trimmed back to its size between
// batches, outside the timing.
//
// Usage: bench_mqttlog [BATCHES]   (default 200 batches of 100 lines per size)
// Prints the median time per line for both sizes and their ratio.

#include "Vx/GUI/VxProject.h"
#include "Vx/mqtt/VxMqttGuiBase.h"
#include "platform/qt/QtOneShotTimer.h"
#include "platform/qt/QtTransport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int iBatchLines = 100;

struct TSide
{
    int iLines;
    TfrVxMqttGuiBase* fr;
    std::vector<double> NsPerLine;
};

void FillP(TfrVxMqttGuiBase& fr, int iLines)
{
    for (int i = 0; i < iLines; ++i)
        fr.LogP(u"SUBSCRIBE digimatic/value  [1+] fill "_s + QString::number(i));
    QCoreApplication::processEvents();
}

// Removes the oldest lines beyond iKeep.
void TrimP(QPlainTextEdit& mmo, int iKeep)
{
    const int iDrop = mmo.blockCount() - iKeep;
    if (iDrop <= 0)
        return;
    QTextCursor c(mmo.document());
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, iDrop);
    c.removeSelectedText();
}

double dMedianF(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// The project routines of this program: the frames' own log lines are not measured.
void VxLogP(const QString& /*sText*/, int /*iChannel*/, int /*iLevel*/) {}
void VxLogErrorP(const QString& sText, int /*iChannel*/, int /*iLevel*/)
{
    std::fprintf(stderr, "ERROR: %s\n", qUtf8Printable(sText));
}
QString sDataDirF()
{
    return QDir::tempPath() + u"/"_s;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication xApp(argc, argv);
    const int iBatches = argc > 1 ? std::max(10, atoi(argv[1])) : 200;

    // The frames never connect; they still get the program's transport.
    TfrVxMqttGuiBase::SetClientFactoryP([](QObject* xOwner) {
        return new TMQTTClient(xOwner, std::make_unique<TQtTransport>(), &TQtOneShotTimer::xCreateF);
    });
    std::vector<TSide> Sides{{100, nullptr, {}}, {10000, nullptr, {}}};
    for (TSide& s : Sides) {
        s.fr = TFrameVx::xCreateF<TfrVxMqttGuiBase>(nullptr);
        s.fr->resize(635, 502);
        s.fr->show();
        FillP(*s.fr, s.iLines);
    }
    QCoreApplication::processEvents();

    int iLine = 0;
    for (int b = 0; b < iBatches; ++b) {
        // Alternate which size goes first, so that neither profits from a warm cache.
        for (int k = 0; k < 2; ++k) {
            TSide& s = Sides[(b + k) % 2];
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < iBatchLines; ++i)
                s.fr->LogP(u"SUBSCRIPTION [velm/AB:CD:EF:01:02:03/digimatic/value] = \"12.345\" AT_MOST_ONCE[] "_s +
                           QString::number(++iLine));
            QCoreApplication::processEvents();
            s.NsPerLine.push_back(double(t.nsecsElapsed()) / iBatchLines);
            TrimP(*s.fr->mmo, s.iLines);
        }
    }

    std::printf("protocol log line, median of %d batches of %d lines\n", iBatches, iBatchLines);
    std::printf("%10s %12s %14s\n", "log lines", "ns per line", "lines at end");
    for (const TSide& s : Sides)
        std::printf("%10d %12.0f %14d\n", s.iLines, dMedianF(s.NsPerLine), s.fr->mmo->blockCount());
    const double dRatio = dMedianF(Sides[1].NsPerLine) / dMedianF(Sides[0].NsPerLine);
    std::printf("ratio 10000 : 100 = %.2f\n", dRatio);
    for (TSide& s : Sides)
        delete s.fr;
    return 0;
}
