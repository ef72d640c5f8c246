// Whose reply is it: the search lists a module only from its own frames, up
// to their CR, that answered the probe's commands within the time-out.  Late
// modules beside prompt neighbours, stray bytes and frames of other
// addresses, and modules at other rates and parities; each case checks the
// rows, the frames on the line and the result file saved from the grid.
//
// The bus runs on its manual clock, moved on by every wait of the program, so
// how late a reply comes is counted against the program's own waits.
#include "catalogue/Catalogue.h"
#include "link/Link.h"
#include "mainwindow/ResultFile.h"
#include "link/Crc16.h"
#include "platform/Modal.h"
#include "sim/DigitalModule.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFile>

#include <algorithm>
#include <map>

using mwtest::MainWindowSim;
using simtest::WaitsMoveTheBus;

namespace {

constexpr int kCreditT = 20;  // the search's time-out in these cases, ms

struct CreditModule {
    QString model;
    int address;
    bool checksum;
    int lateMs = 0;  // 0: the bus's own short delay
};

struct CreditSettings {
    bool checksumPass;
    bool bothStopBits;
    QList<int> rates = {9600};
    bool evenParity = false;  // parity e searched after n
    bool modbus = false;      // the Modbus option
};

QStringList formats(const CreditSettings& s)
{
    QStringList out;
    for (const int rate : s.rates)
        for (const QString& parity : s.evenParity ? QStringList{"n", "e"} : QStringList{"n"})
            for (const QString& stop : s.bothStopBits ? QStringList{"1", "2"} : QStringList{"1"})
                out << QString("%1,%2,8,%3").arg(rate).arg(parity, stop);
    return out;
}

// The frames one probe of address `a` sends at `settings`.
QStringList probe(int a, const QString& settings, bool checksumPass)
{
    const QString aa = zr::hexAddress(a);
    const QString at = settings + "|";
    QStringList out;
    if (checksumPass)
        out << at + zr::AddChecksum("$" + aa + "M") + "\r" << at + zr::AddChecksum("$" + aa + "P") + "\r";
    out << at + "$" + aa + "M\r" << at + "$" + aa + "P\r";
    return out;
}

QStringList creditRowOf(const CreditModule& m, const QString& settings)
{
    const QString aa = zr::hexAddress(m.address);
    return {QString("%1[%2]").arg(m.address).arg(QString::number(m.address, 16).toUpper()),
            m.model.left(6),
            "ASCII",
            settings.section(',', 0, 0),
            m.checksum ? "Enable" : "Disable",
            settings.section(',', 1),
            zr::ModelDescription("!" + aa + m.model)};
}

// The result file of these rows, as the search result file holds them.
QByteArray resultFile(const QList<QStringList>& rows)
{
    QByteArray out;
    for (const QStringList& r : rows)
        out += QString("[Address]:%1 [Name]:%2 [Protocol]:%3 [Baudrate]:%4 [Checksum]:%5 [Dataformat]:%6 "
                       "[Description]:%7\r\n")
                   .arg(r[0], r[1], r[2], r[3], r[4], r[5], r[6])
                   .toLatin1();
    return out;
}

// A search of first..last over a bus of modules, with the time-out T.
struct CreditSearch {
    MainWindowSim w;
    WaitsMoveTheBus clock{w.sim.bus};
    CreditSettings settings;

    CreditSearch(const std::vector<CreditModule>& modules, const CreditSettings& s) : settings(s)
    {
        for (const CreditModule& m : modules)
            w.sim.add(m.model, m.address, 9600, m.checksum).setLateReply(m.lateMs);
        w.sim.useSettings(kCreditT, s.checksumPass, s.rates);
        zr::PortSettings ps = w.sim.host.settings;
        ps.lblStopbit = {"1", s.bothStopBits ? "1" : "0"};
        ps.lblParity = {"1", s.evenParity ? "1" : "0", "0"};
        ps.lblCom_Modbus = s.modbus ? "1" : "0";
        w.writeComset(ps);
        w.window->activate();
    }
    void run(int first, int last) { w.search(QString::number(first), QString::number(last)); }

