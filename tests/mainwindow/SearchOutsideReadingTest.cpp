// The search read from the user's side, with modules that answer late: other
// families than the digital one, slow line rates, late modules among prompt
// ones, and modules that answer just inside the time-out.  A row is listed
// only from the probed module's own replies to the probe's commands.
//
// The bus runs on its manual clock, moved on by every wait of the program, so
// how late a reply comes is counted against the program's own waits.
#include "catalogue/Catalogue.h"
#include "link/Crc16.h"
#include "link/Link.h"
#include "platform/Clock.h"
#include "sim/DigitalModule.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

using mwtest::MainWindowSim;

namespace {

using simtest::WaitsMoveTheBus;

struct OutsideModule {
    QString model;
    int address;
    int lateMs;  // 0: the bus's own short delay
    bool checksum = false;
    int protocol = 0;
    int baud = 1200;
};

// The frames one probe of address `a` sends at `settings`.
QStringList outsideProbe(int a, const QString& settings, bool checksumPass, bool modbus)
{
    const QString aa = zr::hexAddress(a);
    QStringList out;
    if (modbus)
        out << sim::SimulatedPort::transcriptEntry(
            settings, zr::withCrc(QByteArray::fromHex(aa.toLatin1() + "463000")));
    const QString at = settings + "|";
    if (checksumPass)
        out << at + zr::AddChecksum("$" + aa + "M") + "\r" << at + zr::AddChecksum("$" + aa + "P") + "\r";
    out << at + "$" + aa + "M\r" << at + "$" + aa + "P\r";
    return out;
}

// The name of address `a` asked again `times` times at `settings` once the
// address's probes are done, each ask after the Modbus pre-send where the
// option is on.
QStringList outsideAsks(int a, const QString& settings, bool modbus, bool summed, int times)
{
    const QString aa = zr::hexAddress(a);
    QStringList out;
    for (int i = 0; i < times; ++i) {
        if (modbus)
            out << sim::SimulatedPort::transcriptEntry(
                settings, zr::withCrc(QByteArray::fromHex(aa.toLatin1() + "463000")));
        out << settings + "|" + (summed ? zr::AddChecksum("$" + aa + "M") : "$" + aa + "M") + "\r";
    }
    return out;
}

QStringList outsideRowOf(const OutsideModule& m, bool checksumRow)
{
    const QString aa = zr::hexAddress(m.address);
    return {QString("%1[%2]").arg(m.address).arg(m.address, 0, 16).toUpper(),
            m.model.left(6),
            m.protocol == 1 ? "Modbus" : "ASCII",
            QString::number(m.baud),
            checksumRow ? "Enable" : "Disable",
            "n,8,1",
            zr::ModelDescription("!" + aa + m.model)};
}

struct OutsideSearch {
    MainWindowSim w;
    WaitsMoveTheBus clock{w.sim.bus};

    OutsideSearch(const std::vector<OutsideModule>& modules, int timeoutMs, bool checksumPass, QList<int> rates, bool modbus)
    {
        for (const OutsideModule& m : modules)
            w.sim.add(m.model, m.address, m.baud, m.checksum, m.protocol).setLateReply(m.lateMs);
        w.useSettings(timeoutMs, checksumPass, rates, modbus);
    }
    QList<QStringList> rows()
    {
        QList<QStringList> out;
        for (int r = 1; r <= 255 && !w.row(r)[0].isEmpty(); ++r)
            out << w.row(r);
        return out;
    }
};

// A module without checksum whose name happens to end in the checksum of the
// rest of its reply looks like a late checksum reply: after a silent checksum
// pass it is asked again on a quiet line once the probe is done, answers the
// same, and is listed.
TEST(SearchLateReply, APromptNameThatEndsInItsOwnChecksumIsStillFound)
{
    for (const bool pass : {true, false}) {
        MainWindowSim w;
        WaitsMoveTheBus clock(w.sim.bus);
        // A module that, unlike the simulator's, gives checksum frames no
        // reply at all, so the checksum pass is silent.
        auto& m = w.sim.bus.add(std::make_unique<simtest::Scripted<sim::DigitalModule>>(
            sim::ModuleSetup{"6450", 7, 9600, false, 0}));
        m.replies["$07MD8"] = std::nullopt;
        m.replies["$07PDB"] = std::nullopt;
        const QString name = zr::AddChecksum("!0764").mid(3);  // "64" and its checksum digits
        m.setName(name);
        w.sim.useSettings(100, pass, {9600});
        w.writeComset(w.sim.host.settings);
        w.window->activate();

        w.search("7", "7");

        QStringList sent = outsideProbe(7, "9600,n,8,1", pass, false);
        if (pass)  // once the probe is done
            sent << "9600,n,8,1|$07M\r";
        EXPECT_EQ(w.transcript().join("\n").toStdString(), (sent).join("\n").toStdString()) << "pass " << pass;
        const QStringList row = w.row(1);
        EXPECT_EQ(row.value(0), "7[7]") << "pass " << pass;
        EXPECT_EQ(row.value(1), name) << "pass " << pass;
        EXPECT_EQ(row.value(4), "Disable") << "pass " << pass;
        EXPECT_EQ(w.window->rowBuffer(), 1) << "pass " << pass;
    }
}

}  // namespace

