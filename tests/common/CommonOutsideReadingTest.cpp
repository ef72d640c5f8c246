// The basic settings dialog, the host watchdog dialog and the converter
// dialog driven as a user drives them, with modules that refuse, stay silent
// or answer garbage: what goes on the line, what the result row shows and
// what the user is told.
#include "dialogs/common/ModuleDialog.h"
#include "tests/support/DispatchFixtures.h"
#include "dialogs/common/Watchdogform.h"
#include "dialogs/common/ZR752N.h"
#include "link/Crc16.h"
#include "link/Link.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "sim/Converter.h"
#include "sim/Watchdog.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using dlgtest::choose;
using dlgtest::click;
using dlgtest::setText;

const QString kRefused = "The module refused the setting!";

QString outsideLine(const QString& frame) { return "9600,n,8,1|" + frame + "\r"; }

QStringList rowOf(zr::Host& host, int r = 1)
{
    QStringList cells;
    for (int c = 0; c < 7; ++c)
        cells << host.rows().cell(r, c);
    return cells;
}

// ---- Basic settings of a Modbus row, through the main window's row clicks.

// A Setting that writes no protocol keeps the row's "Modbus", in the basic
// settings dialog and in the module dialogs that share its row rewrite.
TEST(OutsideBasicset, ModbusRowKeepsItsProtocolAcrossANewAddress)
{
    const QStringList dialogs = {"Basicset", "AIOsetup", "DIOsetup", "ZR6415setup", "ZR6424setup",
                                 "ZR6480setup", "ZR6416setup"};
    for (const char* model : {"6050", "6417", "6466M", "6415M", "6424M", "6480", "6416"}) [&] {
        SCOPED_TRACE(model);
        mwtest::MainWindowSim w;
        w.useSettings(20);
        sim::Module& m = w.sim.add(model, 10, 9600, true, 1);  // checksum on, Modbus
        m.setInit(true);
        w.sim.select(m, 1);
        ASSERT_EQ(w.row(1)[2], "Modbus");
        dlgtest::ModalScript modals;
        int shown = 0;
        std::function<void(zr::ModuleDialog&)> whileOpen;
        for (const QString& name : dialogs)
            modals.on(name, [&](QDialog& q) {
                auto& d = static_cast<zr::ModuleDialog&>(q);
                ++shown;
                ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
                whileOpen(d);
            });
        modals.on("msgForm", [&](QDialog& q) { click(q, "cmdNo"); });

        whileOpen = [&](zr::ModuleDialog& d) {
            choose(d, "cmbID", "20");
            click(d, "cmdset");
            if (d.isVisible())
                click(d, "cmdexit");
        };
        w.sim.port().clearTranscript();
        w.clickCell(1, 1);
        ASSERT_EQ(shown, 1) << modals.opened.join(' ').toStdString();
        const auto switchTo = [](int address) {
            QByteArray f = QByteArray::fromHex("463000");
            f.prepend(char(address));
            return sim::SimulatedPort::transcriptEntry("9600,n,8,1", zr::withCrc(f));
        };
        ASSERT_FALSE(w.transcript().isEmpty());
        EXPECT_EQ(w.transcript()[0], switchTo(10));
        const QStringList first = w.transcript();
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const QString& e) { return e.contains("|%0A14"); }))
            << first.join(' ').toStdString();
        EXPECT_EQ(w.messages.texts(), QStringList{dlgtest::kSuccess}) << first.join(' ').toStdString();
        EXPECT_EQ(w.row(1).mid(0, 6), (QStringList{"20[14]", model, "Modbus", "9600", "Enable", "n,8,1"}));
        EXPECT_EQ(m.address(), 20);

        // Powered again, the module hears ASCII only after the switch frame
        // to its new address: the next click sends it and reads the module.
        m.powerCycle();
        w.messages.clear();
        bool read = false;
        whileOpen = [&](zr::ModuleDialog& d) {
            read = d.configurationRead();
            click(d, "cmdexit");
        };
        w.sim.port().clearTranscript();
        w.clickCell(1, 1);
        ASSERT_EQ(shown, 2);
        ASSERT_FALSE(w.transcript().isEmpty());
        EXPECT_EQ(w.transcript()[0], switchTo(0x14));
        EXPECT_TRUE(read);
        EXPECT_TRUE(w.messages.boxes.empty()) << w.messages.texts().join('|').toStdString();
    }();
}

TEST(OutsideBasicset, AsciiRowStaysAscii)
{
    mwtest::MainWindowSim w;
    w.useSettings(20);
    sim::Module& m = w.sim.add("6050", 3, 9600, false, 0);
    w.sim.select(m, 1);
    dlgtest::ModalScript modals;
    modals.on("Basicset", [&](QDialog& q) {
        auto& d = static_cast<zr::ModuleDialog&>(q);
        ASSERT_TRUE(dlgtest::waitActivations(d, 1));
        setText(d, "txtname(0)", "6050");
        click(d, "cmdset");
    });
    w.clickCell(1, 1);
    EXPECT_EQ(w.messages.texts(), QStringList{dlgtest::kSuccess});
    EXPECT_EQ(w.row(1).mid(0, 6), (QStringList{"3[3]", "6050", "ASCII", "9600", "Disable", "n,8,1"}));
}