    QList<QStringList> rows() { return w.rows(); }
    QByteArray savedFile()
    {
        const QString path = w.dir.filePath("result.txt");
        zr::ScopedResultFileChooser chooser{[&](zr::FileDialogMode, const QString&) { return path; }};
        w.action("mnuFileSaveSearchResult")->trigger();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }
    // The frames sent to address `a`, in order.
    QStringList sentTo(int a)
    {
        const QString aa = zr::hexAddress(a);
        QStringList out;
        for (const QString& e : w.transcript())
            if (e.section('|', 1).mid(1, 2) == aa)
                out << e;
        return out;
    }
};

// The rows a search of `modules` must list: a prompt module at each probe of
// its address, in the pass of its own framing.
QList<QStringList> expectedRows(const std::vector<CreditModule>& modules, const CreditSettings& s, int first, int last)
{
    QList<QStringList> rows;
    for (int a = first; a <= last; ++a)
        for (const QString& f : formats(s))
            for (const bool pass : s.checksumPass ? QList<bool>{true, false} : QList<bool>{false})
                for (const CreditModule& m : modules)
                    if (m.address == a && m.lateMs == 0 && m.checksum == pass && f.startsWith("9600,n"))
                        rows << creditRowOf(m, f);
    return rows;
}

bool isNameCommand(const QString& entry) { return entry.section('|', 1).mid(3, 1) == u"M"; }

// The frames to address `a`: its probes, in order, and once they are done the
// names asked again, `confirmations` at most.
void expectProbesOf(CreditSearch& s, int a, int confirmations, const std::string& label)
{
    QStringList probes;
    for (const QString& f : formats(s.settings))
        probes << probe(a, f, s.settings.checksumPass);
    const QStringList sent = s.sentTo(a);
    QStringList left;
    QStringList asked;
    int matched = 0;
    for (const QString& f : sent) {
        if (matched < probes.size() && f == probes[matched])
            ++matched;
        else if (matched == probes.size() && isNameCommand(f))
            asked << f;
        else
            left << f;
    }
    EXPECT_EQ(matched, probes.size()) << label << ", address " << a << ": " << sent.join(' ').toStdString();
    EXPECT_EQ(left, QStringList()) << label << ", address " << a;
    EXPECT_LE(asked.size(), confirmations) << label << ", address " << a;
}

}  // namespace

// A module slower than the time-out between two prompt neighbours: the
// neighbours are listed each with its own row at every probe, the late one at
// none, and the frames it sends late never reach a neighbour's row.  The
// neighbours' replies to the checksum pass and the late module's replies
// arrive in one window, in either order.
class LateModule : public ::testing::TestWithParam<double> {};

TEST_P(LateModule, BetweenPromptNeighbours)
{
    const double lateT = GetParam();
    for (const bool lateChecksum : {false, true}) {
        for (const bool pass : {false, true}) {
            for (const bool both : {false, true}) {
                const std::string label = "late " + std::to_string(lateT) + " T, its checksum " +
                                          (lateChecksum ? "on" : "off") + ", checksum pass " +
                                          (pass ? "on" : "off") + (both ? ", both stop bits" : "");
                const std::vector<CreditModule> modules = {
                    {"6417", 4, false},
                    {"6450", 5, lateChecksum, int(lateT * kCreditT)},
                    {"6424", 6, true},
                    {"6417", 7, false},
                };
                const CreditSettings settings{pass, both};
                CreditSearch s(modules, settings);
                s.run(4, 7);

                const QList<QStringList> rows = expectedRows(modules, settings, 4, 7);
                EXPECT_EQ(s.rows(), rows) << label;
                EXPECT_EQ(s.w.window->rowBuffer(), rows.size()) << label;
                EXPECT_TRUE(s.w.messages.boxes.empty()) << label;
                EXPECT_EQ(s.savedFile(), resultFile(rows)) << label;
                // The prompt neighbours cost no frame more; the late module
                // at most three names asked again (on a quiet line, in vain)
                // for each of its probes.
                expectProbesOf(s, 4, 0, label);
                expectProbesOf(s, 5, 3 * int(formats(settings).size()) * (pass ? 2 : 1), label);
                expectProbesOf(s, 6, 0, label);
                expectProbesOf(s, 7, 0, label);
                EXPECT_EQ(s.w.transcript().size(),
                          s.sentTo(4).size() + s.sentTo(5).size() + s.sentTo(6).size() + s.sentTo(7).size())
                    << label;
            }
        }
    }
}

