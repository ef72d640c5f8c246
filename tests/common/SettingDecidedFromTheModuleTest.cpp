// A Setting whose acknowledgement was lost or late is decided from what the
// module answers, for every change it writes: a new baud rate, checksum,
// protocol or name, with the address kept or a new one.
//
// However the acknowledgement of the command that carries the change went on
// the line (in time, lost, 1.4 or 4 limits late), a module that took the
// change, whether it reports the new rate as written (pending until its
// power-up) or still the one in force, is told done with the design's own
// text, and the result row names the address, rate, checksum, protocol and
// name as after an acknowledgement in time.  An unanswered SetProtocol never
// stops the Setting, the reset goes once to where the module is, and a write
// that must not go twice (a configuration with a new address, a reset) goes
// once.  A module that never heard its new rate is told not taken; one that
// answers nothing after the change, that it could not be found; neither
// rewrites the row.
//
// One module of each design with a Setting through its real dialog, checksum
// off and on; the converter in a table of its own.
#include "ConverterSettingBench.h"
#include "SettingAckFixtures.h"
#include "link/Link.h"
#include "sim/LineFaults.h"
#include "tests/support/LineFaultFixtures.h"
#include "tests/support/ShapeFlows.h"

#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace decidedtest {

using shapeflow::Flow;
using shapeflow::Seen;

using dlgtest::kCantFind;
using dlgtest::kSuccess;
using dlgtest::kSuccessReboot;
using settingack::Ack;
using settingack::AckOnTheLine;
using settingack::ackName;
using settingack::kRebootBelow;
using settingack::kRebootBelowNl;
using settingack::shown;
const QString kNotTaken = QStringLiteral("The module did not take the setting, please try again!");

QString box(const QString& text, const char* titleAndIcon) { return text + " | " + titleAndIcon; }
QString doneBox(const QString& text) { return box(text, "Note! | information"); }
QString noteBox(const QString& text) { return box(text, "Note! | warning"); }

enum class Change { Rate, Checksum, Protocol, Name };

const char* changeName(Change c)
{
    switch (c) {
    case Change::Rate: return "Rate";
    case Change::Checksum: return "Checksum";
    case Change::Protocol: return "Protocol";
    case Change::Name: return "Name";
    }
    return "";
}

void PrintTo(Change c, std::ostream* os) { *os << changeName(c); }

// What the module makes of the command that carries the change.
enum class ModuleDoes { TakesIt, NeverHearsIt, FallsSilent };

// The module acts on `command`, its reply is lost, and from then on it hears
// nothing and says nothing (switched off, its cable pulled).
void fallSilentAfter(sim::Module& m, const QString& command)
{
    m.setReplyRewrite([&m, command](const QString& text, const QString&) -> std::optional<QString> {
        if (sim::namesCommand(command, text))
            m.setNoReply(true);
        return std::nullopt;
    });
    m.addReplyFault(sim::ReplyFault::lose(command));
}

// ---------------------------------------------------------------------------
// The module dialogs

// How a design's success text treats a new protocol.
enum class Protocol {
    None,        // no protocol choice the user can reach
    AfterReset,  // the design's own reset puts it in force: no reboot asked for it
    OwnText,     // the design's own text, as told after an acknowledgement in time
};

struct Design {
    const char* model;
    const char* companyCode;  // "" = the module's own
    // The reset the Setting sends after a configuration the module took, at
    // the address it is at ("%1"); "" for a design without one.
    const char* reset;
    QString doneWithReboot;  // the design's success text when the rate or checksum changed
    Protocol protocol;
};

struct Param {
    Design design;
    Change change;
    bool checksum;  // the module's checksum at the start
};

void PrintTo(const Design& d, std::ostream* os) { *os << d.model; }
void PrintTo(const Param& p, std::ostream* os)
{
    *os << p.design.model << " " << changeName(p.change) << ", " << shapeflow::checksumName(p.checksum);
}

// One run of the Setting.
struct Conditions {
    bool checksum = false;    // the module's checksum at the start
    bool newAddress = false;  // moved to address 10 as well
    bool inForce = false;     // ReadConfiguration reports the rate and checksum in force
    Ack ack = Ack::InTime;
    ModuleDoes module = ModuleDoes::TakesIt;
};

