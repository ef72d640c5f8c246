// A module that answers within the time-out is listed at every probe where it
// answers, however late in the time-out its answer comes, with its own
// protocol; one slower than the time-out is listed nowhere.  A name doubted
// because an earlier setting left its name commands unanswered is asked once
// more on a quiet line.
//
// The bus runs on its manual clock, moved on by every wait of the program, so
// how late a reply comes is counted against the program's own waits.
#include "catalogue/Catalogue.h"
#include "link/Crc16.h"
#include "link/Link.h"
#include "sim/BusFile.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

using mwtest::MainWindowSim;

namespace {

struct Options {
    bool bothStopBits = false;
    bool checksumPass = false;
    bool modbus = false;
    bool evenParity = false;  // parity e searched after n
};

// The main window over a bus on the manual clock, searching parity None (and
// Even) at `rates` with the time-out `t`.
struct TimedSearch {
    MainWindowSim w;
    simtest::WaitsMoveTheBus clock{w.sim.bus};

    TimedSearch(int t, const QList<int>& rates, const Options& o)
    {
        w.sim.useSettings(t, o.checksumPass, rates, o.modbus);
        zr::PortSettings ps = w.sim.host.settings;
        ps.lblStopbit = {"1", o.bothStopBits ? "1" : "0"};
        ps.lblParity = {"1", o.evenParity ? "1" : "0", "0"};
        w.writeComset(ps);
        w.window->activate();
    }
    QList<QStringList> rows() { return w.rows(); }
};

QStringList timedRowOf(int address, const QString& model, const QString& protocol, int rate, int stop,
                       char parity = 'n')
{
    const QString aa = zr::hexAddress(address);
    return {QString("%1[%2]").arg(address).arg(QString::number(address, 16).toUpper()),
            model,
            protocol,
            QString::number(rate),
            "Disable",
            QString("%1,8,%2").arg(QChar(parity)).arg(stop),
            zr::ModelDescription("!" + aa + model)};
}


// The sample bus the demo serves.
QString sampleBusText()
{
    // The source folder, from this file's place (relative to the build
    // folder where the compiler was given it so), or beside the build.
    const QString here = QFileInfo(QString::fromUtf8(__FILE__)).path();
    for (const QString& base : {here, QDir(QCoreApplication::applicationDirPath()).filePath(here),
                                QCoreApplication::applicationDirPath() + "/../tests/mainwindow"}) {
        QFile f(QDir(base).filePath("../../sim/sample-bus.txt"));
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            return QString::fromUtf8(f.readAll());
    }
    return {};
}

}  // namespace

// The demo's bus with every module answering at 0.8 of the time-out, searched
// at 1200, 9600, 19200 and 38400 with both stop bits and no checksum pass: each
// module in ASCII without its checksum is listed at its rate with one and with
// two stop bits (the 6413 has its checksum on, the 6417M is in Modbus).
TEST(SearchInTime, TheDemoBusAnsweringAtEightTenthsOfTheTimeOutIsListedWhole)
{
    constexpr int T = 20;
    const QString text = sampleBusText();
    ASSERT_FALSE(text.isEmpty()) << "sim/sample-bus.txt not found";
    QString error;
    const auto entries = sim::parseBusText(text, &error);
    ASSERT_TRUE(entries) << error.toStdString();

    TimedSearch s(T, {1200, 9600, 19200, 38400}, Options{true});
    sim::populate(s.w.sim.bus, *entries);
    for (sim::Module* m : s.w.sim.bus.modules())
        m->setLateReply(T * 4 / 5);
    s.w.search("1", "27");

    QList<QStringList> expected;
    for (const sim::BusEntry& e : *entries)
        if (!e.setup.checksum && e.setup.protocol == 0)
            for (const int stop : {1, 2})
                expected << timedRowOf(e.setup.address, e.setup.model, "ASCII", e.setup.baud, stop);
    ASSERT_EQ(expected.size(), 50);
    EXPECT_EQ(s.rows(), expected);
    EXPECT_EQ(s.w.window->rowBuffer(), 50);
    EXPECT_TRUE(s.w.messages.boxes.empty());
}