// Late by 1.5, 2.5, 3.5, 4.5, 6 and 10 time-outs.
INSTANTIATE_TEST_SUITE_P(SearchCredit, LateModule, ::testing::Values(1.5, 2.5, 3.5, 4.5, 6.0, 10.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "Late" + std::to_string(int(info.param * 10)) + "TenthsT";
                         });

// The cases as they were first seen: a late 6450 before a prompt 6417, whose
// late frame lands in the 6417's window, after or before the 6417's own.
TEST(SearchCredit, TheFirstSeenCases)
{
    struct Case {
        std::vector<CreditModule> modules;
        bool pass;
        bool both;
        int first, last;
        QList<QStringList> rows;
    };
    const CreditModule late2{"6450", 2, false, int(2.5 * kCreditT)};
    const CreditModule late2Pass{"6450", 2, false, int(4.5 * kCreditT)};
    const CreditModule prompt3{"6417", 3, false};
    const CreditModule prompt3Summed{"6417", 3, true};
    const CreditModule late2PassSummed{"6450", 2, true, int(4.5 * kCreditT)};
    const CreditModule late0{"6450", 0, false, int(4.5 * kCreditT)};
    const CreditModule prompt1{"6417", 1, false};
    const CreditModule late7{"6450", 7, true, int(4.5 * kCreditT)};
    const Case cases[] = {
        {{late2, prompt3}, false, false, 2, 3, {creditRowOf(prompt3, "9600,n,8,1")}},
        {{late2Pass, prompt3}, true, false, 2, 3, {creditRowOf(prompt3, "9600,n,8,1")}},
        {{late2Pass, prompt3Summed}, true, false, 2, 3, {creditRowOf(prompt3Summed, "9600,n,8,1")}},
        {{late2PassSummed, prompt3Summed}, true, false, 2, 3, {creditRowOf(prompt3Summed, "9600,n,8,1")}},
        {{late0, prompt1}, false, false, 0, 1, {creditRowOf(prompt1, "9600,n,8,1")}},
        {{late0, prompt1}, true, false, 0, 1, {creditRowOf(prompt1, "9600,n,8,1")}},
        {{late7}, true, true, 7, 7, {}},
    };
    int i = 0;
    for (const Case& c : cases) {
        CreditSearch s(c.modules, {c.pass, c.both});
        s.run(c.first, c.last);
        EXPECT_EQ(s.rows(), c.rows) << "case " << i;
        EXPECT_EQ(s.savedFile(), resultFile(c.rows)) << "case " << i;
        ++i;
    }
}

namespace {

// A device on the bus that answers nobody's command but sends `bytes`
// `lateMs` after each frame of the PC's that begins with `trigger`: a stray byte or a frame of an
// address nobody probes, at a time the test chooses.
class Stray : public sim::DigitalModule {
public:
    Stray(const QString& trigger, QByteArray bytes, int lateMs)
        : DigitalModule(sim::ModuleSetup{"6450", 0xEE, 9600, false, 0}), trigger_(trigger)
    {
        setGarbleWith([bytes](const QByteArray&) { return bytes; });
        setLateReply(lateMs);
    }

protected:
    bool isAddressedToMe(const QString& text) const override { return text.startsWith(trigger_); }
    std::optional<QString> handleCommand(const QString&) override { return QString("x"); }

private:
    QString trigger_;
};

}  // namespace