// At 1200 baud a command and its reply take a good part of a short time-out:
// a module of any family answering after the time-out is not found, whatever
// the checksum settings, and nothing but the probe's commands goes out (and
// confirming name commands where a late reply looks like a reply in time).
TEST(SearchOutsideReading, LateModulesOfOtherFamiliesAreNotFound)
{
    struct Case {
        QString model;
        int protocol;
        bool modbusOption;
    };
    const Case models[] = {{"6417", 0, false}, {"6480", 0, false}, {"6417M", 1, true}};
    for (const Case& c : models) {
        for (const int late : {150, 190}) {
            for (const bool moduleChecksum : {true, false}) {
                for (const bool pass : {true, false}) {
                    const std::string label = c.model.toStdString() + (c.modbusOption ? " (Modbus option)" : "") +
                                              ", " + std::to_string(late) + " ms, module checksum " +
                                              (moduleChecksum ? "on" : "off") + ", pass " + (pass ? "on" : "off");
                    OutsideSearch s({{c.model, 7, late, moduleChecksum, c.protocol}}, 100, pass, {1200}, c.modbusOption);
                    s.w.search("7", "7");
                    QStringList sent = outsideProbe(7, "1200,n,8,1", pass, c.modbusOption);
                    // With its checksum on, the module's reply to the checksum
                    // pass lands in the plain pass's name window: its name is
                    // asked again on a quiet line once the probe is done, in
                    // vain (each answer comes after the time-out), twice.
                    if (moduleChecksum && pass)
                        sent << outsideAsks(7, "1200,n,8,1", c.modbusOption, false, 2);
                    EXPECT_EQ(s.w.transcript().join("\n").toStdString(), (sent).join("\n").toStdString()) << label;
                    EXPECT_EQ(s.rows(), QList<QStringList>{}) << label;
                    EXPECT_EQ(s.w.window->rowBuffer(), 0) << label;
                    EXPECT_TRUE(s.w.messages.boxes.empty()) << label;
                }
            }
        }
    }
}