QString conditionsName(const Conditions& s)
{
    QStringList parts{shapeflow::checksumName(s.checksum), s.newAddress ? "to address 10" : "address kept"};
    if (s.module == ModuleDoes::TakesIt)
        parts << ackName(s.ack);
    if (s.inForce)
        parts << "reports the rate in force";
    if (s.module == ModuleDoes::NeverHearsIt)
        parts << "the change never heard";
    if (s.module == ModuleDoes::FallsSilent)
        parts << "silent after the change";
    return parts.join(", ");
}

struct SettingRun {
    Seen seen;
    QStringList commands;
    QStringList rowBefore;
    int address = -1;
};

// The command that carries the change, as the module at address 1 hears it.
QString carrier(Change c)
{
    switch (c) {
    case Change::Rate:
    case Change::Checksum: return "%01*";
    case Change::Protocol: return "$01P1";
    case Change::Name: return "~01O*";
    }
    return {};
}

// The Setting on a module of `d` at address 1, 9600 baud, ASCII, INIT
// grounded, of `change` (19200 baud, the other checksum, Modbus, the name
// "oven"), and address 10 when told.
SettingRun runSetting(const Design& d, Change change, const Conditions& s)
{
    sim::ReplyShapes shapes;
    shapes.rateInForce = s.inForce;
    const auto prepare = [&](sim::Module& m) {
        m.setInit(true);
        m.setSupportsModbus(true);
        if (d.companyCode[0])
            m.setCompanyCode(d.companyCode);
    };
    Flow f(d.model, s.checksum, shapes, prepare);
    SettingRun r;
    EXPECT_TRUE(f.open()) << d.model;
    if (!f.dlg)
        return r;
    if (s.newAddress)
        dlgtest::choose(*f.dlg, "cmbID", "10");
    switch (change) {
    case Change::Rate: dlgtest::choose(*f.dlg, "cmbBaudrate", "19200"); break;
    case Change::Checksum: dlgtest::choose(*f.dlg, "cmbChecksum", s.checksum ? "Disable" : "Enable"); break;
    case Change::Protocol: {
        auto* list = dlgtest::child<QComboBox>(*f.dlg, "cmbProtocol");
        EXPECT_TRUE(list && list->isEnabled() && list->isVisibleTo(f.dlg.get())) << "no protocol choice";
        dlgtest::choose(*f.dlg, "cmbProtocol", "Modbus");
        break;
    }
    case Change::Name: dlgtest::setText(*f.dlg, "txtname(0)", "oven"); break;
    }
    f.sim.port().clearTranscript();
    f.boxes.clear();
    r.rowBefore = dlgtest::rowCells(f.sim.host);
    // A module that never hears the change, or falls silent after it, loses
    // its acknowledgement on its own.
    const QString command = carrier(change);
    if (s.module == ModuleDoes::NeverHearsIt)
        settingack::neverHear(*f.module, command, 0);
    else if (s.module == ModuleDoes::FallsSilent)
        fallSilentAfter(*f.module, command);
    const AckOnTheLine ack(f.sim.bus, *f.module, command, s.module == ModuleDoes::TakesIt ? s.ack : Ack::InTime, 500);
    f.setting();
    if (s.module == ModuleDoes::NeverHearsIt) {
        EXPECT_FALSE(f.module->handled().filter(QRegularExpression("^%01")).isEmpty()) << "the change was never sent";
    } else {
        EXPECT_EQ(f.module->replyFaultsLeft(), 0) << "the change was never sent";
    }
    r.seen = f.seen();
    r.commands = f.commands();
    r.address = f.module->address();
    return r;
}

// Reads that change nothing: ReadConfiguration, ReadModuleName,
// ReadProtocol, ReadCompanyCode, ReadModuleStatus, ReadModbusDataFormat and
// ReadBurnoutDetect, at either address.
const QRegularExpression kRead("^(\\$(01|0A)(2|M|P|IM)|~(01|0A)(0|M|BO))$");

QStringList writesOf(QStringList commands)
{
    commands.removeIf([](const QString& c) { return kRead.match(c).hasMatch(); });
    return commands;
}

