// Activation of the H-line RTD dialogs: what each reads, at which line
// settings, and what the configuration panel then shows.
#include "RtdHBench.h"

#include "link/Link.h"
#include "platform/Twips.h"

#include <utility>
#include <vector>

using namespace rtdhtest;

namespace {

// The parity letter is used twice: the module is put on the bus with it, and the frames in sent
// carry the same line settings ("9600,e,8,1" for 'e'). sent is the complete traffic of the
// opening, in order, while shown names just the controls a case cares about.
struct ActivationCase {
    const char* what;
    QString model;
    int address;
    bool checksum;
    char parity;
    std::function<void(sim::RtdHModule&)> setup;
    QStringList sent;
    std::vector<std::pair<QString, QString>> shown;  // control, text
};

TEST(RtdHActivation, ReadsTheModuleIntoThePanel)
{
    const ActivationCase cases[] = {
        {"6415HM: protocol, Modbus format, 50 Hz and Ohms", "6415HM", 1, false, 'e',
         [](sim::RtdHModule& m) {
             m.setProtocol(1);
             m.setModbusFormat(1);
             m.setDataFormat(0x83);
         },
         frames({"$012", "$01P", "~01M"}, "9600,e,8,1"),
         {{"cmbProtocol", "Modbus"}, {"cmbModbusformat", "2's complement"}, {"cmbDATAFORMAT", "Ohms"},
          {"lblType", kOhm}, {"cmbRejection", "50Hz"}, {"cmbParity", "Even"}, {"lblParity", "10"},
          {"cmbID", "1"}}},
        {"6436M with checksum: the range from TT", "6436M", 10, true, 'n',
         [](sim::RtdHModule& m) {
             // The code "83" has to come back as the Ni100 -60~180 entry of cmbRANGE.
             m.setTypeCode("83");
             // The top bit chooses the rejection and the low two bits the unit. 0x41 has the top
             // bit clear and 1 below, shown as 60Hz and Percent(%); the first case's 0x83 has it
             // set and 3 below, shown as 50Hz and Ohms.
             m.setDataFormat(0x41);
         },
         frames({zr::AddChecksum("$0A2"), zr::AddChecksum("$0AP"), zr::AddChecksum("~0AM")}),
         {{"cmbRANGE", "Ni100 -60~180" + kDegC}, {"cmbProtocol", "ASCII"}, {"cmbModbusformat", "Engineer unit"},
          {"cmbDATAFORMAT", "Percent(%)"}, {"lblType", "%"}, {"cmbRejection", "60Hz"}, {"cmbID", "10"},
          {"cmbChecksum", "Enable"}}},
        {"6436H reads the configuration only", "6436H", 10, false, 'o', [](sim::RtdHModule&) {},
         frames({"$0A2"}, "9600,o,8,1"),
         {{"lblstatus(4)", "Odd"}, {"cmbParity", "Odd"}, {"lblParity", "11"}, {"cmbID", "10"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addH(b, c.model, c.address, c.checksum, c.parity);
        // This must come before openFor, because the dialog reads the module while it opens and
        // the panel is not read again before the checks.
        c.setup(m);
        auto d = openFor(b);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->objectName(), zr::dispatchFor(c.model).kind == zr::DialogKind::ZR6436Hsetup ? "ZR6436Hsetup"
                                   : c.model == "6436M"                                          ? "ZR6436Msetup"
                                                                                                 : "ZR6415Hsetup");
        EXPECT_EQ(d->windowTitle(), c.model + "  configuration");
        // The whole transcript is compared, so a read too many, a changed order, other line
        // settings or a write during activation fails here.
        EXPECT_EQ(b.sim.port().transcript(), c.sent);
        for (const auto& [name, text] : c.shown)
            EXPECT_EQ(dlgtest::textOf(*d, name), text) << name.toStdString();
        EXPECT_TRUE(b.boxes.texts().isEmpty());
        EXPECT_TRUE(dlgtest::isEnabled(*d, "cmdControl"));
    }
}

TEST(RtdHActivation, ListsHoldTheirEntriesOnce)
{
    Bench b;
    addH(b, "6415H");
    auto d = openFor(b);
    // A list filled twice would show double its count, 512 for cmbID. cmbRANGE(0) and cmbRANGE(5)
    // stand for the first and the last channel.
    const std::pair<const char*, int> counts[] = {{"cmbID", 256},        {"cmbBaudrate", 8},     {"cmbChecksum", 2},
                                                  {"cmbParity", 3},      {"cmbProtocol", 2},     {"cmbModbusformat", 2},
                                                  {"cmbRANGE(0)", 20},   {"cmbRANGE(5)", 20},    {"cmbRejection", 2},
                                                  {"cmbDATAFORMAT", 4}};
    for (const auto& [name, count] : counts)
        EXPECT_EQ(child<QComboBox>(*d, name)->count(), count) << name;
    EXPECT_EQ(d->width(), zr::twips(4170) - 3);
}

TEST(RtdHActivation, SilentModuleClosesTheDialog)
{
    Bench b;
    auto& m = addH(b, "6415H");
    m.setNoReply(true);
    auto d = openFor(b);
    // The first unanswered read does not end the activation: all three reads go out, once each,
    // and the user gets one box for the lot.
    EXPECT_EQ(b.sim.port().transcript(), frames({"$012", "$01P", "~01M"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
    EXPECT_TRUE(d->isClosing());
}

TEST(RtdHActivation, ExitOnAModbusRowSendsThePostSendPlain)
{
    for (const bool modbus : {true, false}) {
        SCOPED_TRACE(modbus);
        Bench b;
        addH(b, "6415HM", 1, true);
        // The row's protocol is compared with its case: "modbus" sends nothing at exit, and both
        // rows close the dialog.
        b.sim.host.selected.tosetupProtocol = modbus ? "Modbus" : "modbus";
        auto d = openFor(b, true);
        dlgtest::click(*d, "cmdexit");
        // The module was added with its checksum on, yet the expected frame has none appended.
        EXPECT_EQ(b.sim.port().transcript(), modbus ? frames({"~012X041"}) : QStringList{});
        EXPECT_TRUE(d->isClosing());
    }
}

}  // namespace