// A module answering just inside the time-out is found with its own row, and
// the Modbus post-send follows the pass that found it.
TEST(SearchOutsideReading, JustInsideTheTimeOutIsFoundWithItsOwnRow)
{
    struct Case {
        OutsideModule m;
        bool pass;
        bool modbusOption;
    };
    const Case cases[] = {
        {{"6417", 7, 95, true}, true, false},
        {{"6417", 7, 95, false}, true, false},
        {{"6480", 7, 95, false}, false, false},
        {{"6480", 7, 95, true}, true, false},
        {{"6417M", 7, 95, false, 1}, true, true},
    };
    for (const Case& c : cases) {
        const std::string label = c.m.model.toStdString() + ", module checksum " + (c.m.checksum ? "on" : "off") +
                                  ", pass " + (c.pass ? "on" : "off");
        OutsideSearch s({c.m}, 100, c.pass, {1200}, c.modbusOption);
        s.w.search("7", "7");

        QStringList sent = outsideProbe(7, "1200,n,8,1", c.pass, c.modbusOption);
        if (c.modbusOption) {
            // The post-send goes right after the pass that found the module.
            // (The pre-send's echo is taken in by the checksum pass here: the
            // pre-send's own wait does not move this bus's clock.)
            const QString post = "1200,n,8,1|" + (c.m.checksum ? zr::AddChecksum("~072X041") : "~072X041") + "\r";
            sent.insert(c.m.checksum ? 3 : int(sent.size()), post);
        }
        EXPECT_EQ(s.w.transcript().join("\n").toStdString(), (sent).join("\n").toStdString()) << label;
        EXPECT_EQ(s.rows(), QList<QStringList>{outsideRowOf(c.m, c.m.checksum)}) << label;
        EXPECT_EQ(s.w.window->rowBuffer(), 1) << label;
        EXPECT_TRUE(s.w.messages.boxes.empty()) << label;
    }
}

// Late modules among prompt ones, every family, with the checksum pass on:
// the prompt ones are listed each with its own row, in order, and a late
// reply never fills the row of the address probed after it.
TEST(SearchOutsideReading, LateModulesAmongPromptOnes)
{
    for (const bool modbusOption : {false, true}) {
        // A module in the Modbus protocol answers ASCII only after the
        // Modbus pre-send: without the option it is a module that is not there.
        const std::vector<OutsideModule> modules = {
            {"6450", 1, 150, true},      {"6417", 2, 0, true},       {"6480", 3, 250, false},
            {"6480", 4, 0, false},       {"6417M", 5, 150, false, 1}, {"6417M", 6, 0, false, 1},
            {"6417", 7, 190, false},     {"6450", 8, 0, true},       {"6480", 9, 150, true},
            {"6417", 10, 0, false},
        };
        OutsideSearch s(modules, 100, true, {1200}, modbusOption);
        s.w.search("1", "10");

        QStringList sent;
        for (int a = 1; a <= 10; ++a) {
            QStringList p = outsideProbe(a, "1200,n,8,1", true, modbusOption);
            if (modbusOption && (a == 2 || a == 8))  // found in the checksum pass
                p.insert(3, "1200,n,8,1|" + zr::AddChecksum(QString("~%1").arg(zr::hexAddress(a)) + "2X041") + "\r");
            if (modbusOption && (a == 4 || a == 6 || a == 10))  // found in the plain pass
                p << "1200,n,8,1|~" + zr::hexAddress(a) + "2X041\r";
            if (a == 1 || a == 9)  // a late summed reply in the plain name window: asked again, in vain
                p << outsideAsks(a, "1200,n,8,1", modbusOption, false, 2);
            sent << p;
        }
        EXPECT_EQ(s.w.transcript().join("\n").toStdString(), (sent).join("\n").toStdString()) << "Modbus option " << modbusOption;
        QList<QStringList> rows = {outsideRowOf(modules[1], true), outsideRowOf(modules[3], false)};
        if (modbusOption)
            rows << outsideRowOf(modules[5], false);
        rows << outsideRowOf(modules[7], true) << outsideRowOf(modules[9], false);
        EXPECT_EQ(s.rows(), rows) << "Modbus option " << modbusOption;
        EXPECT_EQ(s.w.window->rowBuffer(), rows.size());
        EXPECT_TRUE(s.w.messages.boxes.empty());
    }
}