bool isReset(const QString& c) { return c.endsWith("RS") || c.endsWith("RB"); }

// The writes of a run whose module took the change, against the writes of
// the same Setting acknowledged in time: every one of them, in their order
// (nothing stops the Setting), nothing else, none more than twice, and
// those that must not go twice (a configuration that moves the module, a
// reset) exactly as often.
void expectSameWrites(const QStringList& got, const QStringList& inTime, bool newAddress)
{
    const QString seen = "got: " + shown(got) + "\nin time: " + shown(inTime);
    EXPECT_TRUE(foreigntest::keepsInOrder(got, inTime)) << seen.toStdString();
    for (const QString& w : QSet<QString>(got.begin(), got.end())) {
        EXPECT_TRUE(inTime.contains(w)) << w.toStdString() << " is no write of the Setting; " << seen.toStdString();
        const bool once = isReset(w) || (newAddress && w.startsWith("%01"));
        if (once) {
            EXPECT_EQ(got.count(w), inTime.count(w)) << w.toStdString() << "; " << seen.toStdString();
        } else {
            EXPECT_LE(got.count(w), 2) << w.toStdString() << "; " << seen.toStdString();
        }
    }
}

// Every write goes at the line settings in force at the module: 9600 baud,
// framed by its checksum as at the start.
void expectWritesFramedAsInForce(const QStringList& transcript, bool checksum)
{
    for (const QString& e : transcript) {
        const QString command = shapetest::commandOf(e, checksum);
        if (!kRead.match(command).hasMatch())
            settingack::expectFramedAsInForce(e, checksum);
    }
}

class SettingDecidedFromTheModule : public ::testing::TestWithParam<Param> {};

TEST_P(SettingDecidedFromTheModule, AModuleThatTookTheChangeIsToldDoneAndItsRowNamesItHoweverTheAckCame)
{
    const Design& d = GetParam().design;
    const Change change = GetParam().change;
    const bool checksum = GetParam().checksum;
    const bool rateOrChecksum = change == Change::Rate || change == Change::Checksum;
    for (const bool newAddress : {false, true}) {
        Conditions s;
        s.checksum = checksum;
        s.newAddress = newAddress;
        SCOPED_TRACE(QString("%1 %2, %3").arg(d.model, changeName(change), conditionsName(s)).toStdString());
        const SettingRun base = runSetting(d, change, s);

        // In time: the design's success text, asking for a reboot where
        // the rate or checksum waits for the module's power-up; the row
        // names the module as it now is.
        if (rateOrChecksum)
            EXPECT_EQ(base.seen.boxes, QStringList{doneBox(d.doneWithReboot)});
        else if (change == Change::Name || d.protocol == Protocol::AfterReset)
            EXPECT_EQ(base.seen.boxes, QStringList{doneBox(kSuccess)});
        else
            EXPECT_TRUE(base.seen.boxes.size() == 1 && base.seen.boxes.first().startsWith(kSuccess))
                << shown(base.seen.boxes).toStdString();
        const QStringList row = base.seen.row;
        EXPECT_EQ(row.value(0), newAddress ? "10[A]" : "1[1]");
        EXPECT_EQ(row.value(1), change == Change::Name ? "oven" : d.model);
        EXPECT_EQ(row.value(2), change == Change::Protocol ? "Modbus" : "ASCII");
        EXPECT_EQ(row.value(3), change == Change::Rate ? "19200" : "9600");
        EXPECT_EQ(row.value(4), (change == Change::Checksum) != checksum ? "Enable" : "Disable");
        EXPECT_EQ(base.address, newAddress ? 10 : 1);
        const QStringList writes = writesOf(base.commands);
        const QString where = newAddress ? "0A" : "01";
        const QStringList resets = writes.filter(QRegularExpression("RS$|RB$"));
        EXPECT_EQ(resets, d.reset[0] ? QStringList{QString(d.reset).arg(where)} : QStringList{})
            << shown(base.commands).toStdString();
        EXPECT_EQ(writes.filter(QRegularExpression("^%01")).size(), 1) << shown(base.commands).toStdString();
        expectWritesFramedAsInForce(base.seen.frames, checksum);

        for (const Ack a : {Ack::Lost, Ack::Late, Ack::VeryLate}) {
            for (const bool inForce : {false, true}) {
                if (inForce && !rateOrChecksum)
                    continue;
                s.ack = a;
                s.inForce = inForce;
                SCOPED_TRACE(conditionsName(s).toStdString());
                const SettingRun run = runSetting(d, change, s);
                EXPECT_EQ(run.seen.boxes, base.seen.boxes);
                EXPECT_EQ(run.seen.row, base.seen.row);
                EXPECT_EQ(run.address, base.address);
                expectSameWrites(writesOf(run.commands), writes, newAddress);
                expectWritesFramedAsInForce(run.seen.frames, checksum);
            }
        }
    }
}

