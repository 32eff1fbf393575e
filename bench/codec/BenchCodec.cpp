// Decoding and encoding speed of the MQTT codec: the gateway's small PUBLISH at QoS 0 and 1
// (one packet per Parse call, and a batch of packets per call as a busy TCP read delivers
// them) and a PUBLISH with a 1 KiB payload.

#include "mqtt/uMQTT.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sTopic = u"velm/AB:CD:EF:01:02:03/digimatic/value"_s;
const QString sValue = u"12.345"_s;

// 1 KiB of printable text; with fHigh every 16th character is the euro sign or an umlaut,
// whose bytes (80, E4) take the code-page table instead of the Latin-1 fast path.
QString sKibPayloadF(bool fHigh)
{
    QString s;
    for (int i = 0; i < 1024; ++i)
        s += !fHigh || i % 16 != 15 ? QChar(u'0' + i % 10) : i % 32 == 15 ? QChar(u'\u20AC') : QChar(u'\u00E4');
    return s;
}

QByteArray xPacketF(const QString& sMessage, TMQTTQOSType eQos)
{
    TMQTTParser x;
    x.SendPublish(1, sTopic, sMessage, eQos, false, false);
    return x.TxStream();
}

// Args: QoS, packets per Parse call.
void BM_DecodeSmallPublish(benchmark::State& state)
{
    const auto eQos = static_cast<TMQTTQOSType>(state.range(0));
    const int iBatch = static_cast<int>(state.range(1));
    const QByteArray xOne = xPacketF(sValue, eQos);
    const QByteArray xInput = xOne.repeated(iBatch);
    TMQTTParser xParser;
    qsizetype iChars = 0;
    xParser.OnPublish = [&](TMQTTParser*, quint16 anID, const QString& t, const QString& m) {
        iChars += t.size() + m.size() + anID;
    };
    for (auto _ : state)
        xParser.Parse(QByteArrayView(xInput));
    benchmark::DoNotOptimize(iChars);
    if (iChars != state.iterations() * iBatch * (sTopic.size() + sValue.size() + (eQos ? 1 : 0)))
        state.SkipWithError("wrong decode");
    state.SetItemsProcessed(state.iterations() * iBatch);
}
BENCHMARK(BM_DecodeSmallPublish)->ArgNames({"qos", "batch"})->Args({0, 1})->Args({1, 1})->Args({0, 64})->Args({1, 64});

// Arg: characters of the code page beyond Latin-1 in the payload.
void BM_DecodeKibPublish(benchmark::State& state)
{
    const QString sPayload = sKibPayloadF(state.range(0) != 0);
    const QByteArray xInput = xPacketF(sPayload, qtAT_LEAST_ONCE);
    TMQTTParser xParser;
    qsizetype iChars = 0;
    xParser.OnPublish = [&](TMQTTParser*, quint16, const QString&, const QString& m) { iChars += m.size(); };
    for (auto _ : state)
        xParser.Parse(QByteArrayView(xInput));
    benchmark::DoNotOptimize(iChars);
    if (iChars != state.iterations() * sPayload.size())
        state.SkipWithError("wrong decode");
    state.SetBytesProcessed(state.iterations() * sPayload.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeKibPublish)->ArgName("cp1252")->Arg(0)->Arg(1);

// A 1 KiB PUBLISH arriving in TCP pieces of 100 bytes: the reassembly path.
void BM_DecodeKibPublishInPieces(benchmark::State& state)
{
    const QString sPayload = sKibPayloadF(false);
    const QByteArray xInput = xPacketF(sPayload, qtAT_LEAST_ONCE);
    TMQTTParser xParser;
    qsizetype iChars = 0;
    xParser.OnPublish = [&](TMQTTParser*, quint16, const QString&, const QString& m) { iChars += m.size(); };
    for (auto _ : state)
        for (qsizetype i = 0; i < xInput.size(); i += 100)
            xParser.Parse(QByteArrayView(xInput).sliced(i, std::min<qsizetype>(100, xInput.size() - i)));
    benchmark::DoNotOptimize(iChars);
    state.SetBytesProcessed(state.iterations() * sPayload.size());
}
BENCHMARK(BM_DecodeKibPublishInPieces);

void BM_EncodeSmallPublish(benchmark::State& state)
{
    const auto eQos = static_cast<TMQTTQOSType>(state.range(0));
    TMQTTParser xParser;
    qsizetype iBytes = 0;
    xParser.OnSend = [&](TMQTTParser*, quint16, int, const QByteArray& x) { iBytes += x.size(); };
    quint16 wID = 0;
    for (auto _ : state)
        xParser.SendPublish(++wID, sTopic, sValue, eQos, false, false);
    benchmark::DoNotOptimize(iBytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeSmallPublish)->ArgName("qos")->Arg(0)->Arg(1);

void BM_EncodeKibPublish(benchmark::State& state)
{
    const QString sPayload = sKibPayloadF(state.range(0) != 0);
    TMQTTParser xParser;
    qsizetype iBytes = 0;
    xParser.OnSend = [&](TMQTTParser*, quint16, int, const QByteArray& x) { iBytes += x.size(); };
    for (auto _ : state)
        xParser.SendPublish(1, sTopic, sPayload, qtAT_LEAST_ONCE, false, false);
    benchmark::DoNotOptimize(iBytes);
    state.SetBytesProcessed(state.iterations() * sPayload.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeKibPublish)->ArgName("cp1252")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
