// Where a Setting leaves the module, decided from its own answers.
//
// A configuration with a new address may move the module whatever its
// acknowledgement did on the line: in time, from the new address, lost, or
// 1.4 or 4 limits late.  The Setting is told done only when the module
// answers at the new address with the type and format written, a baud rate
// and checksum each as written or still as they were (a module may report
// the ones in force until its reset or power-up), and no longer at the old
// one.  Still at the old address with its old configuration, it is told
// refused where its "?" came, and that it did not take the setting where no
// answer came; also when another module already sits at the new address and
// a reply just before made the answer doubtful.  The row names where the
// module is, the reset goes there, and nothing but a read reaches the other
// module, which is never taken for this one.  One module of each design with
// a Setting, through its real dialog, checksum off and on; the converter in
// a table of its own.
#include "ConverterSettingBench.h"
#include "link/Link.h"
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

enum class Answer { Prompt, FromNewAddress, Lost, Late, FourLimitsLate };

const char* answerName(Answer a)
{
    switch (a) {
    case Answer::Prompt: return "acknowledged in time";
    case Answer::FromNewAddress: return "acknowledged from the new address";
    case Answer::Lost: return "answer lost";
    case Answer::Late: return "answer 1.4 limits late";
    case Answer::FourLimitsLate: return "answer 4 limits late, the reads after it answered in time";
    }
    return "";
}

// Still at its old address as it was, after a configuration without answer.
const QString kNotTakenBox = "The module did not take the setting, please try again! | Note! | warning";

// What the Setting writes besides address 10.
enum class Change {
    Address,         // nothing else (the digital design: Modbus, under its soft INIT)
    AddressAndRate,  // and 19200 baud, which the module may take (INIT grounded, or the soft INIT)
    RateRefused,     // and 19200 baud, which the module refuses (no INIT)
};

// What the module does with the configuration.
enum class ModuleDoes {
    Takes,       // acts on it as it reads
    NeverHears,  // hears nothing of it: no answer, nothing changed
    Vanishes,    // acts on it and then answers nothing more (switched off)
};

// What a ReadConfiguration reports of a baud rate and checksum the module
// holds for its next reset or power-up.
enum class Reports { Written, InForce };

const char* reportsName(Reports r)
{
    return r == Reports::Written ? "reports what was written" : "reports the rate and checksum in force";
}

// The module takes the configuration as if it never came: no answer, and
// what it held is back at once.
void neverHearsConfiguration(sim::Module& m)
{
    m.addReplyFault(sim::ReplyFault::lose("%01*"));
    const int address = m.address();
    const int baud = m.baud();
    const int format = m.dataFormat();
    const QString type = m.typeCode();
    m.setReplyRewrite([=, &m](const QString& command, const QString&) -> std::optional<QString> {
        if (command.startsWith("%01")) {
            m.setAddress(address);
            m.setBaud(baud);
            m.setDataFormat(format);
            m.setTypeCode(type);
        }
        return std::nullopt;
    });
}

// The module answers nothing more once it has acted on the configuration.
void vanishesAfterConfiguration(sim::Module& m)
{
    m.addReplyFault(sim::ReplyFault::lose("%01*"));
    m.setReplyRewrite([&m](const QString& command, const QString&) -> std::optional<QString> {
        if (command.startsWith("%01"))
            m.setNoReply(true);
        return std::nullopt;
    });
}

// What else sits at address 10: nothing, or a module put there by the
// function (given the bus and this module, which it may copy).
using AtNewAddress = std::function<sim::Module&(sim::Bus&, const sim::Module&, bool checksum)>;

sim::Module& a6050AtTen(sim::Bus& bus, const sim::Module&, bool checksum)
{
    return bus.add("6050", 10, 9600, checksum);
}

struct Case {
    bool checksum = false;
    Change change = Change::Address;
    Answer answer = Answer::Prompt;
    bool lossBefore = false;   // the name's acknowledgement lost
    AtNewAddress other;        // a module already at address 10
    Reports reports = Reports::Written;
    ModuleDoes module = ModuleDoes::Takes;
};

struct SettingRun {
    Seen seen;
    QStringList commands;
    QStringList rowBefore;
    int address = -1;
    int baud = -1;
    int protocol = -1;
    QStringList otherHeard;  // what the module at address 10 handled
};

