// A Setting that gives a module a new address together with a new baud rate
// and checksum.
//
// The module takes the address at once and keeps the new rate and checksum
// until its next power-up; asked meanwhile, it may report them as written or
// as still in force (both simulator shapes).  However its acknowledgement
// went on the line (in time, lost, 1.4 or 4 limits late, from the old or the
// new address), the Setting is told done with the reboot note, the row names
// the new address, rate and checksum, the reset goes to the new address, and
// no write is sent twice.
//
// A configuration the module never heard (it still answers at its old
// address with its old configuration) is told not taken, never done, and a
// module of the same model already at the new address is never taken for
// it.  The refusal that blames INIT is told where the module answered "?",
// never for a change of address alone, which needs no INIT.
//
// One module of each design with a Setting, through its real dialog,
// checksum off and on; the converter in a table of its own.
#include "ConverterSettingBench.h"
#include "SettingAckFixtures.h"
#include "link/Link.h"
#include "sim/LineFaults.h"
#include "tests/support/LineFaultFixtures.h"
#include "tests/support/ShapeFlows.h"

#include <QRegularExpression>

#include <optional>

namespace newratetest {

using shapeflow::Flow;
using shapeflow::Seen;

using settingack::Ack;
using settingack::ackName;
using settingack::shown;

using dlgtest::kCantFind;
using dlgtest::kConfigInit;
using dlgtest::kSuccess;
using dlgtest::kSuccessReboot;
using settingack::kRebootBelow;
using settingack::kRebootBelowNl;

// ---------------------------------------------------------------------------
// The module dialogs

struct Design {
    const char* model;
    const char* companyCode;  // "" = the module's own
    // The reset the Setting sends after a configuration the module took, at
    // its new address 10; "" for a design without one.
    const char* reset;
    QString doneWithReboot;  // the design's success text when the rate changed
};

void PrintTo(const Design& d, std::ostream* os) { *os << d.model; }

// What the module and the line do with the Setting.
struct Conditions {
    bool checksum = false;      // the module's checksum at the start
    bool newRate = true;        // 19200 baud and the other checksum; else the address alone
    bool init = true;           // INIT grounded: a new rate and checksum are taken
    bool inForce = false;       // ReadConfiguration reports the rate and checksum in force
    bool ackFromNew = false;    // the configuration acknowledged from the new address
    bool neverHears = false;    // the configuration never reaches the module
    bool twinAtNew = false;     // a module of the same model already at address 10
    Ack ack = Ack::InTime;
};

QString conditionsName(const Conditions& s)
{
    QStringList parts{shapeflow::checksumName(s.checksum), s.newRate ? "new address and rate" : "new address alone",
                      ackName(s.ack)};
    if (!s.init)
        parts << "INIT open";
    if (s.ackFromNew)
        parts << "acknowledged from the new address";
    if (s.inForce)
        parts << "reports the rate in force";
    if (s.neverHears)
        parts << "configuration never heard";
    if (s.twinAtNew)
        parts << "a twin at 10";
    return parts.join(", ");
}

struct SettingRun {
    Seen seen;
    QStringList commands;
    QStringList rowBefore;
    int address = -1;
    int baud = -1;
    int dataFormat = -1;
    QStringList twinHeard;  // what the module at address 10 handled
};

// Every frame goes at the rate and in the framing in force at the module
// until its next power-up: 9600 baud, its checksum as at the start.
void expectFramedAsInForce(const QStringList& transcript, bool checksum)
{
    for (const QString& e : transcript)
        settingack::expectFramedAsInForce(e, checksum);
}

// The Setting of address 10 (and with a new rate: 19200 baud, checksum
// switched) on a module of `d` at address 1, 9600 baud.
SettingRun runSetting(const Design& d, const Conditions& s)
{
    sim::ReplyShapes shapes;
    shapes.rateInForce = s.inForce;
    shapes.ackFromNewAddress = s.ackFromNew;
    const auto prepare = [&](sim::Module& m) {
        m.setInit(s.init);
        if (d.companyCode[0])
            m.setCompanyCode(d.companyCode);
    };
    Flow f(d.model, s.checksum, shapes, prepare);
    sim::Module* twin = nullptr;
    if (s.twinAtNew) {
        twin = &f.sim.bus.add(sim::makeModule(sim::ModuleSetup{d.model, 10, 9600, s.checksum, 0}));
        if (d.companyCode[0])
            twin->setCompanyCode(d.companyCode);
    }
    SettingRun r;
    EXPECT_TRUE(f.open()) << d.model;
    if (!f.dlg)
        return r;
    // A module that refuses: its soft INIT does not open either.
    if (!s.init)
        f.module->setCompanyCode("0000");
    dlgtest::choose(*f.dlg, "cmbID", "10");
    if (s.newRate) {
        dlgtest::choose(*f.dlg, "cmbBaudrate", "19200");
        dlgtest::choose(*f.dlg, "cmbChecksum", s.checksum ? "Disable" : "Enable");
    }
    f.sim.port().clearTranscript();
    f.boxes.clear();
    if (twin)
        twin->clearHandled();
    r.rowBefore = dlgtest::rowCells(f.sim.host);
    if (s.neverHears)
        settingack::neverHear(*f.module, "%01*");
    const settingack::AckOnTheLine ack(f.sim.bus, *f.module, "%01*", s.ack, 500);
    f.setting();
    EXPECT_EQ(f.module->replyFaultsLeft(), 0) << "the configuration was never sent";
    r.seen = f.seen();
    r.commands = f.commands();
    expectFramedAsInForce(r.seen.frames, s.checksum);
    r.address = f.module->address();
    r.baud = f.module->baud();
    r.dataFormat = f.module->dataFormat();
    if (twin) {
        r.twinHeard = twin->handled();
        EXPECT_EQ(twin->address(), 10);
        EXPECT_EQ(twin->baud(), 9600);
        EXPECT_EQ(twin->checksum(), s.checksum);
        EXPECT_EQ(twin->name(), QString(d.model));
    }
    return r;
}

// Reads that change nothing: ReadConfiguration, ReadModuleName and
// ReadProtocol at the old or the new address.
const QRegularExpression kRead("^\\$(01|0A)(2|M|P)$");

QStringList withoutReads(QStringList commands)
{
    commands.removeIf([](const QString& c) { return kRead.match(c).hasMatch(); });
    return commands;
}

// Every command addressed to 10 (the new address).
QStringList toNewAddress(const QStringList& commands)
{
    return commands.filter(QRegularExpression("^[$~#@%]0A"));
}

// No read is asked more than twice.
void expectReadsBounded(const QStringList& commands)
{
    for (const QString& c : commands) {
        if (kRead.match(c).hasMatch()) {
            EXPECT_LE(commands.count(c), 2) << c.toStdString() << " in " << shown(commands).toStdString();
        }
    }
}

QString box(const QString& text, const char* titleAndIcon) { return text + " | " + titleAndIcon; }

class SettingNewAddressAndRate : public ::testing::TestWithParam<Design> {};

TEST_P(SettingNewAddressAndRate, AModuleThatTookItIsToldDoneAndResetAtTheNewAddressHoweverItsAckCame)
{
    const Design& d = GetParam();
    const QString reset = d.reset;
    for (const bool checksum : shapeflow::kChecksums) {
        Conditions s;
        s.checksum = checksum;
        SCOPED_TRACE(QString("%1, %2").arg(d.model, conditionsName(s)).toStdString());
        const SettingRun base = runSetting(d, s);
        // In time: done with the reboot note, the row at 10 with the new
        // rate and checksum, the configuration once, the reset at 10.
        EXPECT_EQ(base.seen.boxes, QStringList{box(d.doneWithReboot, "Note! | information")});
        const QStringList row = base.seen.row;
        EXPECT_EQ(row.value(0), "10[A]");
        EXPECT_EQ(row.value(3), "19200");
        EXPECT_EQ(row.value(4), checksum ? "Disable" : "Enable");
        EXPECT_EQ(base.address, 10);
        EXPECT_EQ(base.baud, 19200);
        EXPECT_EQ((base.dataFormat & 0x40) != 0, !checksum);
        EXPECT_EQ(base.commands.filter(QRegularExpression("^%01")).size(), 1) << shown(base.commands).toStdString();
        EXPECT_EQ(withoutReads(toNewAddress(base.commands)), reset.isEmpty() ? QStringList{} : QStringList{reset})
            << shown(base.commands).toStdString();

        for (const bool inForce : {false, true}) {
            for (const Ack a : {Ack::Lost, Ack::Late, Ack::VeryLate}) {
                s.inForce = inForce;
                s.ack = a;
                // A late acknowledgement from the old address with the
                // checksum off, from the new one with the checksum on.
                s.ackFromNew = checksum && a != Ack::Lost;
                SCOPED_TRACE(conditionsName(s).toStdString());
                const SettingRun run = runSetting(d, s);
                EXPECT_EQ(run.address, 10);
                EXPECT_EQ(run.dataFormat, base.dataFormat);
                EXPECT_EQ(run.seen.boxes, base.seen.boxes);
                EXPECT_EQ(run.seen.row, base.seen.row);
                // The same writes as in time, each once, the reset at 10;
                // only reads between them.
                EXPECT_EQ(withoutReads(run.commands), withoutReads(base.commands))
                    << "got: " << shown(run.commands).toStdString()
                    << "\nin time: " << shown(base.commands).toStdString();
                expectReadsBounded(run.commands);
            }
        }
    }
}

TEST_P(SettingNewAddressAndRate, AConfigurationNeverHeardIsToldNotTakenAndATwinAtTheNewAddressIsNeverTakenForIt)
{
    const Design& d = GetParam();
    for (const bool checksum : shapeflow::kChecksums) {
        struct Case {
            bool newRate;
            bool init;
            bool neverHears;
            bool twinAtNew;
        };
        // The module refuses the new rate without INIT: its "?" tells the
        // cause.  A configuration never heard: no "?", so no word of INIT
        // where only the address changed.
        for (const Case c : {Case{true, false, false, false}, Case{false, true, true, false},
                             Case{false, true, true, true}, Case{true, true, true, true}}) {
            Conditions s;
            s.checksum = checksum;
            s.newRate = c.newRate;
            s.init = c.init;
            s.neverHears = c.neverHears;
            s.twinAtNew = c.twinAtNew;
            SCOPED_TRACE(QString("%1, %2").arg(d.model, conditionsName(s)).toStdString());
            const SettingRun run = runSetting(d, s);
            EXPECT_EQ(run.address, 1);
            EXPECT_EQ(run.baud, 9600);
            EXPECT_EQ(run.seen.row, run.rowBefore);
            ASSERT_EQ(run.seen.boxes.size(), 1) << shown(run.seen.boxes).toStdString();
            const QString told = run.seen.boxes.first();
            EXPECT_FALSE(told.startsWith(kSuccess)) << told.toStdString();
            if (!c.neverHears) {
                EXPECT_EQ(told, box(kConfigInit, "Error message! | error"));
            } else {
                // Found where it was: neither done nor lost.
                EXPECT_TRUE(told.endsWith("| Note! | warning") || told.endsWith("| Error message! | error"))
                    << told.toStdString();
                EXPECT_FALSE(told.startsWith(kCantFind)) << told.toStdString();
                if (!c.newRate) {
                    EXPECT_FALSE(told.contains("INIT")) << told.toStdString();
                }
            }
            // The configuration once; nothing but reads at the new address,
            // so the twin there is only read.
            EXPECT_EQ(run.commands.filter(QRegularExpression("^%01")).size(), 1) << shown(run.commands).toStdString();
            EXPECT_TRUE(withoutReads(toNewAddress(run.commands)).isEmpty()) << shown(run.commands).toStdString();
            expectReadsBounded(run.commands);
            EXPECT_TRUE(withoutReads(run.twinHeard).isEmpty()) << shown(run.twinHeard).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryDesign, SettingNewAddressAndRate,
    ::testing::Values(Design{"6050", "", "", kSuccessReboot}, Design{"6417", "", "", kSuccessReboot},
                      Design{"6417M", "", "~0ARB", kRebootBelowNl}, Design{"6418", "", "~0ARB", kRebootBelow},
                      Design{"6433", "", "", kSuccessReboot}, Design{"6433P", "", "", kSuccessReboot},
                      Design{"6415H", "", "~0ARB", kRebootBelow}, Design{"6436H", "", "", kSuccessReboot},
                      Design{"6412", "", "", kSuccessReboot}, Design{"6414", "", "", kSuccessReboot},
                      Design{"6411", "", "", kSuccessReboot}, Design{"6416", "", "", kSuccessReboot},
                      Design{"6422", "", "", kSuccessReboot}, Design{"6424", "", "", kSuccessReboot},
                      Design{"6424HM", "", "$0ARS", kRebootBelow}, Design{"6466", "8018", "$0ARS", kSuccessReboot},
                      Design{"6450H", "", "$0ARS", kSuccessReboot}, Design{"6455", "", "$0ARS", kSuccessReboot},
                      Design{"6465H", "", "$0ARS", kSuccessReboot}, Design{"6480", "", "", kSuccessReboot}),
    [](const ::testing::TestParamInfo<Design>& info) { return std::string(info.param.model); });

// ---------------------------------------------------------------------------
// The converter

struct ConverterCase {
    const char* what;
    QString fault;              // the command whose reply is lost or late
    // Late by this much rather than lost: 700 ms with the answers after it
    // no sooner, 2000 ms with the answers after it in time.
    int lateMs = 0;
    bool newChecksum = false;   // the other checksum chosen too
    bool stays = false;         // the converter never hears its new address
    bool twinAtNew = false;     // a converter of the same model already at 10
};

TEST(SettingNewAddressAndRateConverter, ItIsToldDoneWhereItAnswersAndATwinAtTheNewAddressIsNeverWritten)
{
    const ConverterCase cases[] = {
        {"address answer lost", "$01A0A"},
        {"address answer 1.4 limits late", "$01A0A", 700},
        {"address answer 4 limits late", "$01A0A", 2000},
        {"address answer lost, the other checksum", "$01A0A", 0, true},
        {"rate answer 4 limits late", "$0AB019200", 2000},
        {"never hears its new address, a twin at 10", "", 0, false, true, true},
    };
    for (const bool checksum : shapeflow::kChecksums) {
        for (const bool baudAtOnce : {false, true}) {
            for (const ConverterCase& c : cases) {
                SCOPED_TRACE(QString("%1, %2, new rate %3")
                                 .arg(c.what, shapeflow::checksumName(checksum),
                                      baudAtOnce ? "in force at once" : "in force at power-up")
                                 .toStdString());
                convsetting::ConverterBench b(checksum, c.stays);
                b.conv.setBaudInForceAtOnce(baudAtOnce);
                sim::ConverterModule* twin = nullptr;
                if (c.twinAtNew)
                    twin = &b.sim.bus.add(std::make_unique<sim::ConverterModule>(sim::ModuleSetup{"7521", 10, 9600, checksum, 0}));
                const bool checksumAfter = c.newChecksum ? !checksum : checksum;
                std::optional<foreigntest::LateOnce> late;
                std::optional<simtest::WaitsMoveTheBus> clock;
                if (c.fault.isEmpty()) {
                } else if (c.lateMs >= 2000) {
                    clock.emplace(b.sim.bus);
                    b.conv.addReplyFault(sim::ReplyFault::nextFirst(b.key(c.fault), c.lateMs));
                } else if (c.lateMs > 0) {
                    late.emplace(b.sim.bus, b.conv, b.key(c.fault), c.lateMs);
                } else {
                    b.conv.addReplyFault(sim::ReplyFault::lose(b.key(c.fault)));
                }

                b.set("19200", checksumAfter);
                EXPECT_EQ(b.conv.replyFaultsLeft(), 0) << "a command the fault names was never sent";

                // The commands as the program framed them, each with its
                // own checksum when it carries one.
                QStringList commands;
                for (const QString& e : b.sim.port().transcript()) {
                    QString f = e.section('|', 1).chopped(1);
                    if (f.size() > 2 && zr::AddChecksum(f.chopped(2)) == f)
                        f.chop(2);
                    commands << f;
                }
                const QString shownCommands = shown(b.sim.port().transcript());
                EXPECT_EQ(commands.count("$01A0A"), 1) << shownCommands.toStdString();
                EXPECT_LE(commands.filter(QRegularExpression("^\\$0AB0")).size(), 2) << shownCommands.toStdString();
                for (const QString& read : {QString("$017"), QString("$0A7")})
                    EXPECT_LE(commands.count(read), 2) << shownCommands.toStdString();
                const QStringList row = dlgtest::rowCells(b.sim.host);
                if (!c.stays) {
                    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
                    EXPECT_EQ(row.value(0), "10[A]");
                    EXPECT_EQ(row.value(3), "19200");
                    EXPECT_EQ(row.value(4), checksumAfter ? "Enable" : "Disable");
                    EXPECT_EQ(b.conv.address(), 10);
                    EXPECT_EQ(b.conv.baud(), 19200);
                    EXPECT_EQ(b.conv.converterChecksum(), checksumAfter);
                    EXPECT_EQ(commands.filter(QRegularExpression("^\\$0AK")).size(), 1) << shownCommands.toStdString();
                } else {
                    EXPECT_EQ(b.boxes.texts().size(), 1);
                    EXPECT_NE(b.boxes.texts().value(0), kSuccess);
                    EXPECT_EQ(row, b.rowBefore);
                    EXPECT_EQ(b.conv.address(), 1);
                }
                if (twin) {
                    // Only read: no checksum or rate written to it.
                    QStringList heard = twin->handled();
                    heard.removeAll(b.key("$0A7"));
                    EXPECT_TRUE(heard.isEmpty()) << shown(twin->handled()).toStdString();
                    EXPECT_EQ(twin->address(), 10);
                    EXPECT_EQ(twin->baud(), 9600);
                    EXPECT_EQ(twin->converterChecksum(), checksum);
                }
            }
        }
    }
}

}  // namespace newratetest