// Two modules at one address but different rates: the slow one answers late,
// its reply comes while the next rate's probe runs, whose row is the prompt
// module's.  Sent at the first rate, it reaches the port at the next as
// garbage, never as a frame: the prompt module is listed from its own reply,
// and nothing is asked again there.
TEST(SearchOutsideReading, ALateReplyDoesNotReachTheNextRatesRow)
{
    for (const bool pass : {false, true}) {
        const OutsideModule late{"6417", 3, 150, pass, 0, 1200};
        const OutsideModule prompt{"6480", 3, 0, pass, 0, 2400};
        OutsideSearch s({late, prompt}, 100, pass, {1200, 2400}, false);
        s.w.search("3", "3");
        // (With the checksum pass, the 1200 module's late summed reply in the
        // plain name window is asked for, twice in vain: the module, whose
        // checksum is on, ignores the plain name.)
        QStringList sent = outsideProbe(3, "1200,n,8,1", pass, false) + outsideProbe(3, "2400,n,8,1", pass, false);
        if (pass)
            sent << outsideAsks(3, "1200,n,8,1", false, false, 2);
        EXPECT_EQ(s.w.transcript().join("\n").toStdString(), sent.join("\n").toStdString()) << "pass " << pass;
        EXPECT_EQ(s.rows(), QList<QStringList>{outsideRowOf(prompt, pass)}) << "pass " << pass;
        EXPECT_EQ(s.w.window->rowBuffer(), 1);
    }
}


// A reply later than two time-outs comes after the pass that asked for it has
// ended without a byte: it must not fill the next pass's or the next probe's
// row either.
TEST(SearchOutsideReading, AReplyLaterThanTwoTimeOutsIsNotListed)
{
    struct Case {
        QString model;
        int late;
        bool moduleChecksum, pass, bothStopBits;
        int baud = 1200;
        // The checksum pass's name reply lands in the plain pass with a
        // checksum of its own: the search asks the name again on a quiet
        // line, and the module, which ignores plain frames, stays silent
        // (whether it is asked again).
        int askedAgain = 0;
        // The n,8,2 probe's first name window holds a late reply, which its
        // unanswered n,8,1 commands could have given: that name is asked
        // again on a quiet line, in vain.
        int askedAgainAtN82 = 0;
    };
    const Case cases[] = {
        {"6450", 250, true, true, false, 1200, 1},
        {"6417", 250, true, true, false, 1200, 1},
        {"6480", 290, true, true, false, 1200, 1},
        {"6450", 250, true, true, false, 9600, 1},
        {"6417", 250, false, false, true, 1200, 0, 1},  // the n,8,1 probe's replies land in the n,8,2 probe
        {"6450", 250, false, true, true, 1200, 0, 1},
        // Later still: only the n,8,2 probe's name is doubted.
        {"6480", 350, true, true, true, 1200, 0, 1},
    };
    for (const Case& c : cases) {
        const std::string label = c.model.toStdString() + ", " + std::to_string(c.late) + " ms, module checksum " +
                                  (c.moduleChecksum ? "on" : "off") + ", pass " + (c.pass ? "on" : "off") +
                                  (c.bothStopBits ? ", both stop bits" : "") + ", " + std::to_string(c.baud);
        MainWindowSim w;
        WaitsMoveTheBus clock(w.sim.bus);
        w.sim.add(c.model, 7, c.baud, c.moduleChecksum).setLateReply(c.late);
        w.sim.useSettings(100, c.pass, {c.baud});
        zr::PortSettings settings = w.sim.host.settings;
        settings.lblStopbit = {"1", c.bothStopBits ? "1" : "0"};
        w.writeComset(settings);
        w.window->activate();

        w.search("7", "7");

        const QString rate = QString::number(c.baud);
        QStringList sent = outsideProbe(7, rate + ",n,8,1", c.pass, false);
        const QString plainName = rate + ",n,8,1|$07M\r";
        QStringList n82 = outsideProbe(7, rate + ",n,8,2", c.pass, false);
        if (c.bothStopBits)
            sent << n82;
        // Asked again once the probes are done, twice each (an answer that
        // comes is after the time-out).
        if (c.askedAgain > 0)
            sent << QStringList(2, plainName);
        if (c.askedAgainAtN82 > 0)
            sent << QStringList(2, n82[0]);
        EXPECT_EQ(w.transcript().join("\n").toStdString(), (sent).join("\n").toStdString()) << label;
        EXPECT_EQ(w.row(1), QStringList(7, QString())) << label;
        EXPECT_EQ(w.window->rowBuffer(), 0) << label;
        EXPECT_TRUE(w.messages.boxes.empty()) << label;
    }
}