// ---- The host watchdog dialog: on, off and reset judged by their replies.

class MarkOwner : public zr::ModuleDialog {
public:
    explicit MarkOwner(zr::Host& host) : ModuleDialog(host)
    {
        setObjectName("DIOsetup");
        enableHostWatchdog("DIOsetup", GivesModelName::Yes);
    }
};

TEST(OutsideWatchdog, OnOffResetAreDoneOnlyWhenAcknowledged)
{
    struct Case {
        const char* what;
        const char* button;
        bool checksum;
        QString command;               // as the module reads it
        std::optional<QString> reply;  // nullopt: silent
        QString frame;                 // without CR
        QString box;                   // "" none; "*" some message other than success
        bool marksCleared;
        bool watchdogOn;  // afterwards (it starts on with 5 s)
        int tenths;
    };
    const Case cases[] = {
        {"on acknowledged, checksum", "cmdOn", true, "~013114", "!01", zr::AddChecksum("~013114"), "", false, true,
         0x14},
        {"on refused, checksum", "cmdOn", true, "~013114", "?01", zr::AddChecksum("~013114"), kRefused, false, true,
         0x32},
        {"off silent, checksum", "cmdOff", true, "~013014", std::nullopt, zr::AddChecksum("~013014"), dlgtest::kCantFind,
         false, true, 0x32},
        {"off garbled", "cmdOff", false, "~013014", "#&@", "~013014", "*", false, true, 0x32},
        {"off acknowledged", "cmdOff", false, "~013014", "!01", "~013014", "", false, false, 0x14},
        {"reset garbled", "cmdReset", false, "~011", "xyz", "~011", "*", false, true, 0x32},
        {"reset silent, checksum", "cmdReset", true, "~011", std::nullopt, zr::AddChecksum("~011"), dlgtest::kCantFind,
         false, true, 0x32},
        {"reset acknowledged, checksum", "cmdReset", true, "~011", "!01", zr::AddChecksum("~011"), "", true, true,
         0x32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simtest::SimHost sim;
        zr::MessageRecorder boxes;
        dlgtest::ModalScript modals;
        auto& m = sim.bus.add(std::make_unique<simtest::Scripted<sim::WatchdogModule>>(
            sim::ModuleSetup{"6450", 1, 9600, c.checksum, 0}));
        if (c.reply != std::optional<QString>("!01"))  // "!01": the module's own handling
            m.replies[c.command] = c.reply;
        m.watchdog().set(true, 0x32);
        sim::HostWatchdog::timeOut(m);
        sim.select(m);
        MarkOwner owner(sim.host);
        owner.setWdtMark("enable");
        owner.setWdtRequest("enable");
        sim.port().open();
        zr::Watchdogform wd(sim.host);
        wd.setLblID("01");
        wd.setMsgName("6450");
        bool ranHandler = false;
        modals.on("Watchdogform", [&](QDialog&) {
            ASSERT_TRUE(dlgtest::pumpUntil([&] { return wd.activated(); }));
            ranHandler = true;
            sim.port().clearTranscript();
            setText(wd, "txtTime", "2");
            click(wd, c.button);
        });
        if (QString(c.button) != "cmdReset")
            m.setStatus(m.status() & ~0x04);  // status clear: on and off are enabled
        zr::showModal(wd);
        ASSERT_TRUE(ranHandler);
        EXPECT_FALSE(wd.isVisible());
        EXPECT_EQ(sim.port().transcript(), QStringList{outsideLine(c.frame)});
        if (c.box.isEmpty())
            EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join('|').toStdString();
        else if (c.box == "*") {
            EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join('|').toStdString();
            EXPECT_FALSE(boxes.texts().contains(dlgtest::kSuccess));
        } else
            EXPECT_EQ(boxes.texts(), QStringList{c.box});
        EXPECT_EQ(owner.wdtMark(), c.marksCleared ? "disable" : "enable");
        EXPECT_EQ(owner.wdtRequest(), c.marksCleared ? "" : "enable");
        EXPECT_EQ(m.watchdog().enabled(), c.watchdogOn);
        EXPECT_EQ(m.watchdog().tenths(), c.tenths);
        if (QString(c.button) == "cmdReset") {
            EXPECT_EQ(sim::HostWatchdog::timedOut(m), !c.marksCleared);
        }
    }
}

// ---- The converter's Setting.

class OutsideConverter : public ::testing::Test {
protected:
    simtest::Scripted<sim::ConverterModule>& addConverter(int address, bool checksum)
    {
        auto& c = sim.bus.add(std::make_unique<simtest::Scripted<sim::ConverterModule>>(
            sim::ModuleSetup{"7522", address, 9600, checksum, 0}));
        sim.select(c);
        sim.host.selected.tosetupchecksum = checksum ? "Enable" : "Disable";
        sim.host.rows().setCell(1, 4, sim.host.selected.tosetupchecksum);
        sim.port().clearTranscript();
        return c;
    }

    void run(zr::ZR752N& d, const std::function<void()>& whileOpen) { dlgtest::runDialog(modals, d, whileOpen); }

    // Opens the dialog, chooses address, baud rate and checksum, and presses Setting.
    void setting(const QString& id, const QString& baud, const QString& checksum)
    {
        zr::ZR752N d(sim.host);
        run(d, [&] {
            choose(d, "cmbID", id);
            choose(d, "cmbBaudrate", baud);
            choose(d, "cmbChecksum", checksum);
            click(d, "cmdset");
        });
    }

    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;
};

// With the checksum on, the converter takes its new address and refuses the
// checksum change: it now answers at the new address with its old checksum,
// and the row must say so.
TEST_F(OutsideConverter, AddressTakenChecksumRefusedWithChecksumOn)
{
    auto& conv = addConverter(1, true);
    // This converter keeps its checksum apart: it reads and answers frames
    // with their checksum characters.
    conv.replies[zr::AddChecksum("$0AK0")] = zr::AddChecksum("?0A");
    setting("10", "4800", "Disable");
    const QStringList t = sim.port().transcript();
    ASSERT_GE(t.size(), 2);
    EXPECT_EQ(t.mid(0, 2), (QStringList{outsideLine(zr::AddChecksum("$01A0A")), outsideLine(zr::AddChecksum("$0AK0"))}));
    EXPECT_EQ(conv.address(), 10);
    EXPECT_TRUE(conv.converterChecksum());
    EXPECT_EQ(conv.baud(), 9600);
    const QStringList row = rowOf(sim.host);
    EXPECT_EQ(row.value(0), "10[A]");
    EXPECT_EQ(row.value(3), "9600");
    EXPECT_EQ(row.value(4), "Enable");
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join('|').toStdString();
    EXPECT_NE(boxes.boxes[0].text, dlgtest::kSuccess);
    EXPECT_TRUE(boxes.boxes[0].text.contains("10[A]")) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(boxes.boxes[0].title, "Error message!");
}

// Everything taken: the row follows all three, with the checksum on at the start.
TEST_F(OutsideConverter, AllTakenWithChecksumOn)
{
    auto& conv = addConverter(3, true);
    setting("200", "38400", "Disable");
    EXPECT_EQ(sim.port().transcript(), (QStringList{outsideLine(zr::AddChecksum("$03AC8")), outsideLine(zr::AddChecksum("$C8K0")),
                                                    outsideLine("$C8B038400")}));
    EXPECT_EQ(boxes.texts(), QStringList{dlgtest::kSuccess});
    EXPECT_EQ(rowOf(sim.host), (QStringList{"200[C8]", "7522", "ASCII", "38400", "Disable", "n,8,1",
                                            "Addressable RS232*2 to RS485 converter"}));
    EXPECT_EQ(conv.address(), 200);
    EXPECT_FALSE(conv.converterChecksum());
    EXPECT_EQ(conv.baud(), 38400);
}

// A garbled reply to the address write is no acknowledgement: the row keeps
// the old address and the user hears no success.
TEST_F(OutsideConverter, GarbledAddressReplyIsNoSuccess)
{
    auto& conv = addConverter(1, false);
    conv.replies["$01A0A"] = "%%1";
    const QStringList before = rowOf(sim.host);
    zr::ZR752N d(sim.host);
    run(d, [&] {
        choose(d, "cmbID", "10");
        click(d, "cmdset");
    });
    ASSERT_FALSE(sim.port().transcript().isEmpty());
    EXPECT_EQ(sim.port().transcript().first(), outsideLine("$01A0A"));
    EXPECT_EQ(rowOf(sim.host), before);
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join('|').toStdString();
    EXPECT_FALSE(boxes.texts().contains(dlgtest::kSuccess));
}

// A checksum status that frames no command (a result file can hold any
// text): nothing is sent and the user is told why, without the success text.
TEST_F(OutsideConverter, UnframeableChecksumTellsWhyNothingWasWritten)
{
    for (const QString& status : {QString(""), QString("ENABLE"), QString("Disable ")}) {
        SCOPED_TRACE(status.toStdString());
        boxes.clear();
        for (sim::Module* old : sim.bus.modules())
            sim.bus.remove(old);
        sim.host.lineRecord().forget();  // a bus of its own
        addConverter(1, false);
        sim.host.selected.tosetupchecksum = status;
        sim.host.rows().setCell(1, 4, status);
        const QStringList before = rowOf(sim.host);
        zr::ZR752N d(sim.host);
        run(d, [&] {
            choose(d, "cmbID", "10");
            click(d, "cmdset");
            if (d.isVisible())
                click(d, "cmdexit");
        });
        EXPECT_TRUE(sim.port().transcript().isEmpty()) << sim.port().transcript().join(' ').toStdString();
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join('|').toStdString();
        EXPECT_NE(boxes.boxes[0].text, dlgtest::kSuccess);
        EXPECT_TRUE(boxes.boxes[0].text.contains("checksum", Qt::CaseInsensitive)) << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(rowOf(sim.host), before);
    }
}

}  // namespace
