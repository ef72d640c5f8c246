// The relay dialog's frame: activation (configuration and protocol, no
// company code), the Setting with its soft INIT, Exit, and the row click that
// opens the dialog.
#include "RelayBench.h"

#include "catalogue/Catalogue.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/MainWindowFixtures.h"

using namespace relaytest;

namespace {

using dlgtest::kCantFind;
using dlgtest::kConfigInit;
using dlgtest::kProtocolInit;
using dlgtest::kSuccess;
using dlgtest::kSuccessReboot;
using dlgtest::rowCells;


QString dataFormatBits(QWidget& d)
{
    QString s;
    for (int i = 7; i >= 0; --i)
        s += dlgtest::textOf(d, QString("lblDataformat(%1)").arg(i));
    return s;
}

TEST(ZR6465Hsetup, ActivationReadsConfigurationAndProtocolOnly)
{
    struct Case {
        QString model;
        int address;
        bool checksum;
        int protocol;
        int dataFormat;
        std::optional<QString> protocolReply;  // scripted; nullopt: the module's own
        QString id, protocolShown, bits;
        bool protocolEnabled;
    };
    const Case cases[] = {
        {"6465H", 10, false, 0, 0x40, {}, "10[A]", "ASCII", "01000000", true},
        {"6465HM", 255, true, 1, 0xC1, {}, "255[FF]", "Modbus", "11000001", true},
        // No protocol digit: the list is disabled and shows its design text.
        {"6465HM", 1, false, 0, 0x00, QString("!01"), "1[1]", "ASCII", "00000000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        Bench b;
        auto& m = b.add(c.model, c.address, c.checksum);
        m.setProtocol(c.protocol);
        const QString aa = sim::hex2(c.address);
        if (c.protocolReply)
            m.replies["$" + aa + "P"] = *c.protocolReply;
        b.sim.select(m);
        m.setDataFormat(c.dataFormat);  // stored only: the row keeps the checksum in force
        auto& d = b.open(true);

        EXPECT_EQ(b.transcript(), lines({"$" + aa + "2", "$" + aa + "P"}, c.checksum));
        EXPECT_EQ(d.windowTitle(), c.model + "  configuration");
        EXPECT_EQ(dlgtest::textOf(d, "lblstatus(1)"), c.id);
        EXPECT_EQ(dlgtest::textOf(d, "cmbID"), QString::number(c.address));
        EXPECT_EQ(dlgtest::textOf(d, "cmbChecksum"), c.checksum ? "Enable" : "Disable");
        EXPECT_EQ(dlgtest::textOf(d, "fixID"), "65");
        EXPECT_EQ(dataFormatBits(d), c.bits);
        auto* protocol = child<QComboBox>(d, "cmbProtocol");
        EXPECT_EQ(protocol->currentIndex() < 0 ? protocol->placeholderText() : protocol->currentText(),
                  c.protocolShown);
        EXPECT_EQ(protocol->isEnabled(), c.protocolEnabled);
        EXPECT_TRUE(b.hasWidth(4035));
        for (const char* button : {"cmdexit", "cmdControl", "Command1", "cmdset"})
            EXPECT_TRUE(dlgtest::isEnabled(d, button)) << button;
        EXPECT_TRUE(b.boxes.boxes.empty());
        EXPECT_FALSE(d.isClosing());
    }
}

TEST(ZR6465Hsetup, ActivationThatCannotReadTheModuleCloses)
{
    struct Case {
        const char* what;
        std::optional<QString> configReply;
    };
    const Case cases[] = {{"silent module", std::nullopt}, {"refused read", QString("?0A")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        b.add("6465H", 10).replies["$0A2"] = c.configReply;
        auto& d = b.open(true);
        EXPECT_EQ(b.transcript(), lines({"$0A2"}));
        EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
        EXPECT_TRUE(d.isClosing());
        EXPECT_FALSE(dlgtest::isEnabled(d, "cmdControl"));
    }
}

TEST(ZR6465Hsetup, SettingWrapsTheWritesInTheSoftInit)
{
    struct Case {
        const char* what;
        QString model;
        bool checksum;
        int dataFormat;
        QString company;                     // "8000" takes the soft INIT
        std::function<void(Bench&)> choose;  // the user's choices
        QStringList frames;
        QStringList texts;
        QStringList row;                     // cells 0..5 afterwards; empty: unchanged
    };
    const Case cases[] = {
        // The checksum choice goes into FF bit 6 only; the framing stays plain.
        {"checksum switched on", "6465H", false, 0x00, "8000",
         [](Bench& b) { dlgtest::choose(*b.dlg, "cmbChecksum", "Enable"); },
         {"~01O6465H", "~01T20", "~01I", "$01P0", "%0101400640", "$01RS"}, {kSuccessReboot},
         {"1[1]", "6465H", "ASCII", "9600", "Enable", "n,8,1"}},
        {"name only, checksum on", "6465HM", true, 0x40, "8000",
         [](Bench& b) { dlgtest::setText(*b.dlg, "txtname(0)", "PUMPS"); },
         {"~01OPUMPS", "~01T20", "~01I", "$01P0", "%0101400640", "$01RS"}, {kSuccess},
         {"1[1]", "PUMPS", "ASCII", "9600", "Enable", "n,8,1"}},
        // The reset goes where the module now is: its new address.
        {"address 255", "6465H", false, 0x00, "8000",
         [](Bench& b) { dlgtest::choose(*b.dlg, "cmbID", "255"); },
         {"~01O6465H", "~01T20", "~01I", "$01P0", "%01FF400600", "$FFRS"}, {kSuccess},
         {"255[FF]", "6465H", "ASCII", "9600", "Disable", "n,8,1"}},
        // The 6465H has no Modbus: the refusal is reported, the rest goes on
        // and the row keeps the protocol the module still has.
        {"protocol refused", "6465H", false, 0x00, "8000",
         [](Bench& b) { dlgtest::choose(*b.dlg, "cmbProtocol", "Modbus"); },
         {"~01O6465H", "~01T20", "~01I", "$01P1", "%0101400600", "$01RS"}, {kProtocolInit, kSuccess},
         {"1[1]", "6465H", "ASCII", "9600", "Disable", "n,8,1"}},
        // A module that does not take the soft INIT refuses the new rate.
        {"configuration refused", "6465H", false, 0x00, "0000",
         [](Bench& b) { dlgtest::choose(*b.dlg, "cmbBaudrate", "38400"); },
         {"~01O6465H", "~01T20", "~01I", "$01P0", "%0101400800", "$01RS"}, {kConfigInit}, {}},
        {"module gone", "6465H", false, 0x00, "8000",
         [](Bench& b) { b.sim.bus.module(1)->setNoReply(true); },
         {"~01O6465H", "~01T20", "~01I", "$01P0", "%0101400600", "$012", "$01RS"}, {kCantFind}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = b.add(c.model, 1, c.checksum);
        m.setDataFormat(c.dataFormat);
        m.setCompanyCode(c.company);
        const QStringList before = rowCells(b.sim.host);
        auto& d = b.open();
        c.choose(b);
        dlgtest::click(d, "cmdset");
        EXPECT_EQ(b.transcript(), lines(c.frames, c.checksum));
        EXPECT_EQ(b.boxes.texts(), c.texts);
        if (c.row.isEmpty()) {
            EXPECT_EQ(rowCells(b.sim.host), before);
        } else {
            EXPECT_EQ(rowCells(b.sim.host).mid(0, 6), c.row);
            EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Description),
                      zr::ModelDescription("!01" + c.row[1]));
        }
        EXPECT_TRUE(d.isClosing());
    }
}

// The soft INIT lets the module take what needs INIT otherwise; Enter in the
// name box is the Setting.
TEST(ZR6465Hsetup, SoftInitSettingChangesTheModule)
{
    Bench b;
    auto& m = b.add("6465HM", 1);
    auto& d = b.open();
    dlgtest::setText(d, "txtname(0)", "RELAYS");
    dlgtest::choose(d, "cmbProtocol", "Modbus");
    dlgtest::choose(d, "cmbBaudrate", "19200");
    dlgtest::choose(d, "cmbChecksum", "Enable");
    dlgtest::choose(d, "cmbID", "7");
    dlgtest::pressEnter(d, "txtname(0)");
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccessReboot});
    EXPECT_EQ(m.name(), "RELAYS");
    EXPECT_EQ(m.address(), 7);
    EXPECT_EQ(m.protocol(), 1);
    EXPECT_EQ(m.baud(), 19200);
    EXPECT_TRUE(m.checksum());
    EXPECT_EQ(rowCells(b.sim.host).mid(0, 5), (QStringList{"7[7]", "RELAYS", "Modbus", "19200", "Enable"}));
    EXPECT_TRUE(d.isClosing());
}