// A stray byte, or a frame of another address, comes after a prompt module's
// pass (in the next command's window): the module stays listed, and so does
// the module whose window it lands in.
TEST(SearchCredit, AStrayByteOrFrameAfterAPromptModulesPass)
{
    for (const QByteArray& stray : {QByteArray("x"), QByteArray("\xFF"), QByteArray("!306450\r")}) {
        for (const bool pass : {false, true}) {
            for (const bool both : {false, true}) {
                const std::string label = "stray " + stray.toHex().toStdString() + ", checksum pass " +
                                          (pass ? "on" : "off") + (both ? ", both stop bits" : "");
                const std::vector<CreditModule> modules = {{"6417", 1, pass}, {"6424", 2, false}};
                const CreditSettings settings{pass, both};
                CreditSearch s(modules, settings);
                // Half a time-out after the pass: in the window of the command after it.
                s.w.sim.bus.add(std::make_unique<Stray>("$01P", stray, kCreditT + kCreditT / 2));
                s.run(1, 2);

                const QList<QStringList> rows = expectedRows(modules, settings, 1, 2);
                EXPECT_EQ(s.rows(), rows) << label;
                EXPECT_EQ(s.savedFile(), resultFile(rows)) << label;
                expectProbesOf(s, 1, 0, label);
                expectProbesOf(s, 2, 0, label);
            }
        }
    }
}

// A module slower than the time-out is not found at another rate or parity
// either, where its late frames land; a prompt module there is, after one
// more exchange at most.
TEST(SearchCredit, ALateModuleIsNotFoundAtAnotherRateOrParity)
{
    for (const double lateT : {1.5, 2.5, 4.5, 6.0}) {
        for (const bool pass : {false, true}) {
            for (const bool withPrompt : {false, true}) {
                const std::string label = "late " + std::to_string(lateT) + " T, checksum pass " +
                                          (pass ? "on" : "off") + (withPrompt ? ", a prompt 6424 at 2400,e" : "");
                MainWindowSim w;
                WaitsMoveTheBus clock(w.sim.bus);
                w.sim.add("6450", 3, 1200, false).setLateReply(int(lateT * kCreditT));
                if (withPrompt)
                    w.sim.add("6424", 3, 2400, false).setParity('e');
                w.sim.useSettings(kCreditT, pass, {1200, 2400});
                zr::PortSettings ps = w.sim.host.settings;
                ps.lblParity = {"1", "1", "0"};
                w.writeComset(ps);
                w.window->activate();

                w.search("3", "3");

                QList<QStringList> rows;
                if (withPrompt)
                    rows << creditRowOf({"6424", 3, false}, "2400,e,8,1");
                EXPECT_EQ(w.row(1), rows.value(0, QStringList(7, QString()))) << label;
                EXPECT_EQ(w.row(2), QStringList(7, QString())) << label;
                EXPECT_EQ(w.window->rowBuffer(), rows.size()) << label;
            }
        }
    }
}

namespace {

// A digital module that leaves commands unanswered: silent[command] times,
// or every time for -1 (a command it does not know, a reply lost on the
// line).  Commands are given without checksum and CR.
class Unanswering : public sim::DigitalModule {
public:
    using DigitalModule::DigitalModule;
    std::map<QString, int> silent;

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (auto it = silent.find(text); it != silent.end() && it->second != 0) {
            if (it->second > 0)
                --it->second;
            return std::nullopt;
        }
        return DigitalModule::handleCommand(text);
    }
};

// A digital module that stays silent to `command` (checksum and CR removed)
// when it hears it twice in a row: that command asked once more.
class SilentToARepeat : public sim::DigitalModule {
public:
    SilentToARepeat(const sim::ModuleSetup& setup, QString command) : DigitalModule(setup), command_(command) {}

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        const bool repeated = text == last_;
        last_ = text;
        if (repeated && text == command_)
            return std::nullopt;
        return DigitalModule::handleCommand(text);
    }

private:
    QString command_;
    QString last_;
};

// The Modbus pre-send to address `a` at `settings`, as the transcript lists it.
QString modbusPreSend(int a, const QString& settings)
{
    return sim::SimulatedPort::transcriptEntry(
        settings, zr::withCrc(QByteArray::fromHex(zr::hexAddress(a).toLatin1() + "463000")));
}