// The Setting of address 10 on a module of `d` at address 1 (c.change says
// what else).  Every module takes the address; a module that may take the
// rate has its INIT grounded, or the soft INIT its design sends.
SettingRun runSetting(const Design& d, const Case& c)
{
    sim::ReplyShapes shapes;
    shapes.ackFromNewAddress = c.answer == Answer::FromNewAddress;
    shapes.rateInForce = c.reports == Reports::InForce;
    const bool initOpen = c.change != Change::RateRefused;
    Flow f(d.model, c.checksum, shapes, [&](sim::Module& m) {
        m.setCompanyCode(initOpen ? "8018" : "0000");
        if (c.change == Change::AddressAndRate && QString(d.reset).isEmpty())
            m.setInit(true);
    });
    sim::Module* other = c.other ? &c.other(f.sim.bus, *f.module, c.checksum) : nullptr;
    const QString otherName = other ? other->name() : QString();
    SettingRun r;
    EXPECT_TRUE(f.open()) << d.model;
    if (!f.dlg)
        return r;
    dlgtest::choose(*f.dlg, "cmbID", "10");
    if (c.change != Change::Address)
        dlgtest::choose(*f.dlg, "cmbBaudrate", "19200");
    else if (QString(d.model).startsWith("6444"))
        dlgtest::choose(*f.dlg, "cmbProtocol", "Modbus");
    f.sim.port().clearTranscript();
    f.boxes.clear();
    if (other)
        other->clearHandled();
    r.rowBefore = dlgtest::rowCells(f.sim.host);
    if (c.lossBefore)
        f.module->addReplyFault(sim::ReplyFault::lose("~01O*"));
    std::optional<foreigntest::LateOnce> late;
    if (c.module == ModuleDoes::NeverHears)
        neverHearsConfiguration(*f.module);
    else if (c.module == ModuleDoes::Vanishes)
        vanishesAfterConfiguration(*f.module);
    else if (c.answer == Answer::Lost)
        f.module->addReplyFault(sim::ReplyFault::lose("%01*"));
    else if (c.answer == Answer::Late)
        late.emplace(f.sim.bus, *f.module, "%01*", 700);
    std::optional<simtest::WaitsMoveTheBus> manualClock;
    if (c.module == ModuleDoes::Takes && c.answer == Answer::FourLimitsLate) {
        // This answer alone: the module answers the reads after it in time.
        manualClock.emplace(f.sim.bus);
        f.module->addReplyFault(sim::ReplyFault::nextFirst("%01*", 2000));
    }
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
        EXPECT_EQ(other->name(), otherName);
    }
    return r;
}

SettingRun runSetting(const Design& d, bool checksum, bool moves, Answer answer, bool lossBefore, bool otherAtNew)
{
    Case c;
    c.checksum = checksum;
    c.change = moves ? Change::Address : Change::RateRefused;
    c.answer = answer;
    c.lossBefore = lossBefore;
    if (otherAtNew)
        c.other = a6050AtTen;
    return runSetting(d, c);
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
        // The digital design's new protocol: the reset that ends its soft
        // INIT puts it in force, no reboot asked for it.
        EXPECT_EQ(base.seen.boxes.first(), dlgtest::kSuccess + " | Note! | information");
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
            // Without its answer, one read at each address finds the module;
            // a late answer within the line's bound is the answer.
            const QStringList reads =
                a == Answer::Lost ? QStringList{"$0A2", "$012"} : QStringList{};
            EXPECT_EQ(run.commands, withReadsAfterConfiguration(base.commands, reads))
                << "got: " << show(run.commands).toStdString() << "\nin time: " << show(base.commands).toStdString();
        }
    }
}