namespace {

struct Late {
    double ofT;  // the module's delay, in time-outs
    Options o;
};

struct ByTimeOut {
    int t;
    std::vector<Late> cases;
};

std::string nameOf(const testing::TestParamInfo<ByTimeOut>& info) { return "T" + std::to_string(info.param.t); }

void PrintTo(const ByTimeOut& p, std::ostream* os) { *os << "time-out " << p.t << " ms"; }

class SearchAnsweringLate : public testing::TestWithParam<ByTimeOut> {};

// The frames of the search at 1200 and 9600 parity None of address 1 where
// the module answers at 9600 (the post-send after each row there), with
// repeated name commands collapsed.
QStringList timedExpectedFrames(const Options& o)
{
    QStringList out;
    const QByteArray preSend = zr::withCrc(QByteArray::fromHex("01463000"));
    for (const int rate : {1200, 9600}) {
        for (const int stop : {1, 2}) {
            if (stop == 2 && !o.bothStopBits)
                continue;
            const QString at = QString("%1,n,8,%2").arg(rate).arg(stop);
            if (o.modbus)
                out << sim::SimulatedPort::transcriptEntry(at, preSend);
            if (o.checksumPass)
                out << at + "|" + zr::AddChecksum("$01M") + "\r" << at + "|" + zr::AddChecksum("$01P") + "\r";
            out << at + "|$01M\r" << at + "|$01P\r";
            // Listed at n,8,1 from its own replies: the post-send follows.
            if (o.modbus && rate == 9600 && stop == 1)
                out << at + "|~012X041\r";
        }
    }
    // The name at n,8,2 may be a second module's late answer to the one at
    // n,8,1: settled by the answer there once the probes are done; then the
    // row's post-send.
    if (o.modbus && o.bothStopBits)
        out << "9600,n,8,2|~012X041\r";
    return out;
}

}  // namespace