// A click on the first row opens one dialog, while the module listens to
// ASCII (the row's Modbus pre-send went first), and shows no message.
void expectTheRowOpensIt(CreditSearch& s, const sim::Module& m, const std::string& label)
{
    EXPECT_FALSE(m.asciiOpen()) << label;
    bool asciiWhenOpened = false;
    int opened = 0;
    {
        zr::ScopedModalHook hook([&](QDialog& d) {
            ++opened;
            asciiWhenOpened = m.asciiOpen();
            d.close();
        });
        s.w.clickCell(1, 1);
    }
    EXPECT_EQ(opened, 1) << label;
    EXPECT_TRUE(asciiWhenOpened) << label;
    EXPECT_TRUE(s.w.messages.boxes.empty()) << s.w.messages.texts().join(" | ").toStdString();
}

}  // namespace

// A module that answered its name within the time-out is listed at that
// probe, whatever it left unanswered before: a command it does not answer
// ($AAP, ~AA2X041 with the Modbus option on) or a reply lost on the line.  A
// name frame that an earlier unanswered name command could have given, and a
// protocol frame that an earlier unanswered protocol command could have
// given, is asked once more, not dropped; a protocol frame in the window of a
// module that answered its name in time there is its own.  Both stop bits,
// the module at 9600,n.
TEST(SearchCredit, AModuleThatLeftACommandUnansweredIsListedWhereItAnsweredItsName)
{
    const QString n1 = "9600,n,8,1|";
    const QString n2 = "9600,n,8,2|";
    struct Case {
        std::string label;
        std::map<QString, int> silent;
        bool modbus;
        QStringList rowsAt;  // the data formats of the rows, in order
        QStringList sent;    // the frames, the Modbus pre-sends left out
    };
    const Case cases[] = {
        {"no reply to $AAP",
         {{"$01P", -1}},
         false,
         {"n,8,1", "n,8,2"},
         {n1 + "$01M\r", n1 + "$01P\r", n2 + "$01M\r", n2 + "$01P\r"}},
        {"no reply to ~AA2X041",
         {{"~012X041", -1}},
         true,
         {"n,8,1", "n,8,2"},
         {n1 + "$01M\r", n1 + "$01P\r", n1 + "~012X041\r", n2 + "$01M\r", n2 + "$01P\r", n2 + "~012X041\r"}},
        // The n,8,2 name frame may be the late reply of the n,8,1 name
        // command: asked again once the probes are done.
        {"the first name reply lost",
         {{"$01M", 1}},
         false,
         {"n,8,2"},
         {n1 + "$01M\r", n1 + "$01P\r", n2 + "$01M\r", n2 + "$01P\r", n2 + "$01M\r"}},
        // The n,8,2 protocol frame could be the late reply of the n,8,1
        // protocol command, but the module answered its name in time at
        // n,8,2: the frame in its protocol window there is its own.
        {"the first protocol reply lost",
         {{"$01P", 1}},
         false,
         {"n,8,1", "n,8,2"},
         {n1 + "$01M\r", n1 + "$01P\r", n2 + "$01M\r", n2 + "$01P\r"}},
    };
    for (const Case& c : cases) {
        CreditSearch s({}, CreditSettings{false, true, {9600}, false, c.modbus});
        auto& m = s.w.sim.bus.add(std::make_unique<Unanswering>(sim::ModuleSetup{"6450", 1, 9600, false, 0}));
        m.silent = c.silent;
        s.run(1, 1);

        QList<QStringList> rows;
        for (const QString& format : c.rowsAt)
            rows << creditRowOf({"6450", 1, false}, "9600," + format);
        EXPECT_EQ(s.rows(), rows) << c.label;
        EXPECT_EQ(s.w.window->rowBuffer(), rows.size()) << c.label;
        EXPECT_TRUE(s.w.messages.boxes.empty()) << c.label;
        QStringList sent = c.sent;
        if (c.modbus) {
            sent.insert(sent.indexOf(n2 + "$01M\r"), modbusPreSend(1, "9600,n,8,2"));
            sent.prepend(modbusPreSend(1, "9600,n,8,1"));
        }
        EXPECT_EQ(s.w.transcript().join("\n").toStdString(), sent.join("\n").toStdString()) << c.label;
    }
}