class SettingNotTakenOrNotFound : public ::testing::TestWithParam<Design> {};

TEST_P(SettingNotTakenOrNotFound, AModuleThatNeverHeardItsRateIsToldNotTakenAndOneThatFellSilentIsNotFound)
{
    const Design& d = GetParam();
    struct Outcome {
        Change change;
        ModuleDoes module;
        bool inForce;
    };
    // A configuration never heard leaves the module as it was, which it
    // reports whichever rate it reports.  Silent from the change on (from
    // the Setting's first command, the name, or from its configuration),
    // the module is not found, whatever it took.
    const Outcome outcomes[] = {{Change::Rate, ModuleDoes::NeverHearsIt, false},
                                {Change::Rate, ModuleDoes::NeverHearsIt, true},
                                {Change::Rate, ModuleDoes::FallsSilent, false},
                                {Change::Name, ModuleDoes::FallsSilent, false}};
    for (const bool checksum : shapeflow::kChecksums) {
        for (const Outcome& o : outcomes) {
            Conditions s;
            s.checksum = checksum;
            s.module = o.module;
            s.inForce = o.inForce;
            SCOPED_TRACE(QString("%1 %2, %3").arg(d.model, changeName(o.change), conditionsName(s)).toStdString());
            const SettingRun run = runSetting(d, o.change, s);
            const QString told = o.module == ModuleDoes::NeverHearsIt ? kNotTaken : kCantFind;
            EXPECT_EQ(run.seen.boxes, QStringList{noteBox(told)});
            EXPECT_EQ(run.seen.row, run.rowBefore);
            const QStringList writes = writesOf(run.commands);
            EXPECT_LE(writes.filter(QRegularExpression("^%01")).size(), 2) << shown(run.commands).toStdString();
            EXPECT_LE(writes.filter(QRegularExpression("RS$|RB$")).size(), 1) << shown(run.commands).toStdString();
            expectWritesFramedAsInForce(run.seen.frames, checksum);
        }
    }
}

const Design kDesigns[] = {
    {"6050", "", "", kSuccessReboot, Protocol::None},
    {"6417", "", "", kSuccessReboot, Protocol::None},
    {"6417M", "", "~%1RB", kRebootBelowNl, Protocol::OwnText},
    {"6418M", "", "~%1RB", kRebootBelow, Protocol::OwnText},
    {"6433", "", "", kSuccessReboot, Protocol::OwnText},
    {"6433P", "", "", kSuccessReboot, Protocol::OwnText},
    {"6415H", "", "~%1RB", kRebootBelow, Protocol::OwnText},
    {"6436H", "", "", kSuccessReboot, Protocol::None},
    {"6412", "", "", kSuccessReboot, Protocol::None},
    {"6414", "", "", kSuccessReboot, Protocol::None},
    {"6411", "", "", kSuccessReboot, Protocol::None},
    {"6416", "", "", kSuccessReboot, Protocol::None},
    {"6422", "", "", kSuccessReboot, Protocol::None},
    {"6424", "", "", kSuccessReboot, Protocol::OwnText},
    {"6424HM", "", "$%1RS", kRebootBelow, Protocol::AfterReset},
    {"6466", "8018", "$%1RS", kSuccessReboot, Protocol::AfterReset},
    {"6450H", "", "$%1RS", kSuccessReboot, Protocol::AfterReset},
    {"6455", "", "$%1RS", kSuccessReboot, Protocol::AfterReset},
    {"6465H", "", "$%1RS", kSuccessReboot, Protocol::AfterReset},
    {"6480", "", "", kSuccessReboot, Protocol::None},
};

