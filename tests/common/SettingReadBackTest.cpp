// A Setting whose acknowledgement was lost or came late, with the module's
// address kept: what the module holds where it is decides, part by part.
//
//  - A new baud rate alone, its acknowledgement lost, 1.4 or 4 limits late,
//    on a module that reports the rate written or the one in force until
//    its power-up: told done with the reboot note, the row at the new rate,
//    the reset (where the design sends one) once.  Reported as it was, the
//    rate tells nothing: the same configuration goes once more and its
//    answer counts; unanswered again, it was not taken, never done.
//  - SetProtocol's acknowledgement lost or late never stops the Setting:
//    the protocol the module reports decides the row; where it reports none,
//    the success is followed by "The module did not confirm the new
//    protocol." and the row keeps its protocol.
//  - A design whose own reset puts a new protocol in force asks for no
//    reboot for it, and its Modbus row is reached by the next row click.
//
// One module of each Setting's design, through its real dialog.
#include "ConverterSettingBench.h"
#include "SettingAckFixtures.h"
#include "link/Crc16.h"
#include "sim/LineFaults.h"
#include "tests/support/LineFaultFixtures.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/ShapeFlows.h"

#include "platform/Modal.h"

#include <QRegularExpression>

#include <optional>

namespace readbacktest {

using shapeflow::Flow;
using shapeflow::Seen;

using settingack::Ack;
using settingack::ackName;
using settingack::kRebootBelow;
using settingack::kRebootBelowNl;
using settingack::shown;

QString box(const QString& text, const char* titleAndIcon) { return text + " | " + titleAndIcon; }

const QString kProtocolNote = QStringLiteral("The module did not confirm the new protocol.");

// The reply to `command` as `a` says, on a module at the dialogs' limit.
struct AckFault : settingack::AckOnTheLine {
    AckFault(simtest::SimHost& sim, sim::Module& m, const QString& command, Ack a)
        : settingack::AckOnTheLine(sim.bus, m, command, a, 500)
    {
    }
};

// One design's Setting.
struct Design {
    const char* model;
    const char* companyCode;  // "" = the module's own
    const char* reset;        // the reset it sends after the configuration ("" none)
    QString doneWithReboot;   // its success text after a new rate
};

void PrintTo(const Design& d, std::ostream* os) { *os << d.model; }

const Design kDesigns[] = {
    {"6050", "", "", dlgtest::kSuccessReboot},           // the frame's Setting
    {"6433", "", "", dlgtest::kSuccessReboot},           // the frame's with the protocol step
    {"6424", "", "", dlgtest::kSuccessReboot},           // the same, output design
    {"6441", "", "", dlgtest::kSuccessReboot},           // the digital design
    {"6466", "8018", "$01RS", dlgtest::kSuccessReboot},  // the digital design's soft INIT
    {"6455", "", "$01RS", dlgtest::kSuccessReboot},      // its sibling, always reset
    {"6450H", "", "$01RS", dlgtest::kSuccessReboot},     // soft INIT always
    {"6424HM", "", "$01RS", kRebootBelow},
    {"6417M", "", "~01RB", kRebootBelowNl},              // the soft-INIT tail
    {"6418", "", "~01RB", kRebootBelow},                 // per-channel inputs
    {"6415H", "", "~01RB", kRebootBelow},                // the H line's long sequence
    {"6480", "", "", dlgtest::kSuccessReboot},           // the counter
};

struct RateRun {
    Seen seen;
    QStringList commands;
    int baud = 0;
};

// The Setting of 19200 baud, address and checksum kept, on a module of `d`
// at address 1, 9600 baud; its configuration answered as `a` says.
RateRun newRate(const Design& d, bool checksum, bool inForce, Ack a)
{
    sim::ReplyShapes shapes;
    shapes.rateInForce = inForce;
    Flow f(d.model, checksum, shapes, [&](sim::Module& m) {
        m.setInit(true);
        if (d.companyCode[0])
            m.setCompanyCode(d.companyCode);
    });
    RateRun r;
    EXPECT_TRUE(f.open()) << d.model;
    if (!f.dlg)
        return r;
    dlgtest::choose(*f.dlg, "cmbBaudrate", "19200");
    f.sim.port().clearTranscript();
    f.boxes.clear();
    AckFault fault(f.sim, *f.module, "%01*", a);
    f.setting();
    EXPECT_EQ(f.module->replyFaultsLeft(), 0) << "the configuration was never sent";
    r.seen = f.seen();
    r.commands = f.commands();
    r.baud = f.module->baud();
    return r;
}

class SettingReadBack : public ::testing::TestWithParam<Design> {};

TEST_P(SettingReadBack, ANewRateTheModuleTookIsToldDoneHoweverItsAcknowledgementCame)
{
    const Design& d = GetParam();
    const QString reset = d.reset;
    for (const bool checksum : shapeflow::kChecksums) {
        SCOPED_TRACE(QString("%1, %2").arg(d.model, shapeflow::checksumName(checksum)).toStdString());
        const RateRun base = newRate(d, checksum, false, Ack::InTime);
        EXPECT_EQ(base.seen.boxes, QStringList{box(d.doneWithReboot, "Note! | information")});
        EXPECT_EQ(base.seen.row.value(0), "1[1]");
        EXPECT_EQ(base.seen.row.value(3), "19200");
        EXPECT_EQ(base.baud, 19200);
        for (const bool inForce : {false, true}) {
            for (const Ack a : {Ack::Lost, Ack::Late, Ack::VeryLate}) {
                SCOPED_TRACE(QString("%1, %2").arg(ackName(a), inForce ? "reports the rate in force" : "reports the rate written").toStdString());
                const RateRun run = newRate(d, checksum, inForce, a);
                EXPECT_EQ(run.seen.boxes, base.seen.boxes);
                EXPECT_EQ(run.seen.row, base.seen.row);
                EXPECT_EQ(run.baud, 19200);
                // The configuration once, or twice where the module's
                // answers could not tell whether it took the new rate (it
                // reports the one in force, and no acknowledgement came in
                // the line's bound); the reset once.
                const int configurations = run.commands.filter(QRegularExpression("^%01")).size();
                EXPECT_EQ(configurations, inForce && a != Ack::Late ? 2 : 1) << shown(run.commands).toStdString();
                if (!reset.isEmpty()) {
                    EXPECT_EQ(run.commands.count(reset), 1) << shown(run.commands).toStdString();
                    EXPECT_EQ(run.commands.last(), reset) << shown(run.commands).toStdString();
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDesign, SettingReadBack, ::testing::ValuesIn(kDesigns),
                         [](const ::testing::TestParamInfo<Design>& info) { return std::string(info.param.model); });

TEST(SettingReadBackRate, ARateReportedAsItWasAndUnansweredWrittenAgainIsNotTakenNeverDone)
{
    // The module keeps the new rate for its power-up and reports the one in
    // force; the acknowledgement of every configuration is lost.
    sim::ReplyShapes shapes;
    shapes.rateInForce = true;
    Flow f("6050", false, shapes, [](sim::Module& m) { m.setInit(true); });
    ASSERT_TRUE(f.open());
    dlgtest::choose(*f.dlg, "cmbBaudrate", "19200");
    f.sim.port().clearTranscript();
    f.boxes.clear();
    const QStringList rowBefore = dlgtest::rowCells(f.sim.host);
    f.module->addReplyFault(sim::ReplyFault::lose("%01*", 2));
    f.setting();
    EXPECT_EQ(f.commands(), (QStringList{"~01O6050", "%0101000700", "$012", "%0101000700"}));
    EXPECT_EQ(f.seen().boxes, QStringList{box("The module did not take the setting, please try again!", "Note! | warning")});
    EXPECT_EQ(dlgtest::rowCells(f.sim.host), rowBefore);
}

TEST(SettingReadBackRate, TheConverterAtItsAddressIsToldDoneWhereItAnswersAtTheNewRate)
{
    for (const bool checksum : shapeflow::kChecksums) {
        for (const bool atOnce : {false, true}) {
            for (const Ack a : {Ack::Lost, Ack::Late, Ack::VeryLate}) {
                SCOPED_TRACE(QString("%1, the new rate in force %2, the rate's %3")
                                 .arg(shapeflow::checksumName(checksum), atOnce ? "at once" : "at power-up", ackName(a))
                                 .toStdString());
                convsetting::ConverterBench b(checksum, false);
                b.conv.setBaudInForceAtOnce(atOnce);
                AckFault fault(b.sim, b.conv, b.key("$01B019200"), a);
                b.set("19200", checksum, "1");
                EXPECT_EQ(b.boxes.texts(), QStringList{dlgtest::kSuccess});
                const QStringList row = dlgtest::rowCells(b.sim.host);
                EXPECT_EQ(row.value(0), "1[1]");
                EXPECT_EQ(row.value(3), "19200");
                EXPECT_EQ(b.conv.baud(), 19200);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The name

TEST(SettingReadBackName, ALateAcknowledgementOrTheNameReadBackTakesTheName)
{
    // The frame's Setting, the soft INIT's with its reset, the long
    // sequence that reads the name's answer until CR.
    for (const char* model : {"6050", "6450H", "6415H"}) {
        for (const Ack a : {Ack::Lost, Ack::Late, Ack::VeryLate}) {
            SCOPED_TRACE(QString("%1, the name's %2").arg(model, ackName(a)).toStdString());
            Flow f(model, false, {});
            ASSERT_TRUE(f.open());
            dlgtest::setText(*f.dlg, "txtname(0)", "oven");
            f.sim.port().clearTranscript();
            f.boxes.clear();
            AckFault fault(f.sim, *f.module, "~01Ooven", a);
            f.setting();
            EXPECT_EQ(f.module->name(), "oven");
            EXPECT_EQ(f.seen().boxes, QStringList{box(dlgtest::kSuccess, "Note! | information")});
            EXPECT_EQ(f.seen().row.value(1), "oven");
            // Read only where no acknowledgement came before the next send.
            EXPECT_EQ(f.commands().contains("$01M"), a != Ack::Late) << shown(f.commands()).toStdString();
        }
    }
}

// ---------------------------------------------------------------------------
// The protocol

struct ProtocolDesign {
    const char* model;
    const char* companyCode;
    const char* reset;       // its reset after the configuration ("" none)
    QString done;            // its success text for a new protocol alone
};

void PrintTo(const ProtocolDesign& d, std::ostream* os) { *os << d.model; }

struct ProtocolRun {
    Seen seen;
    QStringList commands;
    int protocol = -1;  // the module's stored protocol
    int inForce = -1;   // its protocol in force
};

// Modbus chosen on a module of `d` in ASCII at address 1, 9600 baud; the
// reply to SetProtocol as `a` says; with `unreadable`, ReadProtocol goes
// unanswered once the dialog is open; with `resetInForce`, the design's
// reset puts the new protocol in force.
ProtocolRun modbus(const ProtocolDesign& d, bool checksum, Ack a, bool unreadable, bool resetInForce = false)
{
    sim::ReplyShapes shapes;
    shapes.resetInForce = resetInForce;
    Flow f(d.model, checksum, shapes, [&](sim::Module& m) {
        m.setInit(true);
        if (d.companyCode[0])
            m.setCompanyCode(d.companyCode);
    });
    ProtocolRun r;
    EXPECT_TRUE(f.open()) << d.model;
    if (!f.dlg)
        return r;
    dlgtest::choose(*f.dlg, "cmbProtocol", "Modbus");
    f.sim.port().clearTranscript();
    f.boxes.clear();
    if (unreadable)
        f.module->addReplyFault(sim::ReplyFault::lose("$01P", 0));
    AckFault fault(f.sim, *f.module, "$01P1", a);
    f.setting();
    r.seen = f.seen();
    r.commands = f.commands();
    r.protocol = f.module->protocol();
    r.inForce = f.module->activeProtocol();
    return r;
}

// SetProtocol's acknowledgement, until it came, may be any later write's of
// its form: the configuration, keeping its address, is then asked once more
// right behind itself.  Never more.
void expectConfigurationOnceOrRightBehindItself(const QStringList& commands)
{
    const QStringList configurations = commands.filter(QRegularExpression("^%01"));
    ASSERT_FALSE(configurations.isEmpty()) << shown(commands).toStdString();
    EXPECT_LE(configurations.size(), 2) << shown(commands).toStdString();
    const qsizetype first = commands.indexOf(configurations.first());
    EXPECT_EQ(commands.lastIndexOf(configurations.first()), first + configurations.size() - 1)
        << shown(commands).toStdString();
}

class SettingReadBackProtocol : public ::testing::TestWithParam<ProtocolDesign> {};

TEST_P(SettingReadBackProtocol, ALostOrLateAnswerGoesOnAndTheRowNamesTheProtocolTheModuleReports)
{
    const ProtocolDesign& d = GetParam();
    for (const bool checksum : shapeflow::kChecksums) {
        SCOPED_TRACE(QString("%1, %2").arg(d.model, shapeflow::checksumName(checksum)).toStdString());
        const ProtocolRun base = modbus(d, checksum, Ack::InTime, false);
        EXPECT_EQ(base.seen.boxes, QStringList{box(d.done, "Note! | information")});
        EXPECT_EQ(base.seen.row.value(2), "Modbus");
        EXPECT_EQ(base.protocol, 1);
        for (const Ack a : {Ack::Lost, Ack::Late, Ack::VeryLate}) {
            SCOPED_TRACE(ackName(a));
            const ProtocolRun run = modbus(d, checksum, a, false);
            // Never stopped there: the configuration and the reset follow.
            EXPECT_EQ(run.seen.boxes, base.seen.boxes);
            EXPECT_EQ(run.seen.row, base.seen.row);
            expectConfigurationOnceOrRightBehindItself(run.commands);
            if (d.reset[0]) {
                EXPECT_EQ(run.commands.last(), QString(d.reset)) << shown(run.commands).toStdString();
            }
        }
        // Lost, and the module no longer answers ReadProtocol: the Setting
        // is done (with no reboot for a protocol it may not hold), the
        // protocol not confirmed, the row keeps "ASCII".
        const ProtocolRun unsure = modbus(d, checksum, Ack::Lost, true);
        EXPECT_EQ(unsure.seen.boxes, (QStringList{box(dlgtest::kSuccess, "Note! | information"),
                                                  box(kProtocolNote, "Note! | warning")}));
        EXPECT_EQ(unsure.seen.row.value(2), "ASCII");
        EXPECT_EQ(unsure.seen.row.mid(3), base.seen.row.mid(3));
        expectConfigurationOnceOrRightBehindItself(unsure.commands);
    }
}

// The designs whose Setting writes the protocol: the digital design without
// a reset (a new protocol waits for the power-up: the reboot note) and with
// the soft INIT and its reset (in force at once: no note), the analog
// output design with its reset, the frame's Setting with the protocol step
// (no reboot note for a protocol, as its design tells).
const ProtocolDesign kProtocolDesigns[] = {
    {"6441M", "", "", dlgtest::kSuccessReboot},
    {"6466M", "8018", "$01RS", dlgtest::kSuccess},
    {"6450HM", "", "$01RS", dlgtest::kSuccess},
    {"6424HM", "", "$01RS", dlgtest::kSuccess},
    {"6424M", "", "", dlgtest::kSuccess},
};

INSTANTIATE_TEST_SUITE_P(Designs, SettingReadBackProtocol, ::testing::ValuesIn(kProtocolDesigns),
                         [](const ::testing::TestParamInfo<ProtocolDesign>& info) { return std::string(info.param.model); });

TEST(SettingReadBackProtocolReset, TheDesignsResetPutsModbusInForceTheRowSaysModbusAndTheNextRowClickReachesIt)
{
    for (const char* model : {"6450HM", "6424HM", "6455M"}) {
        for (const Ack a : {Ack::InTime, Ack::Lost}) {
            SCOPED_TRACE(QString("%1, SetProtocol %2").arg(model, ackName(a)).toStdString());
            mwtest::MainWindowSim w;
            w.useSettings(20);
            sim::Module& m = w.sim.add(model, 1);
            sim::ReplyShapes shapes;
            shapes.resetInForce = true;
            m.setShapes(shapes);
            m.setInit(true);
            w.sim.host.rows().setCell(1, zr::ResultRows::Address, "1[1]");
            w.sim.host.rows().setCell(1, zr::ResultRows::Name, model);
            w.sim.host.rows().setCell(1, zr::ResultRows::Protocol, "ASCII");
            w.sim.host.rows().setCell(1, zr::ResultRows::Baudrate, "9600");
            w.sim.host.rows().setCell(1, zr::ResultRows::Checksum, "Disable");
            w.sim.host.rows().setCell(1, zr::ResultRows::DataFormat, "n,8,1");
            std::optional<AckFault> fault;
            {
                zr::ScopedModalHook hook([&](QDialog& dialog) {
                    auto& d = dynamic_cast<zr::ModuleDialog&>(dialog);
                    ASSERT_TRUE(dlgtest::waitActivations(d, 1));
                    dlgtest::choose(d, "cmbProtocol", "Modbus");
                    fault.emplace(w.sim, m, "$01P1", a);
                    dlgtest::click(d, "cmdset");
                    dlgtest::pumpUntil([&] { return !d.isBusy(); });
                });
                w.clickCell(1, 1);
            }
            fault.reset();
            // The reset put Modbus in force: no reboot asked for it.
            EXPECT_EQ(w.messages.texts(), QStringList{dlgtest::kSuccess});
            EXPECT_EQ(m.activeProtocol(), 1);
            EXPECT_EQ(w.row(1).value(2), "Modbus");
            // The next row click sends the Modbus switch first and reads the
            // module in its ASCII window.
            w.messages.clear();
            w.sim.port().clearTranscript();
            bool read = false;
            {
                zr::ScopedModalHook hook([&](QDialog& dialog) {
                    auto& d = dynamic_cast<zr::ModuleDialog&>(dialog);
                    ASSERT_TRUE(dlgtest::waitActivations(d, 1));
                    read = d.configurationRead();
                    dlgtest::click(d, "cmdexit");
                });
                w.clickCell(1, 1);
            }
            EXPECT_TRUE(read);
            EXPECT_TRUE(w.messages.texts().isEmpty()) << shown(w.messages.texts()).toStdString();
            ASSERT_FALSE(w.transcript().isEmpty());
            EXPECT_EQ(w.transcript().first(),
                      sim::SimulatedPort::transcriptEntry("9600,n,8,1", zr::withCrc(QByteArray::fromHex("01463000"))));
        }
    }
}

}  // namespace readbacktest