// SendRS follows the configuration's 500 ms wait at once.
TEST(ZR6465Hsetup, SendRsFollowsTheConfigurationsWait)
{
    dlgtest::checkSendRsFollowsTheConfigurationsWait<Bench>("6465H");
}

TEST(ZR6465Hsetup, ExitSendsTheModbusPostSendOnlyForModbusRows)
{
    struct Case {
        QString rowProtocol;
        bool checksum;
        QStringList frames;
    };
    const Case cases[] = {
        {"Modbus", true, {"9600,n,8,1|~0A2X041\r"}},  // never with a checksum
        {"ASCII", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowProtocol.toStdString());
        Bench b;
        b.add("6465HM", 10, c.checksum);
        b.sim.host.selected.tosetupProtocol = c.rowProtocol;
        auto& d = b.open();
        dlgtest::click(d, "cmdexit");
        EXPECT_EQ(b.transcript(), c.frames);
        EXPECT_TRUE(d.isClosing());
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// Both models open this dialog; a Modbus module answers ASCII after the row
// click's pre-send and is switched back by Exit's post-send.
TEST(ZR6465Hsetup, RowClickOpensTheDialog)
{
    for (const QString model : {"6465H", "6465HM"}) {
        SCOPED_TRACE(model.toStdString());
        EXPECT_EQ(zr::dispatchFor(model).kind, zr::DialogKind::ZR6465Hsetup);
        simtest::SimHost s;
        EXPECT_NE(dynamic_cast<zr::ZR6465Hsetup*>(zr::makeDialog(zr::DialogKind::ZR6465Hsetup, s.host, nullptr).get()),
                  nullptr);
    }

    mwtest::MainWindowSim w;
    w.useSettings(20);
    auto& m = w.sim.add("6465HM", 10, 9600, false, 1);
    w.sim.select(m);
    dlgtest::ModalScript modals;
    QString protocol;
    modals.on("ZR6465Hsetup", [&](QDialog& d) {
        ASSERT_TRUE(dlgtest::waitActivations(static_cast<zr::ModuleDialog&>(d), 1));
        protocol = dlgtest::textOf(d, "cmbProtocol");
        w.sim.port().clearTranscript();
        dlgtest::click(d, "cmdexit");
    });
    w.clickCell(1, 0);
    EXPECT_EQ(modals.opened, QStringList{"ZR6465Hsetup"});
    EXPECT_EQ(protocol, "Modbus");
    EXPECT_EQ(w.transcript(), QStringList{"9600,n,8,1|~0A2X041\r"});
    EXPECT_FALSE(m.asciiOpen());
    EXPECT_TRUE(w.messages.boxes.empty());
}

}  // namespace