std::vector<Param> everyDesignAndChange()
{
    std::vector<Param> out;
    for (const Design& d : kDesigns)
        for (const Change c : {Change::Rate, Change::Checksum, Change::Protocol, Change::Name})
            if (c != Change::Protocol || d.protocol != Protocol::None)
                for (const bool checksum : shapeflow::kChecksums)
                    out.push_back({d, c, checksum});
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryDesign, SettingDecidedFromTheModule, ::testing::ValuesIn(everyDesignAndChange()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.design.model) + "_" + changeName(info.param.change) +
                                    (info.param.checksum ? "_ChecksumOn" : "_ChecksumOff");
                         });

INSTANTIATE_TEST_SUITE_P(EveryDesign, SettingNotTakenOrNotFound, ::testing::ValuesIn(kDesigns),
                         [](const ::testing::TestParamInfo<Design>& info) { return std::string(info.param.model); });

// ---------------------------------------------------------------------------
// The converter: its address, checksum and rate commands, each acknowledged
// on its own.  Its checksum is in force at once and its rate at its next
// power-up (or at once, as some converters take it); the name goes into the
// row alone.  Whatever became of an acknowledgement, a converter that took
// the change is told done and its row names it.

struct ConverterCase {
    Change change = Change::Rate;
    bool newAddress = false;
    Ack ack = Ack::InTime;
    bool checksum = false;  // the converter's checksum at the start
    bool atOnce = false;    // a new rate in force at once
    ModuleDoes module = ModuleDoes::TakesIt;
};

QString converterCaseName(const ConverterCase& c)
{
    QStringList parts{changeName(c.change), shapeflow::checksumName(c.checksum),
                      c.newAddress ? "to address 10" : "address kept", ackName(c.ack),
                      c.atOnce ? "new rate in force at once" : "new rate in force at power-up"};
    if (c.module == ModuleDoes::FallsSilent)
        parts << "silent after its address command";
    return parts.join(", ");
}

struct ConverterRun {
    QStringList boxes;
    QStringList commands;  // without their checksums
    QStringList row;
    QStringList rowBefore;
    int address = -1;
    int baud = -1;
    bool checksum = false;
};

ConverterRun runConverter(const ConverterCase& c)
{
    convsetting::ConverterBench b(c.checksum, false);
    b.conv.setBaudInForceAtOnce(c.atOnce);
    const bool checksumAfter = c.change == Change::Checksum ? !c.checksum : c.checksum;
    const QString nn = c.newAddress ? "0A" : "01";
    // The command that carries the change, as the converter hears it: the
    // address and checksum commands framed by the checksum it has, the rate
    // command by the one chosen.
    QString command;
    switch (c.change) {
    case Change::Rate: command = "$" + nn + "B019200"; break;
    case Change::Checksum: command = "$" + nn + "K" + (checksumAfter ? "1" : "0"); break;
    default: command = "$01A" + nn; break;
    }
    const bool framed = c.change == Change::Rate ? checksumAfter : c.checksum;
    const QString heard = framed ? zr::AddChecksum(command) : command;
    if (c.module == ModuleDoes::FallsSilent)
        fallSilentAfter(b.conv, b.key("$01A" + nn));
    const AckOnTheLine ack(b.sim.bus, b.conv, heard, c.module == ModuleDoes::FallsSilent ? Ack::InTime : c.ack, 300);
    ConverterRun r;
    r.rowBefore = b.rowBefore;
    zr::ZR752N d(b.sim.host);
    dlgtest::runDialog(b.modals, d, [&] {
        if (c.newAddress)
            dlgtest::choose(d, "cmbID", "10");
        if (c.change == Change::Rate)
            dlgtest::choose(d, "cmbBaudrate", "19200");
        dlgtest::choose(d, "cmbChecksum", checksumAfter ? "Enable" : "Disable");
        if (c.change == Change::Name)
            dlgtest::setText(d, "txtname(0)", "oven");
        b.sim.port().clearTranscript();
        dlgtest::click(d, "cmdset");
    });
    EXPECT_EQ(b.conv.replyFaultsLeft(), 0) << "the change was never sent";
    for (const auto& m : b.boxes.boxes)
        r.boxes << shapeflow::boxText(m);
    for (const QString& e : b.sim.port().transcript()) {
        QString f = e.section('|', 1).chopped(1);
        if (f.size() > 2 && zr::AddChecksum(f.chopped(2)) == f)
            f.chop(2);
        r.commands << f;
    }
    r.row = dlgtest::rowCells(b.sim.host);
    r.address = b.conv.address();
    r.baud = b.conv.baud();
    r.checksum = b.conv.converterChecksum();
    return r;
}

