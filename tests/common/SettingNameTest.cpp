// The name in the Setting of every module dialog: the module's reply to the
// name never stops the Setting (a refused name is noted after the success),
// and an empty name goes out as it is and clears the row's name.
#include "ModuleDialogBench.h"

namespace {

using mdtest::frames;

const QString kSuccess = "You successfully changed the configuration settings!";
const QString kNameNote = "The module did not accept the new name.";
const QString kInit = "Sorry! To change the baudrate & data format, You should be INIT to GND first!  ";

// The module answers "?01" to the first command it gets from now on (the
// name), and everything else as usual.
void refuseFirstReply(sim::Module& m)
{
    auto refused = std::make_shared<bool>(false);
    m.setGarbleWith([refused](const QByteArray& reply) {
        if (*refused)
            return reply;
        *refused = true;
        return QByteArray("?01\r");
    });
}

struct DialogCase {
    const char* model;
    QStringList sent;  // after the activation, without the name's frame
};

// One module of each design's Setting, kept at address 1 and 9600 baud.
const DialogCase kDialogs[] = {
    {"6050", {"%0101000600"}},
    {"6441", {"$01P0", "%0101400600"}},
    {"6451", {"$01P0", "%0101400600", "$01RS"}},
    {"6450H", {"~01T20", "~01I", "$01P0", "%0101400600", "$01RS"}},
    {"6417M", {"~01T20", "~01I", "$01P0", "%0101080600", "~01RB"}},
    {"6415", {"$01P0", "%0101000600"}},
    {"6415H", {"~01M0", "~01T20", "~01I", "$01P0", "%0101000600", "~01RB"}},
    {"6417H", {"~01M0", "~01T20", "~01I", "$01P0", "%0101080600", "~01RB"}},
    {"6424", {"$01P0", "%0101300600"}},
    {"6424H", {"~01T20", "~01I", "$01P0", "%0101300600", "$01RS"}},
};

struct Variant {
    QString name;
    bool refused;  // the module refuses the name
};

// The Setting of every design with the name of `v`.
void checkEveryDesign(const Variant& v)
{
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.model);
        mdtest::Bench b;
        auto d = b.open(c.model);
        ASSERT_TRUE(d);
        if (v.refused)
            refuseFirstReply(*b.module);
        dlgtest::setText(*d, "txtname(0)", v.name);
        dlgtest::click(*d, "cmdset");
        EXPECT_EQ(b.sim.port().transcript(), frames(QStringList{"~01O" + v.name} + c.sent));
        // The configuration was written and acknowledged: success, then the
        // note when the name was not acknowledged.
        const QStringList texts = v.refused ? QStringList{kSuccess, kNameNote} : QStringList{kSuccess};
        EXPECT_EQ(b.boxes.texts(), texts);
        if (v.refused) {
            EXPECT_EQ(b.boxes.boxes[1].title, "Note!");
            EXPECT_EQ(b.boxes.boxes[1].icon, zr::Icon::Warning);
        } else {
            EXPECT_EQ(b.module->name(), v.name);
        }
        EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Address), "1[1]");
        EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Name), v.name);
        if (v.name.isEmpty()) {
            EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Description), "");
        }
    }
}

TEST(SettingName, AcknowledgedNameGivesNoNote) { checkEveryDesign({"oven", false}); }

TEST(SettingName, RefusedNameDoesNotStopTheSetting) { checkEveryDesign({"oven", true}); }

TEST(SettingName, EmptyNameIsSentAndClearsTheName) { checkEveryDesign({"", false}); }

TEST(SettingName, FailedSettingShowsOnlyItsOwnMessage)
{
    // Name refused, configuration refused (no INIT): one message.
    mdtest::Bench b;
    auto d = b.open("6050");
    ASSERT_TRUE(d);
    refuseFirstReply(*b.module);
    dlgtest::choose(*d, "cmbBaudrate", "19200");
    dlgtest::click(*d, "cmdset");
    EXPECT_EQ(b.sim.port().transcript(), frames({"~01O6050", "%0101000700"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kInit});
}

TEST(SettingName, NonPrintableNameIsRefusedBeforeSending)
{
    mdtest::Bench b;
    auto d = b.open("6050");
    ASSERT_TRUE(d);
    dlgtest::setText(*d, "txtname(0)", "ov\ren");
    dlgtest::click(*d, "cmdset");
    EXPECT_TRUE(b.sim.port().transcript().isEmpty());
    ASSERT_EQ(b.boxes.boxes.size(), 1u);
    EXPECT_EQ(b.boxes.boxes[0].icon, zr::Icon::Error);
}

}  // namespace
