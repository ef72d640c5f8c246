// Every example reply of the modules' documentation, each through the
// dialog that reads it: the command, the module's example reply (scripted;
// the module adds its checksum when on), and what the user then sees or what
// the dialog then sends.  With the checksum off and on.
#include "dialogs/analog/excitation/ZR6416Psetup.h"
#include "dialogs/counter/ZR6480setup.h"
#include "dialogs/digital/ZR645155setup.h"
#include "dialogs/digital/ZR6450Hsetup.h"
#include "dialogs/digital/ZR6465Hsetup.h"
#include "sim/AlarmModule.h"
#include "sim/Digital8Module.h"
#include "sim/DigitalLogicModule.h"
#include "sim/RelayModule.h"
#include "tests/alarm/AlarmBench.h"
#include "tests/support/DiLoopBench.h"
#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/ShapeFlows.h"

#include <QPushButton>
#include <QTabWidget>

using shapeflow::Flow;

namespace {

using Run = std::function<QString(const QString& command, const QString& reply, bool checksum)>;

struct Example {
    const char* where;    // the dialog and the operation
    QString model;
    int address;
    QString command;      // without checksum and CR
    QString reply;        // the example reply, without checksum and CR
    Run run;
    QString outcome;      // what the dialog then shows or sends
    QString outcomeWithChecksum = {};  // where the checksum on changes it
};

// ---------------------------------------------------------------------------
// Runners

// The dialog of the row click on a module that answers `command` with `reply`.
std::unique_ptr<Flow> opened(const QString& model, int address, const QString& command, const QString& reply,
                             bool checksum, const std::function<void(sim::Module&)>& prepare = {})
{
    auto f = std::make_unique<Flow>(
        model, checksum, sim::ReplyShapes{},
        [&](sim::Module& m) {
            if (prepare)
                prepare(m);
            shapetest::answerWith(m, {{command, reply}});
        },
        address);
    EXPECT_TRUE(f->open()) << model.toStdString();
    return f;
}

// lblDataformat(7) .. (0).
QString formatBits(QWidget& d)
{
    QString out;
    for (int i = 7; i >= 0; --i)
        out += dlgtest::textOf(d, QString("lblDataformat(%1)").arg(i));
    return out;
}

// The bits of the data-format byte as the activation shows them.
Run bitsOf(const QString& model, int address)
{
    return [=](const QString& command, const QString& reply, bool checksum) {
        auto f = opened(model, address, command, reply, checksum);
        return f->dlg ? formatBits(*f->dlg) : QString();
    };
}

// The bits, then the WriteConfiguration of a Setting with the checksum
// choice `choice` and nothing else changed.
Run bitsAndSetting(const QString& model, int address, const QString& choice)
{
    return [=](const QString& command, const QString& reply, bool checksum) {
        auto f = opened(model, address, command, reply, checksum, [](sim::Module& m) { m.setInit(true); });
        if (!f->dlg)
            return QString();
        const QString bits = formatBits(*f->dlg);
        if (!choice.isEmpty())
            dlgtest::choose(*f->dlg, "cmbChecksum", choice);
        f->setting();
        QString config;
        for (const QString& c : f->commands())
            if (c.startsWith('%'))
                config = c;
        return bits + " " + config;
    };
}

// The texts of controls after the activation.
Run shown(const QString& model, int address, const QStringList& controls)
{
    return [=](const QString& command, const QString& reply, bool checksum) {
        auto f = opened(model, address, command, reply, checksum);
        QStringList out;
        for (const QString& c : controls)
            out << (f->dlg ? dlgtest::textOf(*f->dlg, c) : QString());
        return out.join(" | ");
    };
}

// The basic settings dialog: name ABC, Setting; what it sent after the
// activation, what it told, the row.
Run basicSetting()
{
    return [](const QString& command, const QString& reply, bool checksum) {
        auto f = opened("6050", 1, command, reply, checksum, [](sim::Module& m) { m.setTypeCode("0D"); });
        if (!f->dlg)
            return QString();
        f->sim.port().clearTranscript();
        dlgtest::setText(*f->dlg, "txtname(0)", "ABC");
        f->setting();
        const shapeflow::Seen s = f->seen();
        return f->commands().join(" ") + " | " + s.boxes.join(" ; ") + " | " + s.row.join(",");
    };
}

// The windows that opening the Extend panel raises (the watchdog question).
// The loop has begun once it sent a read of `poll` (the start of its text).
Run extendRaises(const QString& model, int address, const QString& loopStop, const QString& poll)
{
    return [=](const QString& command, const QString& reply, bool checksum) {
        auto f = opened(model, address, command, reply, checksum);
        if (!f->dlg)
            return QString();
        f->modals.on("msgForm", [](QDialog& q) { dlgtest::click(q, "cmdNo"); });
        const auto polled = [&] {
            const QStringList sent = f->commands();
            return std::any_of(sent.begin(), sent.end(), [&](const QString& c) { return c.startsWith(poll); });
        };
        dlgtest::clickLooping(*f->dlg, dlgtest::child<QPushButton>(*f->dlg, "cmdControl"),
                              {{polled, [&] { dlgtest::click(*f->dlg, loopStop); }}},
                              {loopStop, dlgtest::kGuardMs, true});
        return f->modals.opened.join(" ");
    };
}

// The windows that the excitation dialog's Extend panel raises, its status
// loop stopped after one pass.
Run excitationRaises()
{
    return [](const QString& command, const QString& reply, bool checksum) {
        alarmtest::Bench b;
        auto& m = alarmtest::addAlarm(b, "6416P", 1, checksum);
        shapetest::answerWith(m, {{command, reply}});
        auto d = alarmtest::openAlarm(b, "6416P", true);
        b.modals.on("msgForm", [](QDialog& q) { dlgtest::click(q, "cmdNo"); });
        b.clickLooping(*d, dlgtest::child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1; }, [&] { dlgtest::click(*d, "cmdextralexit"); }}});
        return b.modals.opened.join(" ");
    };
}

