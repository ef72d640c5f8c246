// A Setting whose step left the module's new state unconfirmed, on a design
// whose own reset ($AARS, ~NNRB) then puts that state in force, tells and
// lists the module as it is after the Setting: the message is the one of
// the same Setting acknowledged in time, the result row names the address,
// protocol, rate and checksum the module now answers with, and the next
// click on the row reaches it.  A Setting never tells "not taken" of a
// change its own reset then makes: a configuration unanswered twice may be
// told not taken only where no reset follows, the module then answering
// as before.
//
// The modules take every write (only the acknowledgement goes missing) and
// their reset puts what they stored in force; they report either what they
// stored or, until that reset, the protocol and rate in force.  Each design
// with a reset, checksum off and on, address kept and moved to 10: Modbus
// chosen with SetProtocol's acknowledgement lost once and twice, a new rate
// and a new checksum alone with the configuration's acknowledgement lost
// once and (address kept: a configuration that moves the module goes once)
// twice.  Everything goes through the main window: the row click opens the
// dialog in its real modal loop, the choices and clicks reach it through
// the window system, on the bus's manual clock.
#include "RowClickBench.h"
#include "sim/Factory.h"
#include "sim/LineFaults.h"

#include <QRegularExpression>

namespace resetleaves {

// A design with a reset, and a model of it.
struct Design {
    const char* model;
    const char* companyCode;  // "" = the module's own
    const char* reset;        // "$%1RS" or "~%1RB", at the address the module is at
};

const Design kDesigns[] = {
    {"6444", "8000", "$%1RS"},  {"6450H", "", "$%1RS"}, {"6465H", "", "$%1RS"}, {"6455", "", "$%1RS"},
    {"6424HM", "", "$%1RS"},    {"6419M", "", "~%1RB"},  {"6415H", "", "~%1RB"}, {"6417M", "", "~%1RB"},
};

enum class Change { Protocol, Rate, Checksum };

const char* changeName(Change c)
{
    switch (c) {
    case Change::Protocol: return "Modbus";
    case Change::Rate: return "Rate";
    case Change::Checksum: return "Checksum";
    }
    return "";
}

struct Param {
    Design design;
    Change change;
};

void PrintTo(const Param& p, std::ostream* os) { *os << p.design.model << " " << changeName(p.change); }

// One Setting.
struct Conditions {
    bool checksum = false;    // the module's checksum at the start
    bool newAddress = false;  // moved to 10 as well
    bool reportsInForce = false;
    int acksLost = 0;  // of the command that carries the change
};

QString runName(const Conditions& r)
{
    return QString("%1, %2, reports %3, %4")
        .arg(r.checksum ? "checksum on" : "checksum off", r.newAddress ? "to address 10" : "address kept",
             r.reportsInForce ? "the protocol and rate in force" : "what it stored",
             r.acksLost == 0   ? QString("acknowledged in time")
             : r.acksLost == 1 ? QString("acknowledgement lost once")
                               : QString("acknowledgement lost twice"));
}

using rowbench::Bench;
using rowbench::boxTexts;
using rowbench::cellOf;
using rowbench::clickRow;
using rowbench::pick;
using rowbench::shown;

const QString kNotTaken = QStringLiteral("The module did not take the setting, please try again!");

// The module of the design at address 1, 9600 baud, ASCII, INIT grounded;
// its reset puts what it stored in force.
std::unique_ptr<sim::Module> moduleOf(const Design& d, const Conditions& r)
{
    auto m = sim::makeModule(sim::ModuleSetup{d.model, 1, 9600, r.checksum, 0});
    sim::ReplyShapes shapes;
    shapes.rateInForce = r.reportsInForce;
    shapes.protocolInForce = r.reportsInForce;
    shapes.resetInForce = true;
    m->setShapes(shapes);
    m->setInit(true);
    m->setSupportsModbus(true);
    if (d.companyCode[0])
        m->setCompanyCode(d.companyCode);
    return m;
}

// What a Setting and the row click after it showed.
struct Outcome {
    QStringList told;       // the Setting's boxes, "title|text"
    QStringList commands;   // the Setting's frames
    QStringList rowBefore;  // result row 1 before the Setting
    QStringList row;        // result row 1 afterwards
    QStringList toldAfter;  // the next row click's boxes
    bool reachedAfter = false;  // that click's dialog read the module and stayed open
    // The module afterwards: address and what is in force.
    int address = -1;
    int protocol = -1;
    int baud = -1;
    bool checksum = false;
};

Outcome runSetting(const Design& d, Change change, const Conditions& r)
{
    Bench b(moduleOf(d, r));
    Outcome out;
    out.rowBefore = dlgtest::rowCells(b.host);
    const QString carrier = change == Change::Protocol ? "$01P1" : "%01*";
    if (r.acksLost > 0)
        b.module->addReplyFault(sim::ReplyFault::lose(carrier, r.acksLost));
    const std::size_t from = rowbench::setting(b, [&](zr::ModuleDialog& dlg) {
        if (r.newAddress)
            pick(dlg, "cmbID", "10");
        switch (change) {
        case Change::Protocol: pick(dlg, "cmbProtocol", "Modbus"); break;
        case Change::Rate: pick(dlg, "cmbBaudrate", "19200"); break;
        case Change::Checksum: pick(dlg, "cmbChecksum", r.checksum ? "Disable" : "Enable"); break;
        }
    });
    out.told = boxTexts(b.boxes);
    // A read after the reset goes in the checksum then in force.
    out.commands = b.commandsFrom(from, true);
    out.row = dlgtest::rowCells(b.host);
    out.address = b.module->address();
    out.protocol = b.module->activeProtocol();
    out.baud = b.module->activeBaud();
    out.checksum = b.module->activeChecksum();

    // The next row click: its dialog reads the module where the row says it
    // is, and is left by Exit.
    b.boxes.clear();
    const qsizetype heard = b.module->handled().size();
    clickRow(
        b,
        [&](zr::ModuleDialog& dlg) {
            out.reachedAfter = !dlg.isClosing() &&
                               b.module->handled().mid(heard).contains(QString("$%1%2").arg(sim::hex2(out.address), "2"));
            wintest::click(dlgtest::child<QWidget>(dlg, "cmdexit"));
        },
        [](zr::ModuleDialog&) { return true; });
    out.toldAfter = boxTexts(b.boxes);
    return out;
}

// `got` holds the writes of `inTime` in their order, each at most twice
// (once a reset and a configuration that moves the module), and no other
// write.  Reads may come between.
void expectTheWritesOf(const QStringList& got, const QStringList& inTime, bool newAddress)
{
    static const QRegularExpression kRead("^(\\$(01|0A)(2|M|P|IM)|~(01|0A)(0|M|BO|2X041))$");
    QStringList writes = got;
    writes.removeIf([](const QString& c) { return kRead.match(c).hasMatch(); });
    // SetProtocol written once more where the module now is is the same write.
    if (newAddress)
        writes.replaceInStrings(QRegularExpression("^\\$0AP"), "$01P");
    QStringList expected = inTime;
    expected.removeIf([](const QString& c) { return kRead.match(c).hasMatch(); });
    const std::string seen = ("got: " + shown(got) + "\nin time: " + shown(inTime)).toStdString();
    qsizetype at = 0;
    for (const QString& w : expected) {
        const qsizetype i = writes.indexOf(w, at);
        EXPECT_GE(i, 0) << w.toStdString() << " missing or out of order; " << seen;
        if (i >= 0)
            at = i + 1;
    }
    for (const QString& w : writes) {
        EXPECT_TRUE(expected.contains(w)) << w.toStdString() << " is no write of the Setting; " << seen;
        const bool once = w.endsWith("RS") || w.endsWith("RB") || (newAddress && w.startsWith("%01"));
        EXPECT_LE(writes.count(w), once ? 1 : 2) << w.toStdString() << "; " << seen;
    }
}

class SettingAsTheResetLeavesIt : public ::testing::TestWithParam<Param> {};

TEST_P(SettingAsTheResetLeavesIt, ToldAndListedAsTheModuleAnswersAfterItsResetAndTheNextRowClickReachesIt)
{
    const Design& d = GetParam().design;
    const Change change = GetParam().change;
    for (const bool checksum : {false, true}) {
        for (const bool newAddress : {false, true}) {
            for (const bool reportsInForce : {true, false}) {
                Conditions r{checksum, newAddress, reportsInForce, 0};
                SCOPED_TRACE(QString("%1 %2, %3").arg(d.model, changeName(change), runName(r)).toStdString());
                const Outcome base = runSetting(d, change, r);
                const int address = newAddress ? 10 : 1;
                const QString where = sim::hex2(address);
                // In time: the reset once, where the module is, puts the
                // change in force; the row names it.
                EXPECT_EQ(base.commands.filter(QRegularExpression("R[SB]$")), QStringList{QString(d.reset).arg(where)})
                    << shown(base.commands).toStdString();
                EXPECT_EQ(base.told.size(), 1) << shown(base.told).toStdString();
                EXPECT_TRUE(base.told.value(0).startsWith("Note!|" + dlgtest::kSuccess)) << shown(base.told).toStdString();
                EXPECT_EQ(base.address, address);
                EXPECT_EQ(base.protocol, change == Change::Protocol ? 1 : 0);
                EXPECT_EQ(base.baud, change == Change::Rate ? 19200 : 9600);
                EXPECT_EQ(base.checksum, change == Change::Checksum ? !checksum : checksum);

                for (const int lost : {1, 2}) {
                    // A configuration that moves the module goes once: its
                    // acknowledgement can be lost only once.
                    if (lost == 2 && newAddress && change != Change::Protocol)
                        continue;
                    r.acksLost = lost;
                    SCOPED_TRACE(runName(r).toStdString());
                    const Outcome o = runSetting(d, change, r);
                    const QString resets = shown(o.commands.filter(QRegularExpression("R[SB]$")));
                    // A configuration unanswered twice may be told not
                    // taken, where no reset follows to put it in force:
                    // the module then answers as before, and the row
                    // stays.  SetProtocol unanswered never stops the
                    // Setting.
                    QStringList inTime = base.commands;
                    if (lost == 2 && change != Change::Protocol && o.told == QStringList{"Note!|" + kNotTaken}) {
                        EXPECT_EQ(resets, "") << "told not taken of a change its own reset then made";
                        inTime.removeIf([](const QString& c) { return c.endsWith("RS") || c.endsWith("RB"); });
                        EXPECT_EQ(o.row, o.rowBefore);
                        EXPECT_EQ(o.baud, 9600);
                        EXPECT_EQ(o.checksum, checksum);
                    } else {
                        // The module took the change and its reset put it
                        // in force: told done, listed as it is.  Lost once,
                        // settled before the reset as in time; lost twice,
                        // it may be read where the reset left it, where no
                        // reboot is still needed.
                        EXPECT_EQ(o.address, base.address);
                        EXPECT_EQ(o.protocol, base.protocol);
                        EXPECT_EQ(o.baud, base.baud);
                        EXPECT_EQ(o.checksum, base.checksum);
                        if (lost == 1) {
                            EXPECT_EQ(o.told, base.told);
                        } else {
                            EXPECT_EQ(o.told.size(), 1) << shown(o.told).toStdString();
                            EXPECT_TRUE(o.told.value(0).startsWith("Note!|" + dlgtest::kSuccess))
                                << shown(o.told).toStdString();
                            EXPECT_FALSE(o.told.value(0).contains("did not")) << shown(o.told).toStdString();
                        }
                        EXPECT_EQ(o.row, base.row);
                        EXPECT_EQ(resets, QString(d.reset).arg(where)) << shown(o.commands).toStdString();
                    }
                    expectTheWritesOf(o.commands, inTime, newAddress);
                    EXPECT_TRUE(o.reachedAfter) << "the next row click did not reach the module";
                    EXPECT_EQ(o.toldAfter, QStringList());
                }
                // The row names the module as it answers, and the next row
                // click reaches it.
                EXPECT_EQ(base.row.value(0), cellOf(base.address));
                EXPECT_EQ(base.row.value(2), base.protocol == 1 ? "Modbus" : "ASCII");
                EXPECT_EQ(base.row.value(3), QString::number(base.baud));
                EXPECT_EQ(base.row.value(4), base.checksum ? "Enable" : "Disable");
                EXPECT_TRUE(base.reachedAfter) << "the next row click did not reach the module";
                EXPECT_EQ(base.toldAfter, QStringList());
            }
        }
    }
}

std::vector<Param> everyDesignAndChange()
{
    std::vector<Param> out;
    for (const Design& d : kDesigns)
        for (const Change c : {Change::Protocol, Change::Rate, Change::Checksum})
            out.push_back({d, c});
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryDesignWithAReset, SettingAsTheResetLeavesIt, ::testing::ValuesIn(everyDesignAndChange()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.design.model) + "_" + changeName(info.param.change);
                         });

}  // namespace resetleaves