class SettingDecidedFromTheModuleConverter : public ::testing::TestWithParam<Change> {};

TEST_P(SettingDecidedFromTheModuleConverter, ItIsToldDoneWhereItAnswersAndARateItCannotConfirmIsToldSo)
{
    const Change change = GetParam();
    for (const bool checksum : shapeflow::kChecksums) {
        for (const bool newAddress : {false, true}) {
            for (const Ack a : {Ack::InTime, Ack::Lost, Ack::Late, Ack::VeryLate}) {
                for (const bool atOnce : {false, true}) {
                    if (atOnce && change != Change::Rate)
                        continue;
                    const ConverterCase c{change, newAddress, a, checksum, atOnce};
                    SCOPED_TRACE(converterCaseName(c).toStdString());
                    const ConverterRun r = runConverter(c);
                    const bool checksumAfter = change == Change::Checksum ? !checksum : checksum;
                    // A rate still waiting for the power-up, its answer
                    // lost, is written once more at the rate the converter
                    // still hears: that answer confirms it.
                    EXPECT_EQ(r.boxes, QStringList{doneBox(kSuccess)});
                    EXPECT_EQ(r.row.value(0), newAddress ? "10[A]" : "1[1]");
                    EXPECT_EQ(r.row.value(1), change == Change::Name ? "oven" : "7521");
                    EXPECT_EQ(r.row.value(2), "ASCII");
                    EXPECT_EQ(r.row.value(3), change == Change::Rate ? "19200" : "9600");
                    EXPECT_EQ(r.row.value(4), checksumAfter ? "Enable" : "Disable");
                    EXPECT_EQ(r.address, newAddress ? 10 : 1);
                    EXPECT_EQ(r.checksum, checksumAfter);
                    EXPECT_EQ(r.baud, change == Change::Rate ? 19200 : 9600);
                    // Each command at least once and at most twice; a
                    // new address once.
                    const QString nn = newAddress ? "0A" : "01";
                    const QString sent = shown(r.commands);
                    const int addressCommands = int(r.commands.filter(QRegularExpression("^\\$01A")).size());
                    EXPECT_GE(addressCommands, 1) << sent.toStdString();
                    EXPECT_LE(addressCommands, newAddress ? 1 : 2) << sent.toStdString();
                    for (const QString& w : {"$" + nn + "K", "$" + nn + "B0"}) {
                        const int n = int(r.commands.filter(QRegularExpression("^" + QRegularExpression::escape(w))).size());
                        EXPECT_GE(n, 1) << w.toStdString() << " in " << sent.toStdString();
                        EXPECT_LE(n, 2) << w.toStdString() << " in " << sent.toStdString();
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryChange, SettingDecidedFromTheModuleConverter,
                         ::testing::Values(Change::Rate, Change::Checksum, Change::Name),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(changeName(info.param)); });

TEST(SettingDecidedFromTheModuleConverterSilent, AConverterSilentAfterItsAddressCommandIsNotFoundAndItsRowStays)
{
    for (const bool checksum : shapeflow::kChecksums) {
        for (const bool newAddress : {false, true}) {
            ConverterCase c;
            c.checksum = checksum;
            c.newAddress = newAddress;
            c.module = ModuleDoes::FallsSilent;
            SCOPED_TRACE(converterCaseName(c).toStdString());
            const ConverterRun r = runConverter(c);
            EXPECT_EQ(r.boxes, QStringList{noteBox(kCantFind)});
            EXPECT_EQ(r.row, r.rowBefore);
        }
    }
}

}  // namespace decidedtest
