// Opening the RTD dialogs: the port at the module's parity, the module read,
// the configuration panel filled.
#include "RtdBench.h"

#include "link/Link.h"
#include "platform/Twips.h"
#include "tests/support/MainWindowFixtures.h"

using namespace rtdtest;

namespace {

// One row of the opening test. The model, checksum, parity and protocol set up the simulated
// module; the remaining fields are what the opened dialog must show. Empty parity texts mark the
// single-range dialog, whose labels stay blank.
struct OpenCase {
    QString model;
    bool checksum;
    char parity;
    int protocol;
    QString dialog;
    QString parityText;   // lblstatus(4) and the parity list
    QString parityCode;   // lblParity
    bool parityShown;
    // In twips; the test converts it and takes off 3 before comparing with the widget's width.
    int narrowWidth;
};

TEST(RtdActivation, EachDialogReadsAtTheModulesParity)
{
    const OpenCase cases[] = {
        {"6415", false, 'e', 0, "ZR6415setup", "Even", "10", true, 4065},
        {"6415M", true, 'o', 1, "ZR6415setup", "Odd", "11", true, 4065},
        // The parity row is not on this window, yet the parity is in use.
        {"6433PM", false, 'e', 0, "ZR643336Psetup", "Even", "10", false, 4020},
        {"6436P", true, 'n', 0, "ZR643336Psetup", "None", "00", false, 4020},
        // The single-range dialog talks at no parity.
        {"6433M", false, 'n', 1, "ZR643336setup", "", "", false, 4065},
        {"6436", true, 'n', 0, "ZR643336setup", "", "", false, 4065},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addRtd(b, c.model, 10, c.checksum, c.parity);
        m.setProtocol(c.protocol);
        auto d = openFor(b);
        ASSERT_NE(d, nullptr);
        // Each transcript entry carries the port settings in force when it was sent, so a frame
        // sent at the wrong parity fails the comparison even if its text is right.
        const QString settings = QString("9600,%1,8,1").arg(QChar(c.parity));
        const QString rd = c.checksum ? zr::AddChecksum("$0A2") : "$0A2";
        const QString rp = c.checksum ? zr::AddChecksum("$0AP") : "$0AP";
        // Address 10 travels as hex 0A. Opening must send these two reads in this order and
        // nothing else.
        EXPECT_EQ(b.sim.port().transcript(), frames({rd, rp}, settings));
        EXPECT_EQ(d->objectName(), c.dialog);
        EXPECT_EQ(d->windowTitle(), c.model + "  configuration");
        EXPECT_EQ(dlgtest::textOf(*d, "lblstatus(4)"), c.parityText);
        EXPECT_EQ(dlgtest::textOf(*d, "lblParity"), c.parityCode);
        // With an empty expected text only the two labels are compared; what the list shows is
        // left open.
        if (!c.parityText.isEmpty()) {
            EXPECT_EQ(dlgtest::textOf(*d, "cmbParity"), c.parityText);
        }
        // Visibility is separate from content: the 6433PM row expects the text Even in a list and
        // a label that are both hidden.
        EXPECT_EQ(child<QComboBox>(*d, "cmbParity")->isVisible(), c.parityShown);
        EXPECT_EQ(child<QLabel>(*d, "lblstatus(4)")->isVisible(), c.parityShown);
        EXPECT_EQ(dlgtest::textOf(*d, "cmbID"), "10");
        EXPECT_EQ(dlgtest::textOf(*d, "cmbChecksum"), c.checksum ? "Enable" : "Disable");
        EXPECT_EQ(dlgtest::textOf(*d, "cmbProtocol"), c.protocol == 1 ? "Modbus" : "ASCII");
        EXPECT_TRUE(child<QComboBox>(*d, "cmbProtocol")->isVisible());
        EXPECT_EQ(d->width(), zr::twips(c.narrowWidth) - 3);
        // Characters 3 and 4 of the model: 6433PM gives 33, 6415 gives 15.
        EXPECT_EQ(dlgtest::textOf(*d, "fixID"), c.model.mid(2, 2));
        EXPECT_TRUE(dlgtest::isEnabled(*d, "cmdControl"));
        EXPECT_TRUE(dlgtest::isEnabled(*d, "cmdset"));
        EXPECT_FALSE(child<QWidget>(*d, "extendPanel")->isVisible());
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

TEST(RtdActivation, UnknownParityLetterLeavesThePortAsItIs)
{
    // A row read from a file may hold any data format: the port keeps what
    // the row click set, and the parity stays unknown.
    Bench b;
    addRtd(b, "6415", 1, false, 'n', 19200);
    // Replaces the format that addRtd's selection put in the row. The capital N is what makes the
    // parity letter unknown here.
    b.sim.host.selected.tosetupdataformat = "N,8,1";
    b.sim.port().setSettings("19200,n,8,1");
    auto d = openFor(b);
    EXPECT_EQ(b.sim.port().transcript(), frames({"$012", "$01P"}, "19200,n,8,1"));
    EXPECT_EQ(dlgtest::textOf(*d, "lblstatus(4)"), "");
    EXPECT_EQ(dlgtest::textOf(*d, "lblParity"), "");
    // The list still shows None while both labels are blank, so the list's text alone does not
    // tell that the parity is known.
    EXPECT_EQ(dlgtest::textOf(*d, "cmbParity"), "None");
    EXPECT_EQ(dlgtest::textOf(*d, "cmbBaudrate"), "19200");
}

TEST(RtdActivation, SilentModuleClosesTheDialog)
{
    Bench b;
    addRtd(b, "6433P", 1, false, 'e').setNoReply(true);
    auto d = openFor(b);
    // The protocol read must not follow: an unanswered configuration read ends the activation at
    // its first frame.
    EXPECT_EQ(b.sim.port().transcript(), frames({"$012"}, "9600,e,8,1"));
    EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
    EXPECT_TRUE(d->isClosing());
}

TEST(RtdActivation, NoProtocolReplyDisablesTheProtocolList)
{
    Bench b;
    // The filter below goes by length alone: a reply of exactly five bytes is dropped, such as
    // !010 with its carriage return, and every other length passes unchanged.
    auto& m = addRtd(b, "6415M");
    // The configuration reply comes through; the protocol reply never does.
    m.setGarbleWith([](const QByteArray& reply) { return reply.size() == 5 ? QByteArray() : reply; });
    auto d = openFor(b);
    EXPECT_FALSE(child<QComboBox>(*d, "cmbProtocol")->isEnabled());
    EXPECT_EQ(dlgtest::textOf(*d, "lblProtocol"), "");
    // Unlike a silent configuration read, a missing protocol reply gives no message and leaves the
    // dialog open.
    EXPECT_TRUE(b.boxes.boxes.empty());
    EXPECT_TRUE(d->isVisible());
}

// From the main window's row click: the row's data format gives the parity.
TEST(RtdActivation, RowClickOpensTheDialogAtTheRowsParity)
{
    mwtest::MainWindowSim w;
    w.useSettings(20);
    auto module = std::make_unique<sim::RtdModule>(sim::ModuleSetup{"6415", 3, 9600, false, 0});
    module->setParity('e');
    w.sim.select(w.sim.bus.add(std::move(module)));
    dlgtest::ModalScript modals;
    QString parity;
    // Registered before the click because the dialog is modal: the script has to act on it while
    // clickCell is still running.
    modals.on("ZR6415setup", [&](QDialog& d) {
        // The label is filled by the activation, so it is read only after the first one has
        // finished. A failed ASSERT leaves just this lambda, not the test.
        ASSERT_TRUE(dlgtest::waitActivations(static_cast<zr::ModuleDialog&>(d), 1));
        parity = dlgtest::textOf(d, "lblstatus(4)");
        dlgtest::click(d, "cmdexit");
    });
    w.sim.port().clearTranscript();
    w.clickCell(1, 0);
    EXPECT_EQ(modals.opened, QStringList{"ZR6415setup"});
    EXPECT_EQ(parity, "Even");
    // Exit adds no frame for this ASCII module; the two activation reads are all the traffic.
    EXPECT_EQ(w.transcript(), frames({"$032", "$03P"}, "9600,e,8,1"));
    EXPECT_TRUE(w.messages.boxes.empty());
}

}  // namespace
