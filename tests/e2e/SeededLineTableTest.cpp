// One model of each dialog design on a line that loses one reply in five and
// delays one in ten by 1.2 to 4 read limits (tests/e2e/SeededLineTable.h):
// opening, a few passes of the Extend panel's status loop, one write and the
// Setting, each checked from the module's side.  The same on a paced line
// that also swaps replies and puts another module's frame of a reply's form
// right before it, with replies up to 4.5 limits late (PacedSeededLineTable),
// and on that line handing each frame over whole (WholeFrameSeededLineTable)
// or in chunks at an adapter's latency timer of 1, 4 and 16 ms, the port
// telling exactly that (ChunkedSeededLineTable).
#include "tests/e2e/SeededLineTable.h"

#include "sim/AlarmModule.h"
#include "sim/AnalogModule.h"
#include "sim/CounterModule.h"
#include "sim/DigitalLogicModule.h"
#include "sim/DigitalModule.h"
#include "sim/OutputModule.h"
#include "sim/PerChannelModule.h"
#include "sim/RtdModule.h"

#include <QSlider>
#include <QTest>

#include <tuple>

using seededline::array;
using seededline::Design;
using seededline::Probe;

namespace {

// A user's mouse click on a control, which must be on screen.
void mouseClickOn(QWidget& d, const QString& name)
{
    QWidget* w = dlgtest::find(d, name);
    ASSERT_TRUE(w && w->isVisible()) << name.toStdString() << " cannot be clicked";
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

// A user's click on a control that may lie on a tab not shown: the mouse
// where it is on screen, else its clicked signal (a lamp) or click().
void clickAnywhere(QWidget& d, const QString& name)
{
    QWidget* w = dlgtest::find(d, name);
    if (!w || !w->isEnabled())
        return;
    if (w->isVisible())
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->click();
    else
        QMetaObject::invokeMethod(w, "clicked", Qt::DirectConnection);
}

// The readings of `channels` channels, each shown while its channel is
// enabled, and the enable boxes.
std::vector<Probe> channelProbes(int channels, const QString& enableRead = QStringLiteral("$016"))
{
    std::vector<Probe> out;
    for (int ch = 0; ch < channels; ++ch)
        out.push_back({QString("#01%1").arg(ch), {QString("AI(%1)").arg(ch)}, QString("checkAI(%1)").arg(ch)});
    out.push_back({enableRead, array("checkAI", channels)});
    return out;
}

// A design of the AI status loop: `channels` readings, the pass beginning
// with `passMarker`.  The write: the channel enable box of channel 1,
// clicked (the mask the module reported with channel 1 turned off).
Design channelLoop(const QString& model, int channels, const QString& passMarker,
                   std::function<void(sim::Module&)> prepare)
{
    Design d;
    d.model = model;
    d.prepare = std::move(prepare);
    d.stop = "cmdAILOOPstop";
    d.passMarker = passMarker;
    d.probes = channelProbes(channels);
    d.write = [](QWidget& w) { mouseClickOn(w, "checkAI(1)"); };
    d.writes = {"$015"};
    return d;
}

Design basic()
{
    Design d;
    d.model = "6050";
    return d;
}

Design genericAnalog(const QString& model)
{
    return channelLoop(model, 8, "#010", [](sim::Module& m) {
        auto& a = dynamic_cast<sim::AnalogModule&>(m);
        for (int ch = 0; ch < 8; ++ch)
            a.setReading(ch, ch + 1.25);
    });
}

Design rtd(const QString& model, int channels)
{
    return channelLoop(model, channels, "#010", [channels](sim::Module& m) {
        auto& r = dynamic_cast<sim::RtdModule&>(m);
        for (int ch = 0; ch < channels; ++ch)
            r.setReading(ch, 20.5 + 3 * ch);
    });
}

Design perChannel(const QString& model)
{
    Design d = channelLoop(model, 8, "$013", [](sim::Module& m) {
        auto& p = dynamic_cast<sim::PerChannelModule&>(m);
        for (int ch = 0; ch < 8; ++ch)
            p.setReading(ch, 30.0 + 2 * ch);
        p.setColdJunction(23.5);
    });
    d.probes.push_back({"$013", {"CJC"}});
    return d;
}

Design alarm(const QString& model)
{
    const bool four = model.startsWith("6416");
    Design d;
    d.model = model;
    d.prepare = [model](sim::Module& m) {
        auto& a = dynamic_cast<sim::AlarmModule&>(m);
        if (model.startsWith("6412") || model.startsWith("6414"))
            a.setTypeCode("08");
        a.setHighLimit("+05.000");
        a.setLowLimit("-03.000");
        a.setReading(2.5);
        a.setInput(false);
        a.setOutputs(0x01);
    };
    d.stop = "cmdAILOOPstop";
    d.passMarker = "#01";
    const QStringList lamps = four ? array("imgDO", 4) : QStringList{"imgDO0", "imgDO1"};
    d.probes = {{"@01RH", {"cmbHigh", "txtHighAlarm"}},
                {"@01RL", {"cmbLow", "txtLowAlarm"}},
                {"#01", {"txtAI"}},
                {"$018", {"optLed(1)", "optLed(2)"}},
                {"@01DI", lamps}};
    d.write = [lamp = lamps.last()](QWidget& w) { clickAnywhere(w, lamp); };
    d.writes = {"@01DO"};
    d.closingWrite = [](QWidget& w) { dlgtest::click(w, "cmdLowalarmSet"); };
    d.closingWrites = {"@01LO"};
    return d;
}

Design output(const QString& model, int outputs)
{
    Design d;
    d.model = model;
    d.prepare = [](sim::Module& m) {
        auto& o = dynamic_cast<sim::OutputModule&>(m);
        for (const auto& [ch, v] : {std::pair{0, 1.0}, {1, 3.0}, {2, 5.0}, {3, 9.0}})
            o.setOutput(ch, v);
    };
    d.stop = "cmdAILOOPstop";
    d.passMarker = "$0180";
    // The 6422's sliders are Slider1 and Slider2, the others' Slider(0)..(3).
    const auto slider = [model](int ch) {
        return model == "6422" ? QString("Slider%1").arg(ch + 1) : QString("Slider(%1)").arg(ch);
    };
    for (int ch = 0; ch < outputs; ++ch) {
        d.probes.push_back({QString("$016%1").arg(ch), {QString("lblSend(%1)").arg(ch)}});
        d.probes.push_back({QString("$016%1").arg(ch), {slider(ch)}, {}, {QString("$019%1").arg(ch)}});
        d.probes.push_back({QString("$018%1").arg(ch), {QString("lblReceive(%1)").arg(ch)}});
    }
    // One Right key on the last output's slider: the module's value one step up.
    d.write = [outputs, slider](QWidget& w) {
        auto* s = dlgtest::child<QSlider>(w, slider(outputs - 1));
        s->setFocus();
        QTest::keyClick(s, Qt::Key_Right);
    };
    d.writes = {"#01"};
    return d;
}

// A design of the digital loop: the state read ($AA6) fills the output and
// input lamps; `counters` inputs have a counter box read each pass.
Design digital(const QString& model, int outputs, int inputs, int counters)
{
    Design d;
    d.model = model;
    d.prepare = [inputs](sim::Module& m) {
        auto& g = dynamic_cast<sim::DigitalModule&>(m);
        g.setOutputState(0x44);
        if (inputs > 0)
            g.setInputs(0x05);
        for (int i = 0; i < inputs; ++i)
            g.setCounter(i, 11 * (i + 1));
    };
    d.stop = "cmdDILOOPstop";
    d.passMarker = "$016";
    d.passIsOneRead = counters == 0;
    Probe state{"$016", array("imgDOled", outputs)};
    state.controls += array("imgDIled", inputs);
    d.probes = {state};
    for (int i = 0; i < counters; ++i)
        d.probes.push_back({QString("#01%1").arg(i), {QString("txtCounter(%1)").arg(i)}});
    // A click on DO3: the module's outputs with DO3 turned on.
    d.write = [](QWidget& w) { mouseClickOn(w, "imgDOled(3)"); };
    d.writes = {"@01"};
    return d;
}

Design diLogic(const QString& model)
{
    Design d = digital(model, 8, 8, 8);
    const auto base = d.prepare;
    d.prepare = [base](sim::Module& m) {
        base(m);
        auto& l = dynamic_cast<sim::DigitalLogicModule&>(m);
        l.setLedLogic(0);
        l.setActiveLevel(1);
    };
    d.probes.push_back({"~01X3", {"optDI_Ledon", "optDI_Ledoff"}});
    d.probes.push_back({"~01D", {"optDI_on", "optDI_off"}});
    return d;
}

Design counter(const QString& model)
{
    Design d;
    d.model = model;
    d.prepare = [](sim::Module& m) {
        auto& c = dynamic_cast<sim::CounterModule&>(m);
        for (int ch : {0, 1}) {
            c.setCountRate(ch, 0);
            c.setFrequency(ch, ch == 0 ? 1000u : 50u);
        }
        c.setCount(0, 1234);
        c.setCount(1, 56);
        c.setPresetCount(0, 7);
        c.setMaxCount(0, 99999);
    };
    d.stop = "cmdAILOOPstop";
    d.passMarker = "#010";
    d.probes = {{"#010", {"txtIN0"}}, {"#011", {"txtIN1"}}};
    // Counter 0's preset and maximum as the module reported them, set again.
    d.write = [](QWidget& w) { dlgtest::click(w, "cmdCounterSet0"); };
    d.writes = {"$01", "@01", "~01"};
    return d;
}

Design converter()
{
    Design d;
    d.model = "7521";
    d.checksum = false;
    d.settingBaud = "9600";
    return d;
}

class SeededLineTable : public ::testing::TestWithParam<std::pair<const char*, std::uint32_t>> {};

Design designOf(const QString& model)
{
    if (model == "6050")
        return basic();
    if (model == "7521")
        return converter();
    if (model == "6417" || model == "6417M")
        return genericAnalog(model);
    if (model == "6412" || model == "6414" || model == "6411" || model == "6416P" || model == "6416")
        return alarm(model);
    if (model == "6415" || model == "6415H" || model == "6436M")
        return rtd(model, 6);
    if (model == "6433")
        return rtd(model, 3);
    if (model == "6419")
        return perChannel(model);
    if (model == "6422")
        return output(model, 2);
    if (model == "6424" || model == "6424HM")
        return output(model, 4);
    if (model == "6466")
        return digital(model, 7, 0, 0);
    if (model == "6444")
        return digital(model, 8, 4, 0);
    if (model == "6450H")
        return digital(model, 8, 8, 8);
    if (model == "6465H")
        return digital(model, 5, 5, 5);
    if (model == "6455")
        return diLogic(model);
    if (model == "6480")
        return counter(model);
    ADD_FAILURE() << "no design for " << model.toStdString();
    return {};
}

TEST_P(SeededLineTable, NoFalseSuccessNoWrongWriteNoValueNotSent)
{
    seededline::checkDesign(designOf(GetParam().first), GetParam().second);
}

class PacedSeededLineTable : public SeededLineTable {};

TEST_P(PacedSeededLineTable, NoFalseSuccessNoWrongWriteNoValueNotSent)
{
    seededline::checkDesign(designOf(GetParam().first), GetParam().second, true);
}

// The same harsher line, each frame handed over whole once its last
// character is in (a receive buffer, a USB adapter).
class WholeFrameSeededLineTable : public SeededLineTable {};

TEST_P(WholeFrameSeededLineTable, NoFalseSuccessNoWrongWriteNoValueNotSent)
{
    seededline::checkDesign(designOf(GetParam().first), GetParam().second, true, sim::HandOver::frames());
}

using Param = std::pair<const char*, std::uint32_t>;

std::string caseName(const ::testing::TestParamInfo<Param>& info)
{
    return std::string(info.param.first) + "_seed" + std::to_string(info.param.second);
}

// The same harsher line handed over in chunks at an adapter's latency timer
// of 1, 4 or 16 ms, the port telling exactly that latency.
class ChunkedSeededLineTable : public ::testing::TestWithParam<std::tuple<Param, int>> {};

TEST_P(ChunkedSeededLineTable, NoFalseSuccessNoWrongWriteNoValueNotSent)
{
    const auto& [param, latencyMs] = GetParam();
    seededline::checkDesign(designOf(param.first), param.second, true, sim::HandOver::chunks(latencyMs));
}

std::string chunkedCaseName(const ::testing::TestParamInfo<std::tuple<Param, int>>& info)
{
    const auto& [param, latencyMs] = info.param;
    return std::string(param.first) + "_seed" + std::to_string(param.second) + "_chunks" + std::to_string(latencyMs);
}

// A model, and the seeds of its line besides 1, 2 and 3: lines that bring
// a reply late into the exchange of the command after it, whose own reply
// the line has lost (a reading, a counter, an output's read-back of the
// same form).
struct Row {
    const char* model;
    std::initializer_list<std::uint32_t> more = {};
};

// Each model with each seed: one ctest test each, so that they run side by side.
std::vector<Param> casesOf(std::initializer_list<Row> rows)
{
    std::vector<Param> out;
    for (const Row& r : rows) {
        for (const std::uint32_t seed : {1u, 2u, 3u})
            out.push_back({r.model, seed});
        for (const std::uint32_t seed : r.more)
            out.push_back({r.model, seed});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Settings, SeededLineTable, ::testing::ValuesIn(casesOf({{"6050"}, {"7521"}})), caseName);
INSTANTIATE_TEST_SUITE_P(AnalogInputs, SeededLineTable,
                         ::testing::ValuesIn(casesOf({{"6417", {17}},
                                                      {"6417M", {17}},
                                                      {"6415", {12}},
                                                      {"6433"},
                                                      {"6415H", {12, 21}},
                                                      {"6436M", {12, 21}},
                                                      {"6419", {12}}})),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Alarms, SeededLineTable,
                         ::testing::ValuesIn(casesOf({{"6412"}, {"6414"}, {"6411"}, {"6416P"}, {"6416"}})), caseName);
INSTANTIATE_TEST_SUITE_P(Outputs, SeededLineTable, ::testing::ValuesIn(casesOf({{"6422"}, {"6424", {8}}, {"6424HM"}})),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Digital, SeededLineTable,
                         ::testing::ValuesIn(casesOf({{"6466"},
                                                      {"6444"},
                                                      {"6455", {25, 33}},
                                                      {"6450H", {33}},
                                                      {"6465H"},
                                                      {"6480"}})),
                         caseName);

// The paced line: every design, three seeds each.
INSTANTIATE_TEST_SUITE_P(Settings, PacedSeededLineTable, ::testing::ValuesIn(casesOf({{"6050"}, {"7521"}})), caseName);
INSTANTIATE_TEST_SUITE_P(AnalogInputs, PacedSeededLineTable,
                         ::testing::ValuesIn(casesOf({{"6417"}, {"6417M"}, {"6415"}, {"6433"}, {"6415H"}, {"6436M"},
                                                      {"6419"}})),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Alarms, PacedSeededLineTable,
                         ::testing::ValuesIn(casesOf({{"6412"}, {"6414"}, {"6411"}, {"6416P"}, {"6416"}})), caseName);
INSTANTIATE_TEST_SUITE_P(Outputs, PacedSeededLineTable, ::testing::ValuesIn(casesOf({{"6422"}, {"6424"}, {"6424HM"}})),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Digital, PacedSeededLineTable,
                         ::testing::ValuesIn(casesOf({{"6466"}, {"6444"}, {"6455"}, {"6450H"}, {"6465H"}, {"6480"}})),
                         caseName);

// The whole-frame line: every design, three seeds each.
INSTANTIATE_TEST_SUITE_P(Settings, WholeFrameSeededLineTable, ::testing::ValuesIn(casesOf({{"6050"}, {"7521"}})),
                         caseName);
INSTANTIATE_TEST_SUITE_P(AnalogInputs, WholeFrameSeededLineTable,
                         ::testing::ValuesIn(casesOf({{"6417"}, {"6417M"}, {"6415"}, {"6433"}, {"6415H"}, {"6436M"},
                                                      {"6419"}})),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Alarms, WholeFrameSeededLineTable,
                         ::testing::ValuesIn(casesOf({{"6412"}, {"6414"}, {"6411"}, {"6416P"}, {"6416"}})), caseName);
INSTANTIATE_TEST_SUITE_P(Outputs, WholeFrameSeededLineTable,
                         ::testing::ValuesIn(casesOf({{"6422"}, {"6424"}, {"6424HM"}})), caseName);
INSTANTIATE_TEST_SUITE_P(Digital, WholeFrameSeededLineTable,
                         ::testing::ValuesIn(casesOf({{"6466"}, {"6444"}, {"6455"}, {"6450H"}, {"6465H"}, {"6480"}})),
                         caseName);

// The chunked line: every design, three seeds each, at each latency.
const auto kLatencies = ::testing::Values(1, 4, 16);
INSTANTIATE_TEST_SUITE_P(Settings, ChunkedSeededLineTable,
                         ::testing::Combine(::testing::ValuesIn(casesOf({{"6050"}, {"7521"}})), kLatencies),
                         chunkedCaseName);
INSTANTIATE_TEST_SUITE_P(AnalogInputs, ChunkedSeededLineTable,
                         ::testing::Combine(::testing::ValuesIn(casesOf({{"6417"}, {"6417M"}, {"6415"}, {"6433"},
                                                                         {"6415H"}, {"6436M"}, {"6419"}})),
                                            kLatencies),
                         chunkedCaseName);
INSTANTIATE_TEST_SUITE_P(Alarms, ChunkedSeededLineTable,
                         ::testing::Combine(::testing::ValuesIn(casesOf({{"6412"}, {"6414"}, {"6411"}, {"6416P"},
                                                                         {"6416"}})),
                                            kLatencies),
                         chunkedCaseName);
INSTANTIATE_TEST_SUITE_P(Outputs, ChunkedSeededLineTable,
                         ::testing::Combine(::testing::ValuesIn(casesOf({{"6422"}, {"6424"}, {"6424HM"}})), kLatencies),
                         chunkedCaseName);
INSTANTIATE_TEST_SUITE_P(Digital, ChunkedSeededLineTable,
                         ::testing::Combine(::testing::ValuesIn(casesOf({{"6466"}, {"6444"}, {"6455"}, {"6450H"},
                                                                         {"6465H"}, {"6480"}})),
                                            kLatencies),
                         chunkedCaseName);

}  // namespace