// A Modbus module at address 05 with the checksum pass and the Modbus option
// on: its protocol reply "!051" ends like the checksum of "!0".  Whether the
// module refuses the checksum pass's frames (as the simulator's modules do)
// or stays silent to them, it is listed as "Modbus" (it answered its name in
// time, so the frame in its protocol window is its own, though the
// unanswered checksummed $05P could have given it), and its row opens its
// dialog with the module listening to ASCII.
TEST(SearchCredit, AModbusModuleAt05IsListedAsModbusAndItsRowOpensIt)
{
    for (const bool silent : {false, true}) {
        const std::string label = silent ? "silent to checksummed frames" : "refusing them";
        CreditSearch s({}, CreditSettings{true, false, {9600}, false, true});
        sim::Module& m = s.w.sim.add("6450M", 5, 9600, false, 1);
        m.setSilentToOtherFraming(silent);
        s.run(5, 5);

        const QStringList row = {"5[5]", "6450M", "Modbus", "9600", "Disable", "n,8,1",
                                 zr::ModelDescription("!056450M")};
        EXPECT_EQ(s.rows(), QList<QStringList>{row}) << label;
        const QString at = "9600,n,8,1|";
        QStringList sent = {modbusPreSend(5, "9600,n,8,1"), at + zr::AddChecksum("$05M") + "\r",
                            at + zr::AddChecksum("$05P") + "\r", at + "$05M\r", at + "$05P\r",
                            at + "~052X041\r"};
        EXPECT_EQ(s.w.transcript().join("\n").toStdString(), sent.join("\n").toStdString()) << label;
        expectTheRowOpensIt(s, m, label);
    }
}

// A Modbus module found at 9600 after 1200 with the Modbus option on, that
// would lose its reply to $01P sent twice in a row: its protocol frame, heard
// in its own window, is its own, so both rows say "Modbus" without asking the
// protocol again, and its row opens its dialog with the module listening to
// ASCII.
TEST(SearchCredit, AModbusModuleFoundAtALaterRateIsListedAsModbus)
{
    CreditSearch s({}, CreditSettings{false, true, {1200, 9600}, false, true});
    auto& m = s.w.sim.bus.add(std::make_unique<SilentToARepeat>(sim::ModuleSetup{"6450M", 1, 9600, false, 1}, "$01P"));
    s.run(1, 1);

    QList<QStringList> rows;
    for (const QString format : {"n,8,1", "n,8,2"})
        rows << QStringList{"1[1]", "6450M", "Modbus", "9600", "Disable", format, zr::ModelDescription("!016450M")};
    EXPECT_EQ(s.rows(), rows);
    QStringList sent;
    for (const QString format : {"1200,n,8,1", "1200,n,8,2"})
        sent << modbusPreSend(1, format) << format + "|$01M\r" << format + "|$01P\r";
    // A reply at 1200 is no frame at 9600: the module is listed at n,8,1
    // from its own replies, with the post-send.  Its name at n,8,2 may be a
    // second module's late answer to the n,8,1 name: settled by the answer
    // there once the probes are done, then its post-send.  No protocol is
    // asked again.
    sent << modbusPreSend(1, "9600,n,8,1") << "9600,n,8,1|$01M\r" << "9600,n,8,1|$01P\r"
         << "9600,n,8,1|~012X041\r";
    sent << modbusPreSend(1, "9600,n,8,2") << "9600,n,8,2|$01M\r" << "9600,n,8,2|$01P\r"
         << "9600,n,8,2|~012X041\r";
    EXPECT_EQ(s.w.transcript().join("\n").toStdString(), sent.join("\n").toStdString());
    expectTheRowOpensIt(s, m, "found at 9600");
}

// A late module asked its name once more at its own rate and parity (an
// earlier name command there went unanswered) answers both late; the two
// late frames land in the name window at the next parity and in the
// confirmation's window after it, and confirm nothing there.
TEST(SearchCredit, ALateModulesTwoLateNamesConfirmNothingAtTheNextParity)
{
    for (const int tenths : {33, 35, 39}) {
        const CreditSettings settings{true, true, {9600}, true};
        CreditSearch s({{"6450", 5, false, tenths * kCreditT / 10}}, settings);
        s.run(5, 5);
        EXPECT_EQ(s.rows(), QList<QStringList>{}) << "late " << tenths << " tenths of T";
        EXPECT_EQ(s.w.window->rowBuffer(), 0);
    }
}