// A module at 9600 answering anywhere from 0.3 to 0.95 of the time-out is
// listed at every probe at 9600 (n,8,1, and n,8,2 where both stop bits are
// searched), as "Modbus" when it is a 6417M in Modbus protocol with the Modbus
// option on, else a 6411 as "ASCII".  Nobody answers at 1200, whose
// commands' late replies would be no frames at 9600: the name at n,8,1 is
// the module's own, and its answer settles n,8,2 too.  One answering 1.1 to
// 2 time-outs late is listed nowhere.
TEST_P(SearchAnsweringLate, IsListedAtEveryProbeWithinTheTimeOutAndNowhereBeyond)
{
    const int T = GetParam().t;
    for (const Late& c : GetParam().cases) {
        const std::string label = "at " + std::to_string(c.ofT) + " T" + (c.o.bothStopBits ? ", both stop bits" : "") +
                                  (c.o.checksumPass ? ", checksum pass" : "") + (c.o.modbus ? ", Modbus" : "");
        TimedSearch s(T, {1200, 9600}, c.o);
        const QString model = c.o.modbus ? "6417M" : "6411";
        s.w.sim.add(model, 1, 9600, false, c.o.modbus ? 1 : 0).setLateReply(int(std::lround(c.ofT * T)));
        s.w.search("1", "1");

        const bool inTime = c.ofT < 1;
        QList<QStringList> expected;
        for (const int stop : {1, 2}) {
            if (inTime && (stop == 1 || c.o.bothStopBits))
                expected << timedRowOf(1, model, c.o.modbus ? "Modbus" : "ASCII", 9600, stop);
        }
        EXPECT_EQ(s.rows(), expected) << label;
        EXPECT_TRUE(s.w.messages.boxes.empty()) << label;
        if (inTime) {
            EXPECT_EQ(s.w.transcript().join("\n").toStdString(), timedExpectedFrames(c.o).join("\n").toStdString())
                << label;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SearchInTime, SearchAnsweringLate,
    testing::Values(
        // Each flag on and off at each time-out, the delays the most at risk
        // with both stop bits and no checksum pass.
        ByTimeOut{20,
                  {{0.3, {false, false, false}},
                   {0.5, {true, true, false}},
                   {0.7, {true, false, true}},
                   {0.8, {true, false, false}},
                   {0.9, {true, false, false}},
                   {0.95, {true, false, true}},
                   {0.95, {false, true, true}},
                   {1.1, {true, false, false}},
                   {1.5, {true, true, true}},
                   {2.0, {false, false, false}}}},
        ByTimeOut{100,
                  {{0.3, {true, false, true}},
                   {0.7, {true, false, false}},
                   {0.8, {false, true, true}},
                   {0.9, {true, false, false}},
                   {0.95, {true, true, false}},
                   {1.1, {true, false, true}}}},
        ByTimeOut{200,
                  {{0.3, {true, true, false}},
                   {0.7, {true, false, false}},
                   {0.8, {true, false, false}},
                   {0.9, {false, true, true}},
                   {0.95, {true, false, false}}}},
        ByTimeOut{600,
                  {{0.3, {false, false, true}},
                   {0.8, {true, false, true}},
                   {0.9, {true, false, true}},
                   {0.95, {true, true, false}}}}),
    nameOf);

namespace {

// A module at 9600 and parity e answering at 0.65 of the time-out, but its
// third name command (the first name asked once more) just after the
// time-out.
class SecondNameJustLate : public sim::Module {
public:
    SecondNameJustLate(const sim::ModuleSetup& setup, int t) : Module(setup), t_(t) {}

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        const bool name = text == u"$01M";
        names_ += name ? 1 : 0;
        setLateReply(name && names_ == 3 ? t_ + 3 : t_ * 13 / 20);
        return Module::handleCommand(text);
    }

private:
    int t_;
    int names_ = 0;
};

}  // namespace

// The answer to a name asked again that comes just after its time-out
// confirms nothing: the name is asked once more, answered in time, and the
// module is listed at e,8,1 (and at e,8,2, where it answered the same) with
// its own protocol.  Its name at e,8,1 is doubted: the name at n,8,1 went
// unanswered at its rate.  A 6411 is listed "ASCII", a 6417M in Modbus
// protocol (Modbus option on) "Modbus", each row with its post-send.
TEST(SearchInTime, ALateAnswerToTheNameAskedAgainConfirmsNothing)
{
    constexpr int T = 100;
    for (const bool modbus : {false, true}) {
        TimedSearch s(T, {9600}, Options{true, false, modbus, true});
        const QString model = modbus ? "6417M" : "6411";
        s.w.sim.bus
            .add(std::make_unique<SecondNameJustLate>(sim::ModuleSetup{model, 1, 9600, false, modbus ? 1 : 0}, T))
            .setParity('e');
        s.w.search("1", "1");

        const QString protocol = modbus ? "Modbus" : "ASCII";
        EXPECT_EQ(s.rows(), QList<QStringList>({timedRowOf(1, model, protocol, 9600, 1, 'e'),
                                                timedRowOf(1, model, protocol, 9600, 2, 'e')}))
            << model.toStdString();
        EXPECT_TRUE(s.w.messages.boxes.empty());
        // The probes; then the name at 9600,e,8,1 asked again twice.
        QStringList sent;
        const QString preSend =
            sim::SimulatedPort::transcriptEntry("", zr::withCrc(QByteArray::fromHex("01463000"))).mid(1);
        for (const QString at : {"9600,n,8,1|", "9600,n,8,2|", "9600,e,8,1|", "9600,e,8,2|"}) {
            if (modbus)
                sent << at + preSend;
            sent << at + "$01M\r" << at + "$01P\r";
        }
        for (int ask = 0; ask < 2; ++ask) {
            if (modbus)
                sent << "9600,e,8,1|" + preSend;
            sent << "9600,e,8,1|$01M\r";
        }
        if (modbus)
            sent << "9600,e,8,1|~012X041\r" << "9600,e,8,2|~012X041\r";
        EXPECT_EQ(s.w.transcript().join("\n").toStdString(), sent.join("\n").toStdString()) << model.toStdString();
    }
}

// The protocol reply is taken by its form, "!AA" and one or two characters:
// "Modbus" where the last of them is "1".  With a character lost or gained,
// or refused, the reply is none, and the row reads "ASCII" (at address 01 the
// address itself ends in "1").  With the checksum pass the module's checksum
// is on.
TEST(SearchInTime, TheProtocolReplyIsTakenByItsForm)
{
    constexpr int T = 20;
    struct Case {
        QString reply;
        bool checksum;
        QString protocol;
    };
    const Case cases[] = {
        {"!011", false, "Modbus"},  {"!0101", false, "Modbus"}, {"!010", false, "ASCII"},
        {"!01", false, "ASCII"},    {"!01011", false, "ASCII"}, {"?01", false, "ASCII"},
        {"!011", true, "Modbus"},   {"!0111", true, "Modbus"},  {"!01", true, "ASCII"},
        {"!01101", true, "ASCII"},
    };
    for (const Case& c : cases) {
        TimedSearch s(T, {9600}, Options{false, c.checksum});
        auto& m = s.w.sim.bus.add(
            std::make_unique<simtest::Scripted<sim::Module>>(sim::ModuleSetup{"6450", 1, 9600, c.checksum, 0}));
        m.replies["$01P"] = c.reply;
        s.w.search("1", "1");

        QStringList row = timedRowOf(1, "6450", c.protocol, 9600, 1);
        row[4] = c.checksum ? "Enable" : "Disable";
        EXPECT_EQ(s.rows(), QList<QStringList>({row})) << c.reply.toStdString() << (c.checksum ? " summed" : "");
    }
}