TEST_P(SettingWhereTheModuleIs, AModuleThatStayedIsToldSoAndAnotherAtTheNewAddressIsNeverTakenForIt)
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
                // The refusal's words only where its "?" came, in time or
                // late within the line's bound; lost, the module was found
                // where it was.
                EXPECT_EQ(run.seen.boxes, v.answer == Answer::Lost ? QStringList{kNotTakenBox} : base.seen.boxes);
                EXPECT_EQ(run.seen.row, run.rowBefore);
                // At most one read at each address; nothing else to 10, the
                // configuration written once.
                const QStringList toTen = toNewAddress(run.commands);
                EXPECT_TRUE(toTen.isEmpty() || toTen == QStringList{"$0A2"}) << show(run.commands).toStdString();
                EXPECT_LE(run.commands.count("$012"), 1) << show(run.commands).toStdString();
                EXPECT_EQ(run.commands.filter(QRegularExpression("^%01")).size(), 1) << show(run.commands).toStdString();
                if (!v.lossBefore) {
                    const QStringList reads = v.answer == Answer::Lost ? QStringList{"$0A2", "$012"} : QStringList{};
                    EXPECT_EQ(run.commands, withReadsAfterConfiguration(base.commands, reads))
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

TEST_P(SettingWhereTheModuleIs, AModuleMovedToANewAddressAndRateIsToldDoneThereWhicheverRateItReports)
{
    const Design& d = GetParam();
    const QString reset = d.reset;
    for (const bool checksum : shapeflow::kChecksums) {
        SCOPED_TRACE(QString("%1, %2").arg(d.model, shapeflow::checksumName(checksum)).toStdString());
        Case c;
        c.checksum = checksum;
        c.change = Change::AddressAndRate;
        const SettingRun base = runSetting(d, c);
        // In time: done with the reboot note, the row at 10 and 19200, the
        // reset there, nothing more to 01.
        ASSERT_FALSE(base.seen.boxes.isEmpty());
        EXPECT_TRUE(base.seen.boxes.first().contains("Please reboot the module")) << show(base.seen.boxes).toStdString();
        EXPECT_TRUE(base.seen.boxes.first().endsWith(" | Note! | information")) << show(base.seen.boxes).toStdString();
        EXPECT_EQ(base.seen.row.value(0), "10[A]");
        EXPECT_EQ(base.seen.row.value(3), "19200");
        EXPECT_EQ(base.address, 10);
        EXPECT_EQ(base.baud, 19200);
        EXPECT_EQ(base.commands.filter(QRegularExpression("^%01")).size(), 1) << show(base.commands).toStdString();
        EXPECT_EQ(toNewAddress(base.commands), reset.isEmpty() ? QStringList{} : QStringList{reset})
            << show(base.commands).toStdString();

        for (const Reports reports : {Reports::Written, Reports::InForce}) {
            for (const Answer a : {Answer::FromNewAddress, Answer::Lost, Answer::Late, Answer::FourLimitsLate}) {
                SCOPED_TRACE(QString("%1, %2").arg(reportsName(reports), answerName(a)).toStdString());
                c.reports = reports;
                c.answer = a;
                const SettingRun run = runSetting(d, c);
                EXPECT_EQ(run.address, 10);
                EXPECT_EQ(run.baud, 19200);
                EXPECT_EQ(run.seen.boxes, base.seen.boxes);
                EXPECT_EQ(run.seen.row, base.seen.row);
                // Without its answer, one read at each address finds the
                // module; an answer 1.4 limits late came in the line's bound
                // before the next send, and is the answer.
                const bool answered = a == Answer::Prompt || a == Answer::FromNewAddress || a == Answer::Late;
                const QStringList reads = answered ? QStringList{} : QStringList{"$0A2", "$012"};
                EXPECT_EQ(run.commands, withReadsAfterConfiguration(base.commands, reads))
                    << "got: " << show(run.commands).toStdString() << "\nin time: " << show(base.commands).toStdString();
            }
        }
    }
}

TEST_P(SettingWhereTheModuleIs, AModuleThatNeverHeardTheConfigurationIsToldItDidNotTakeIt)
{
    const Design& d = GetParam();
    for (const bool checksum : shapeflow::kChecksums) {
        for (const Change change : {Change::Address, Change::AddressAndRate}) {
            for (const bool otherAtNew : {false, true}) {
                SCOPED_TRACE(QString("%1, %2, %3, %4")
                                 .arg(d.model, shapeflow::checksumName(checksum),
                                      change == Change::Address ? "address alone" : "address and rate",
                                      otherAtNew ? "a 6050 at 10" : "nobody at 10")
                                 .toStdString());
                Case c;
                c.checksum = checksum;
                c.change = change;
                c.module = ModuleDoes::NeverHears;
                if (otherAtNew)
                    c.other = a6050AtTen;
                const SettingRun run = runSetting(d, c);
                // No refusal came: no word of INIT, which a new address alone
                // does not need; the row as it was.
                EXPECT_EQ(run.seen.boxes, QStringList{kNotTakenBox});
                EXPECT_EQ(run.seen.row, run.rowBefore);
                EXPECT_EQ(run.address, 1);
                EXPECT_EQ(run.baud, 9600);
                // One read at each address; nothing else to 10, the
                // configuration written once.
                EXPECT_EQ(toNewAddress(run.commands), QStringList{"$0A2"}) << show(run.commands).toStdString();
                EXPECT_EQ(run.commands.count("$012"), 1) << show(run.commands).toStdString();
                EXPECT_EQ(run.commands.filter(QRegularExpression("^%01")).size(), 1) << show(run.commands).toStdString();
                EXPECT_TRUE(run.otherHeard.isEmpty() || run.otherHeard == QStringList{"$0A2"})
                    << show(run.otherHeard).toStdString();
            }
        }
    }
}

// A module at 10 of this module's model and configuration, whose
// ReadConfiguration reply (TT CC FF after "!0A") the function changes.
struct Stranger {
    const char* what;
    std::function<QString(QString fields)> alter;
    bool takenForIt;  // it cannot be told from this module
};

TEST_P(SettingWhereTheModuleIs, AModuleHoldingSomethingElseAtTheNewAddressIsNeverTakenForThisOne)
{
    const Design& d = GetParam();
    const auto hexAt = [](const QString& f, int at, int value) {
        return f.left(at) + sim::hex2(value) + f.mid(at + 2);
    };
    const Stranger strangers[] = {
        {"another type", [&](QString f) { return hexAt(f, 0, f.left(2).toInt(nullptr, 16) ^ 0x01); }, false},
        {"another format", [&](QString f) { return hexAt(f, 4, f.mid(4, 2).toInt(nullptr, 16) ^ 0x01); }, false},
        {"a rate neither written nor held", [](QString f) { return f.left(2) + "08" + f.mid(4); }, false},
        // The control: what this module held (as a module that took the
        // new address and holds the rate for its next reset may report it).
        {"what this module held", [](QString f) { return f; }, true},
    };
    for (const bool checksum : shapeflow::kChecksums) {
        for (const Stranger& st : strangers) {
            SCOPED_TRACE(QString("%1, %2, a module at 10 with %3")
                             .arg(d.model, shapeflow::checksumName(checksum), st.what)
                             .toStdString());
            Case c;
            c.checksum = checksum;
            c.change = Change::AddressAndRate;
            c.module = ModuleDoes::Vanishes;
            c.other = [&](sim::Bus& bus, const sim::Module& self, bool on) -> sim::Module& {
                sim::Module& m = bus.add(sim::makeModule(sim::ModuleSetup{self.model(), 10, 9600, on, 0}));
                m.setReplyRewrite([&st](const QString& command, const QString& reply) -> std::optional<QString> {
                    if (command != "$0A2" || reply.size() != 9)
                        return std::nullopt;
                    return reply.left(3) + st.alter(reply.mid(3));
                });
                return m;
            };
            const SettingRun run = runSetting(d, c);
            EXPECT_EQ(run.otherHeard.value(0), "$0A2");
            if (st.takenForIt) {
                // Nothing tells it from this module: taken for it, which
                // shows that each stranger above differs by its one field.
                EXPECT_TRUE(run.seen.boxes.value(0).contains("successfully")) << show(run.seen.boxes).toStdString();
                continue;
            }
            // This module answers nowhere: never done, the row as it was, no
            // reset to the module at 10, which is only read.
            EXPECT_EQ(run.seen.boxes, QStringList{"The module's answer was unclear, please try again! | Note! | warning"});
            EXPECT_EQ(run.seen.row, run.rowBefore);
            EXPECT_EQ(toNewAddress(run.commands), QStringList{"$0A2"}) << show(run.commands).toStdString();
            EXPECT_EQ(run.otherHeard, QStringList{"$0A2"});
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
            convsetting::ConverterBench b(checksum, c.stays);
            sim::ReplyShapes shapes;
            shapes.ackFromNewAddress = c.newAck;
            b.conv.setShapes(shapes);
            b.conv.setBaudInForceAtOnce(c.baudAtOnce);
            sim::Module* other = c.otherAtNew ? &b.sim.bus.add("6050", 10, 9600, checksum) : nullptr;
            std::optional<foreigntest::LateOnce> late;
            if (!c.fault.isEmpty() && c.late)
                late.emplace(b.sim.bus, b.conv, b.key(c.fault), 700);
            else if (!c.fault.isEmpty())
                b.conv.addReplyFault(sim::ReplyFault::lose(b.key(c.fault)));

            b.set(c.rate, checksum);
            EXPECT_EQ(b.conv.replyFaultsLeft(), 0) << "a command the fault names was never sent";

            QStringList expected;
            for (QString f : c.frames) {
                f.replace("#", checksum ? "1" : "0");
                const QString rate = f.section('|', 0, 0);
                expected << rate + ",n,8,1|" + b.key(f.section('|', 1)) + "\r";
            }
            EXPECT_EQ(b.sim.port().transcript(), expected) << show(b.sim.port().transcript()).toStdString();
            const QStringList row = dlgtest::rowCells(b.sim.host);
            if (c.done) {
                EXPECT_EQ(b.boxes.texts(), QStringList{dlgtest::kSuccess});
                EXPECT_EQ(row.value(0), "10[A]");
                EXPECT_EQ(row.value(3), c.rate);
                EXPECT_EQ(b.conv.address(), 10);
                EXPECT_EQ(b.conv.baud(), QString(c.rate).toInt());
            } else {
                EXPECT_EQ(b.boxes.texts(), QStringList{"The module did not take the setting, please try again!"});
                EXPECT_EQ(row, b.rowBefore);
                EXPECT_EQ(b.conv.address(), 1);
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