// A dialog of the digital design: lamps after one pass of the status loop
// ("DI lamps:DO lamps"), or with `storedTab` the lamps of that stored-value
// page once the loop has stopped.
template <class Dialog, class M>
Run digitalLamps(const QString& model, int address, int inputs, int outputs, int storedTab = 0)
{
    return [=](const QString& command, const QString& reply, bool checksum) {
        dlgtest::DiLoopBench<Dialog, M> b;
        auto& m = b.addModule(sim::ModuleSetup{model, address, 9600, checksum, 0});
        shapetest::answerWith(m, {{command, reply}});
        auto& d = b.open();
        QString seen;
        if (storedTab == 0) {
            b.extend({[&] {
                seen = b.lamps("imgDIled", inputs) + ":" + b.lamps("imgDOled", outputs);
                dlgtest::click(d, "cmdextralexit");
            }});
            return seen;
        }
        b.extend({[&] { dlgtest::click(d, "cmdDILOOPstop"); }});
        dlgtest::child<QTabWidget>(d, "tabDOStatus")->setCurrentIndex(storedTab);
        return b.lamps(storedTab == 1 ? "imgDOled1" : "imgDOled2", outputs);
    };
}

// The 6416P's Extend panel: texts and lamp rows once the loop has made a pass.
Run excitationPanel(const QStringList& controls, const QStringList& lampRows = {})
{
    return [=](const QString& command, const QString& reply, bool checksum) {
        auto f = opened("6416P", 1, command, reply, checksum);
        if (!f->dlg)
            return QString();
        QStringList out;
        dlgtest::clickLooping(*f->dlg, dlgtest::child<QPushButton>(*f->dlg, "cmdControl"),
                              {{[&] { return f->commands().contains("$016"); },
                                [&] {
                                    for (const QString& c : controls)
                                        out << dlgtest::textOf(*f->dlg, c);
                                    for (const QString& row : lampRows)
                                        out << alarmtest::lampRow(*f->dlg, row).join(",");
                                    dlgtest::click(*f->dlg, "cmdextralexit");
                                }}},
                              {"cmdAILOOPstop", dlgtest::kGuardMs, true});
        return out.join(" | ");
    };
}

