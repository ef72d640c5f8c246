// Where a Setting leaves the module, decided from its own answers.
//
// A configuration with a new address may move the module whatever its
// acknowledgement did on the line: in time, from the new address, lost, or
// 1.4 limits late.  The Setting is told done only when the module answers at
// the new address with what was written and no longer at the old one; told
// refused when it still answers at the old address with its old
// configuration, also when another module already sits at the new address
// and a reply just before made the refusal doubtful.  The row names where the
// module is, the reset goes there, and nothing but a read reaches the other
// module.  One module of each design with a Setting, through its real dialog,
// checksum off and on; the converter in a table of its own.
#include "dialogs/common/ZR752N.h"
#include "link/Link.h"
#include "sim/Converter.h"
#include "sim/LineFaults.h"
#include "tests/support/LineFaultFixtures.h"
#include "tests/support/ShapeFlows.h"

#include <QRegularExpression>

#include <optional>

namespace wheretest {

using shapeflow::Flow;
using shapeflow::Seen;

QString show(QStringList l) { return l.replaceInStrings("\r", "\\r").join(" ; "); }

// ---------------------------------------------------------------------------
// The module dialogs

struct Design {
    const char* model;
    // The reset the Setting sends after a configuration the module took, at
    // its new address 10; "" for a design without one.
    const char* reset;
};

void PrintTo(const Design& d, std::ostream* os) { *os << d.model; }

enum class Answer { Prompt, FromNewAddress, Lost, Late };

const char* answerName(Answer a)
{
    switch (a) {
    case Answer::Prompt: return "acknowledged in time";
    case Answer::FromNewAddress: return "acknowledged from the new address";
    case Answer::Lost: return "answer lost";
    case Answer::Late: return "answer 1.4 limits late";
    }
    return "";
}

struct SettingRun {
    Seen seen;
    QStringList commands;
    QStringList rowBefore;
    int address = -1;
    int baud = -1;
    int protocol = -1;
    QStringList otherHeard;  // what the module at address 10 handled
};

// The Setting of address 10 on a module of `d` at address 1.  `moves`: only
// the address changes (every module takes it; the digital design also
// changes to Modbus, under its soft INIT); otherwise 19200 baud too, which
// the module refuses without INIT.  `lossBefore`: the name's acknowledgement
// lost.  `otherAtNew`: a 6050 already at address 10.
SettingRun runSetting(const Design& d, bool checksum, bool moves, Answer answer, bool lossBefore, bool otherAtNew)
{
    const sim::ReplyShapes shapes =
        answer == Answer::FromNewAddress ? shapeflow::shapeOf(&sim::ReplyShapes::ackFromNewAddress) : sim::ReplyShapes{};
    Flow f(d.model, checksum, shapes, [&](sim::Module& m) { m.setCompanyCode(moves ? "8018" : "0000"); });
    sim::Module* other = otherAtNew ? &f.sim.bus.add("6050", 10, 9600, checksum) : nullptr;
    SettingRun r;
    EXPECT_TRUE(f.open()) << d.model;
    if (!f.dlg)
        return r;
    dlgtest::choose(*f.dlg, "cmbID", "10");
    if (!moves)
        dlgtest::choose(*f.dlg, "cmbBaudrate", "19200");
    else if (QString(d.model).startsWith("6444"))
        dlgtest::choose(*f.dlg, "cmbProtocol", "Modbus");
    f.sim.port().clearTranscript();
    f.boxes.clear();
    if (other)
        other->clearHandled();
    r.rowBefore = dlgtest::rowCells(f.sim.host);
    if (lossBefore)
        f.module->addReplyFault(sim::ReplyFault::lose("~01O*"));
    std::optional<foreigntest::LateOnce> late;
    if (answer == Answer::Lost)
        f.module->addReplyFault(sim::ReplyFault::lose("%01*"));
    else if (answer == Answer::Late)
        late.emplace(f.sim.bus, *f.module, "%01*", 700);
    f.setting();
    EXPECT_EQ(f.module->replyFaultsLeft(), 0) << "a command the fault names was never sent";
    r.seen = f.seen();
    r.commands = f.commands();
    r.address = f.module->address();
    r.baud = f.module->baud();
    r.protocol = f.module->protocol();
    if (other) {
        r.otherHeard = other->handled();
        EXPECT_EQ(other->address(), 10);
        EXPECT_EQ(other->name(), "6050");
    }
    return r;
}

// `commands` with `reads` right after the configuration's write.
QStringList withReadsAfterConfiguration(QStringList commands, const QStringList& reads)
{
    qsizetype at = 0;
    while (at < commands.size() && !commands[at].startsWith("%01"))
        ++at;
    for (qsizetype i = 0; i < reads.size(); ++i)
        commands.insert(at + 1 + i, reads[i]);
    return commands;
}

// Every command addressed to 10 (the new address).
QStringList toNewAddress(const QStringList& commands)
{
    return commands.filter(QRegularExpression("^[$~#@%]0A"));
}

class SettingWhereTheModuleIs : public ::testing::TestWithParam<Design> {};

TEST_P(SettingWhereTheModuleIs, AModuleThatTookTheNewAddressIsToldDoneAndResetThere)
{
    const Design& d = GetParam();
    const QString reset = d.reset;
    for (const bool checksum : shapeflow::kChecksums) {
        SCOPED_TRACE(QString("%1, %2").arg(d.model, shapeflow::checksumName(checksum)).toStdString());
        const SettingRun base = runSetting(d, checksum, true, Answer::Prompt, false, false);
        // In time: done, the row at 10, the reset there, nothing more to 01.
        ASSERT_FALSE(base.seen.boxes.isEmpty());
        const bool digital = QString(d.model).startsWith("6444");
        // The digital design's new protocol waits for the next power-up.
        EXPECT_EQ(base.seen.boxes.first(),
                  (digital ? dlgtest::kSuccess + " Please reboot the module" : dlgtest::kSuccess) + " | Note! | information");
        EXPECT_EQ(base.seen.row.value(0), "10[A]");
        if (digital) {
            EXPECT_EQ(base.seen.row.value(2), "Modbus");
            EXPECT_EQ(base.protocol, 1);
        }
        EXPECT_EQ(base.address, 10);
        const QStringList configWrites = base.commands.filter(QRegularExpression("^%01"));
        ASSERT_EQ(configWrites.size(), 1) << show(base.commands).toStdString();
        EXPECT_EQ(toNewAddress(base.commands), reset.isEmpty() ? QStringList{} : QStringList{reset})
            << show(base.commands).toStdString();

        for (const Answer a : {Answer::FromNewAddress, Answer::Lost, Answer::Late}) {
            SCOPED_TRACE(answerName(a));
            const SettingRun run = runSetting(d, checksum, true, a, false, false);
            EXPECT_EQ(run.address, 10);
            EXPECT_EQ(run.seen.boxes, base.seen.boxes);
            EXPECT_EQ(run.seen.row, base.seen.row);
            // Without its answer, one read at each address finds the module.
            const QStringList reads =
                a == Answer::FromNewAddress ? QStringList{} : QStringList{"$0A2", "$012"};
            EXPECT_EQ(run.commands, withReadsAfterConfiguration(base.commands, reads))
                << "got: " << show(run.commands).toStdString() << "\nin time: " << show(base.commands).toStdString();
        }
    }
}

TEST_P(SettingWhereTheModuleIs, AModuleThatStayedIsToldRefusedAndAnotherAtTheNewAddressIsNeverTakenForIt)
{
    const Design& d = GetParam();
    for (const bool checksum : shapeflow::kChecksums) {
        for (const bool otherAtNew : {false, true}) {
            SCOPED_TRACE(QString("%1, %2, %3")
                             .arg(d.model, shapeflow::checksumName(checksum),
                                  otherAtNew ? "a 6050 at 10" : "nobody at 10")
                             .toStdString());
            const SettingRun base = runSetting(d, checksum, false, Answer::Prompt, false, otherAtNew);
            // In time: the refusal, the row as it was, nothing sent to 10.
            const QString refusal = dlgtest::kConfigInit + " | Error message! | error";
            EXPECT_TRUE(base.seen.boxes.contains(refusal)) << show(base.seen.boxes).toStdString();
            EXPECT_EQ(base.seen.row, base.rowBefore);
            EXPECT_TRUE(toNewAddress(base.commands).isEmpty()) << show(base.commands).toStdString();

            struct Variant {
                Answer answer;
                bool lossBefore;
            };
            for (const Variant v : {Variant{Answer::Lost, false}, Variant{Answer::Late, false},
                                    Variant{Answer::Prompt, true}, Variant{Answer::Lost, true}}) {
                SCOPED_TRACE(QString("%1%2").arg(answerName(v.answer), v.lossBefore ? ", the name's acknowledgement lost" : "")
                                 .toStdString());
                const SettingRun run = runSetting(d, checksum, false, v.answer, v.lossBefore, otherAtNew);
                EXPECT_EQ(run.address, 1);
                EXPECT_EQ(run.baud, 9600);
                EXPECT_EQ(run.seen.boxes, base.seen.boxes);
                EXPECT_EQ(run.seen.row, run.rowBefore);
                // At most one read at each address; nothing else to 10, the
                // configuration written once.
                const QStringList toTen = toNewAddress(run.commands);
                EXPECT_TRUE(toTen.isEmpty() || toTen == QStringList{"$0A2"}) << show(run.commands).toStdString();
                EXPECT_LE(run.commands.count("$012"), 1) << show(run.commands).toStdString();
                EXPECT_EQ(run.commands.filter(QRegularExpression("^%01")).size(), 1) << show(run.commands).toStdString();
                if (!v.lossBefore) {
                    EXPECT_EQ(run.commands, withReadsAfterConfiguration(base.commands, {"$0A2", "$012"}))
                        << "got: " << show(run.commands).toStdString()
                        << "\nin time: " << show(base.commands).toStdString();
                } else {
                    EXPECT_TRUE(foreigntest::keepsInOrder(run.commands, base.commands))
                        << "got: " << show(run.commands).toStdString()
                        << "\nin time: " << show(base.commands).toStdString();
                }
                // The module at 10 is only read.
                EXPECT_TRUE(run.otherHeard.isEmpty() || run.otherHeard == QStringList{"$0A2"})
                    << show(run.otherHeard).toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDesign, SettingWhereTheModuleIs,
                         ::testing::Values(Design{"6050", ""}, Design{"6417", ""}, Design{"6412", ""},
                                           Design{"6415H", "~0ARB"}, Design{"6436M", "~0ARB"},
                                           Design{"6424HM", "$0ARS"}, Design{"6444M", "$0ARS"}),
                         [](const ::testing::TestParamInfo<Design>& info) { return std::string(info.param.model); });

// ---------------------------------------------------------------------------
// The name in the long sequences

// The name's acknowledgement comes with a second frame of its form: it could
// be another command's, so the name (the same name, written twice) is asked
// once more, and that answer counts: the row and the user are told the name
// the module took.
TEST(SettingNameWhereTheModuleIs, ANameAcknowledgedDoubtfullyIsAskedOnceMore)
{
    for (const char* model : {"6415H", "6436M"}) {
        for (const bool checksum : shapeflow::kChecksums) {
            SCOPED_TRACE(QString("%1, %2").arg(model, shapeflow::checksumName(checksum)).toStdString());
            Flow f(model, checksum, {});
            ASSERT_TRUE(f.open());
            dlgtest::setText(*f.dlg, "txtname(0)", "OVEN");
            f.sim.port().clearTranscript();
            f.boxes.clear();
            f.module->addReplyFault(sim::ReplyFault::foreignFirst("~01O*", "!01"));
            f.setting();
            EXPECT_EQ(f.module->replyFaultsLeft(), 0);
            const Seen seen = f.seen();
            EXPECT_EQ(seen.boxes, QStringList{dlgtest::kSuccess + " | Note! | information"});
            EXPECT_EQ(seen.row.value(1), "OVEN");
            EXPECT_EQ(f.module->name(), "OVEN");
            EXPECT_EQ(f.commands().filter(QRegularExpression("^~01O")), (QStringList{"~01OOVEN", "~01OOVEN"}))
                << show(f.commands()).toStdString();
        }
    }
}

// ---------------------------------------------------------------------------
// The converter

struct ConverterCase {
    const char* what;
    const char* rate;           // the baud rate chosen (the row's: 9600)
    QString fault;              // the command whose reply is lost or late, "" none
    bool late = false;          // late by 1.4 limits rather than lost
    bool newAck = false;        // the address acknowledged from the new address
    bool baudAtOnce = false;    // the converter takes its new rate at once
    bool stays = false;         // the converter ignores its new address, silently
    bool otherAtNew = false;    // a 6050 already at address 10
    // The frames: "rate|command", the command as the program framed it.
    QStringList frames;
    bool done = true;           // told done, the row rewritten
};

TEST(SettingWhereTheConverterIs, ItsAddressAndRateAreDecidedByWhereItAnswers)
{
    const ConverterCase cases[] = {
        {"in time", "9600", "", false, false, false, false, false,
         {"9600|$01A0A", "9600|$0AK#", "9600|$0AB09600"}},
        {"from the new address", "9600", "", false, true, false, false, false,
         {"9600|$01A0A", "9600|$0AK#", "9600|$0AB09600"}},
        {"address answer lost", "9600", "$01A0A", false, false, false, false, false,
         {"9600|$01A0A", "9600|$0A7", "9600|$017", "9600|$0AK#", "9600|$0AB09600"}},
        {"address answer late", "9600", "$01A0A", true, false, false, false, false,
         {"9600|$01A0A", "9600|$0A7", "9600|$017", "9600|$0AK#", "9600|$0AB09600"}},
        {"stays at its address, a module at 10", "9600", "", false, false, false, true, true,
         {"9600|$01A0A", "9600|$0A7", "9600|$017"}, false},
        {"new rate in time", "19200", "", false, false, false, false, false,
         {"9600|$01A0A", "9600|$0AK#", "9600|$0AB019200"}},
        {"new rate's answer lost, in force at power-up", "19200", "$0AB019200", false, false, false, false, false,
         {"9600|$01A0A", "9600|$0AK#", "9600|$0AB019200", "19200|$0A7", "9600|$0AB019200"}},
        {"new rate's answer lost, in force at once", "19200", "$0AB019200", false, false, true, false, false,
         {"9600|$01A0A", "9600|$0AK#", "9600|$0AB019200", "19200|$0A7"}},
        // The late acknowledgement comes with the read's answer: two frames
        // of its form, and the read is asked once more.
        {"new rate's answer late, in force at once", "19200", "$0AB019200", true, false, true, false, false,
         {"9600|$01A0A", "9600|$0AK#", "9600|$0AB019200", "19200|$0A7", "19200|$0A7"}},
    };
    for (const bool checksum : shapeflow::kChecksums) {
        for (const ConverterCase& c : cases) {
            SCOPED_TRACE(QString("%1, %2").arg(c.what, shapeflow::checksumName(checksum)).toStdString());
            simtest::SimHost sim;
            zr::MessageRecorder boxes;
            dlgtest::ModalScript modals;
            const sim::ModuleSetup setup{"7521", 1, 9600, checksum, 0};
            const auto key = [&](const QString& text) { return checksum ? zr::AddChecksum(text) : text; };
            auto scripted = std::make_unique<simtest::Scripted<sim::ConverterModule>>(setup);
            if (c.stays)
                scripted->replies[key("$01A0A")] = std::nullopt;
            sim::ConverterModule& conv = sim.bus.add(std::move(scripted));
            sim::ReplyShapes shapes;
            shapes.ackFromNewAddress = c.newAck;
            conv.setShapes(shapes);
            conv.setBaudInForceAtOnce(c.baudAtOnce);
            sim::Module* other = c.otherAtNew ? &sim.bus.add("6050", 10, 9600, checksum) : nullptr;
            sim.select(conv);
            sim.host.selected.tosetupchecksum = checksum ? "Enable" : "Disable";
            sim.host.rows().setCell(1, zr::ResultRows::Checksum, sim.host.selected.tosetupchecksum);
            const QStringList rowBefore = dlgtest::rowCells(sim.host);
            std::optional<foreigntest::LateOnce> late;
            if (!c.fault.isEmpty() && c.late)
                late.emplace(sim.bus, conv, key(c.fault), 700);
            else if (!c.fault.isEmpty())
                conv.addReplyFault(sim::ReplyFault::lose(key(c.fault)));

            zr::ZR752N d(sim.host);
            dlgtest::runDialog(modals, d, [&] {
                dlgtest::choose(d, "cmbID", "10");
                dlgtest::choose(d, "cmbBaudrate", c.rate);
                dlgtest::choose(d, "cmbChecksum", checksum ? "Enable" : "Disable");
                sim.port().clearTranscript();
                dlgtest::click(d, "cmdset");
            });
            EXPECT_EQ(conv.replyFaultsLeft(), 0) << "a command the fault names was never sent";

            QStringList expected;
            for (QString f : c.frames) {
                f.replace("#", checksum ? "1" : "0");
                const QString rate = f.section('|', 0, 0);
                expected << rate + ",n,8,1|" + key(f.section('|', 1)) + "\r";
            }
            EXPECT_EQ(sim.port().transcript(), expected) << show(sim.port().transcript()).toStdString();
            const QStringList row = dlgtest::rowCells(sim.host);
            if (c.done) {
                EXPECT_EQ(boxes.texts(), QStringList{dlgtest::kSuccess});
                EXPECT_EQ(row.value(0), "10[A]");
                EXPECT_EQ(row.value(3), c.rate);
                EXPECT_EQ(conv.address(), 10);
                EXPECT_EQ(conv.baud(), QString(c.rate).toInt());
            } else {
                EXPECT_EQ(boxes.texts(), QStringList{"The module refused the setting!"});
                EXPECT_EQ(row, rowBefore);
                EXPECT_EQ(conv.address(), 1);
            }
            if (other) {
                // Only read: the 6050 refuses the converter's read.
                EXPECT_EQ(other->handled(), QStringList{"$0A7"});
                EXPECT_EQ(other->address(), 10);
            }
        }
    }
}

}  // namespace wheretest