// The counter dialog's Extend panel: the text of a box once the loop runs.
Run counterPanel(const QString& box)
{
    return [=](const QString& command, const QString& reply, bool checksum) {
        auto f = opened("6480", 1, command, reply, checksum);
        if (!f->dlg)
            return QString();
        QString out;
        dlgtest::clickLooping(*f->dlg, dlgtest::child<QPushButton>(*f->dlg, "cmdControl"),
                              {{[&] { return f->commands().contains("#010"); },
                                [&] {
                                    out = dlgtest::textOf(*f->dlg, box);
                                    dlgtest::click(*f->dlg, "cmdextralexit");
                                }}},
                              {"cmdAILOOPstop", dlgtest::kGuardMs, true});
        return out;
    };
}

QString lamps(int mask, int count) { return dlgtest::bits(mask, count); }

void PrintTo(const Example& e, std::ostream* os)
{
    *os << e.where << ": " << e.command.toStdString() << " answered " << e.reply.toStdString();
}

const std::vector<Example>& examples()
{
    static const QString reboot = "You successfully changed the configuration settings! Please reboot the module";
    static const std::vector<Example> all = {
        // Configurations: the data-format bits, and the byte a Setting writes.
        {"alarm dialog, ReadConfiguration", "6412", 1, "$012", "!0108060C", bitsOf("6412", 1), "00001100"},
        {"alarm dialog, ReadConfiguration", "6412", 1, "$012", "!0108064A", bitsOf("6412", 1), "01001010"},
        {"relay dialog, ReadConfiguration", "6465H", 10, "$0A2", "!0A400640", bitsOf("6465H", 10), "01000000"},
        {"two-channel dialog, ReadConfiguration; Setting with Enable", "6416", 10, "$0A2", "!0A080600",
         bitsAndSetting("6416", 10, "Enable"), "00000000 %0A0A080640"},
        {"H-line dialog, ReadConfiguration; Setting with Disable", "6436H", 10, "$0A2", "!0A000640",
         bitsAndSetting("6436H", 10, "Disable"), "01000000 %0A0A000600"},
        {"H-line dialog, ReadConfiguration; Setting with Enable", "6436H", 10, "$0A2", "!0A000640",
         bitsAndSetting("6436H", 10, "Enable"), "01000000 %0A0A000640"},
        {"6436M dialog, stored configuration; unchanged Setting", "6436M", 5, "$052", "!05200600",
         bitsAndSetting("6436M", 5, ""), "00000000 %0505200600", "00000000 %0505200640"},
        {"per-channel dialog, ReadConfiguration", "6419", 10, "$0A2", "!0A0F0682",
         shown("6419", 10, {"cmbRejection", "cmbAllchformat", "cmbASCIIformat"}),
         "50Hz rejection | -270~1372℃(K type) | 2's complement"},
        {"alarm dialog, WriteConfiguration from the new address", "6412", 1, "%010A08074A", "!0A",
         [](const QString& command, const QString& reply, bool checksum) {
             auto f = opened("6412", 1, command, reply, checksum, [checksum](sim::Module& m) {
                 m.setTypeCode("08");
                 m.setDataFormat(checksum ? 0x4A : 0x0A);  // bit 6: the checksum the module runs with
                 m.setInit(true);
             });
             dlgtest::choose(*f->dlg, "cmbID", "10");
             dlgtest::choose(*f->dlg, "cmbBaudrate", "19200");
             dlgtest::choose(*f->dlg, "cmbChecksum", "Enable");
             f->setting();
             const shapeflow::Seen s = f->seen();
             return s.boxes.join(" ; ") + " | " + s.row.mid(0, 6).join(",");
         },
         reboot + " | Note! | information | 10[A],6412,ASCII,19200,Enable,n,8,1"},
        {"basic settings dialog, WriteConfiguration", "6050", 1, "%01010D0600", "!01", basicSetting(),
         "~01OABC %01010D0600 | You successfully changed the configuration settings! | Note! | information | "
         "1[1],ABC,ASCII,9600,Disable,n,8,1,",
         // The checksum choice "Enable" sets bit 6 of the byte read.
         "~01OABC %01010D0640 | You successfully changed the configuration settings! | Note! | information | "
         "1[1],ABC,ASCII,9600,Enable,n,8,1,"},
        // Protocol: the last character.
        {"6424HM dialog, ReadProtocol", "6424HM", 1, "$01P", "!011", shown("6424HM", 1, {"cmbProtocol"}), "Modbus"},
        {"6424HM dialog, ReadProtocol", "6424HM", 1, "$01P", "!010", shown("6424HM", 1, {"cmbProtocol"}), "ASCII"},
        // The watchdog question at the Extend panel's opening.
        {"eight-channel dialog, ReadModuleStatus", "6450H", 10, "~0A0", "!0A04",
         extendRaises("6450H", 10, "cmdDILOOPstop", "$0A6"), "msgForm"},
        {"eight-channel dialog, ReadModuleStatus", "6450H", 10, "~0A0", "!0A00",
         extendRaises("6450H", 10, "cmdDILOOPstop", "$0A6"), ""},
        {"excitation dialog, ReadModuleStatus", "6416P", 1, "~010", "!0104", excitationRaises(),
         "msgForm"},
        {"excitation dialog, ReadModuleStatus", "6416P", 1, "~010", "!010C", excitationRaises(),
         ""},
        // The digital state and the stored values.
        {"DI logic dialog (6455), ReadDigitalIo", "6455", 1, "$016", "!12A5",
         digitalLamps<zr::ZR645155setup, sim::DigitalLogicModule>("6455", 1, 8, 8),
         lamps(0xA5, 8) + ":" + lamps(0x12, 8)},
        {"DI logic dialog (6451), ReadDigitalIo", "6451", 1, "$016", "!8001",
         digitalLamps<zr::ZR645155setup, sim::DigitalLogicModule>("6451", 1, 16, 0), lamps(0x8001, 16) + ":"},
        {"DI logic dialog, power-on value page", "6455", 10, "~0A4P", "!0A03",
         digitalLamps<zr::ZR645155setup, sim::DigitalLogicModule>("6455", 10, 8, 8, 1), lamps(0x03, 8)},
        {"eight-channel dialog, power-on value page", "6450H", 1, "~014P", "!01A5",
         digitalLamps<zr::ZR6450Hsetup, sim::Digital8Module>("6450H", 1, 8, 8, 1), lamps(0xA5, 8)},
        {"relay dialog, power-on value page", "6465H", 1, "~014P", "!011F",
         digitalLamps<zr::ZR6465Hsetup, sim::RelayModule>("6465H", 1, 5, 5, 1), lamps(0x1F, 5)},
        {"excitation dialog, ReadPowerOnSafeDo", "6416P", 1, "~014", "!010300",
         excitationPanel({}, {"imgDO1", "imgDO2"}), "on,on,off,off | off,off,off,off"},
        // Alarm limits, counter values.
        {"excitation dialog, ReadHighAlarm", "6416P", 1, "@01RH", "!01-00.500",
         excitationPanel({"cmbHigh", "txtHighAlarm", "txtHighBuffer"}), "- | 00.500 | 00.500"},
        {"counter dialog, ReadMaxCount", "6480", 1, "$0130", "!01000000FF", counterPanel("txtMaxCount0"), "255"},
        {"counter dialog, ReadMaxCount", "6480", 1, "$0130", ">0000000A", counterPanel("txtMaxCount0"), "10"},
    };
    return all;
}

class ExampleReplies : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleReplies, GivesWhatItsDialogIsToShow)
{
    const Example& e = GetParam();
    for (const bool checksum : shapeflow::kChecksums) {
        SCOPED_TRACE(shapeflow::checksumName(checksum));
        EXPECT_EQ(e.run(e.command, e.reply, checksum),
                  checksum && !e.outcomeWithChecksum.isEmpty() ? e.outcomeWithChecksum : e.outcome);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ExampleReplies, ::testing::ValuesIn(examples()));

}  // namespace
