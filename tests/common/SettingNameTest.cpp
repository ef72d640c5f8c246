// The name in the Setting of every module dialog: the module's reply to the
// name never stops the Setting (a name it did not take is noted after the
// success, and the result row keeps the Name and Description it had), and an
// empty name goes out as it is and clears the row's name.  A name whose
// acknowledgement went missing is read back: as written, it is taken.
#include "ModuleDialogBench.h"
#include "tests/support/DispatchFixtures.h"

#include "catalogue/Catalogue.h"

#include <algorithm>
#include <optional>

namespace {

using mdtest::frames;

const QString kNameRefused = "The module did not accept the new name.";
const QString kNameUnacknowledged = "The module did not acknowledge the new name.";
const QString kNameInit = "Sorry! To change the baudrate & data format, You should be INIT to GND first!  ";

// The module answers the first command it gets from now on (the name) with
// `reply` ("" for none), and everything else as usual.
void answerFirstWith(sim::Module& m, const QByteArray& reply)
{
    auto answered = std::make_shared<bool>(false);
    m.setGarbleWith([answered, reply](const QByteArray& own) {
        if (*answered)
            return own;
        *answered = true;
        return reply;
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
    {"6455", {"$01P0", "%0101400600", "$01RS"}},
    {"6450H", {"~01T20", "~01I", "$01P0", "%0101400600", "$01RS"}},
    {"6465H", {"~01T20", "~01I", "$01P0", "%0101400600", "$01RS"}},
    {"6417", {"%0101080600"}},
    {"6417M", {"~01T20", "~01I", "$01P0", "%0101080600", "~01RB"}},
    {"6415", {"$01P0", "%0101000600"}},
    {"6415H", {"~01M0", "~01T20", "~01I", "$01P0", "%0101000600", "~01RB"}},
    {"6417H", {"~01M0", "~01T20", "~01I", "$01P0", "%0101080600", "~01RB"}},
    {"6416", {"%0101000600"}},
    {"6424", {"$01P0", "%0101300600"}},
    {"6424H", {"~01T20", "~01I", "$01P0", "%0101300600", "$01RS"}},
};

// The module's answer to the name: acknowledged, refused, or none, the name
// taken or not.
enum class NameReply { Acknowledged, Refused, Silent, SilentNotTaken };

struct Variant {
    QString name;
    NameReply reply;
};

// The Setting of every design with the name of `v`.
void checkEveryDesign(const Variant& v)
{
    const bool taken = v.reply == NameReply::Acknowledged || v.reply == NameReply::Silent;
    const bool silent = v.reply == NameReply::Silent || v.reply == NameReply::SilentNotTaken;
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.model);
        mdtest::Bench b;
        auto d = b.open(c.model);
        ASSERT_TRUE(d);
        if (v.reply == NameReply::Refused) {
            answerFirstWith(*b.module, "?01\r");
        } else if (silent) {
            answerFirstWith(*b.module, {});
            if (v.reply == NameReply::SilentNotTaken) {
                sim::Module& m = *b.module;
                const QString before = m.name();
                m.setReplyRewrite([&m, before](const QString& command, const QString&) -> std::optional<QString> {
                    if (command.startsWith("~01O"))
                        m.setName(before);
                    return std::nullopt;
                });
            }
        }
        // The row as the search wrote it, with cells the rewrite replaces.
        zr::ResultRows& rows = b.sim.host.rows();
        rows.setCell(1, zr::ResultRows::Address, "x");
        rows.setCell(1, zr::ResultRows::Checksum, "x");
        rows.setCell(1, zr::ResultRows::Description, "found by the search");
        dlgtest::setText(*d, "txtname(0)", v.name);
        dlgtest::click(*d, "cmdset");
        // After an unanswered name, the acknowledgement of the next write
        // whose reply is examined (of the form the name's late one has too)
        // is in doubt: that write is asked once more.  The soft INIT's and
        // the Modbus format's writes are not examined and not repeated, and
        // tell nothing of whether the name's late reply came.  Once the
        // configuration was taken, the name the module holds is read, before
        // the reset.
        QStringList sent = c.sent;
        if (silent) {
            const auto examined = std::find_if(sent.begin(), sent.end(), [](const QString& f) { return !f.startsWith('~'); });
            const QString again = *examined;
            sent.insert(examined, again);
            const auto configuration =
                std::find_if(sent.rbegin(), sent.rend(), [](const QString& f) { return f.startsWith('%'); });
            sent.insert(configuration.base(), "$01M");
        }
        EXPECT_EQ(b.sim.port().transcript(), frames(QStringList{"~01O" + v.name} + sent));
        // The configuration was written and acknowledged: success, then the
        // note when the name was refused (not taken) or went unanswered (not
        // acknowledged: the module may hold it).
        const QStringList texts =
            taken ? QStringList{dlgtest::kSuccess}
                  : QStringList{dlgtest::kSuccess, v.reply == NameReply::Refused ? kNameRefused : kNameUnacknowledged};
        EXPECT_EQ(b.boxes.texts(), texts);
        if (!taken) {
            EXPECT_EQ(b.boxes.boxes[1].title, "Note!");
            EXPECT_EQ(b.boxes.boxes[1].icon, zr::Icon::Warning);
        } else {
            EXPECT_EQ(b.module->name(), v.name);
        }
        // The row is rewritten; a name the module did not take leaves the
        // row's Name and Description as they were.
        EXPECT_EQ(rows.cell(1, zr::ResultRows::Address), "1[1]");
        EXPECT_EQ(rows.cell(1, zr::ResultRows::Checksum), "Disable");
        EXPECT_EQ(rows.cell(1, zr::ResultRows::Name), taken ? v.name : QString(c.model));
        EXPECT_EQ(rows.cell(1, zr::ResultRows::Description),
                  taken ? zr::ModelDescription("!01" + v.name) : QString("found by the search"));
    }
}

TEST(SettingName, AcknowledgedNameGivesNoNote) { checkEveryDesign({"oven", NameReply::Acknowledged}); }

TEST(SettingName, RefusedNameDoesNotStopTheSetting) { checkEveryDesign({"oven", NameReply::Refused}); }

TEST(SettingName, UnansweredNameReadBackAsWrittenIsTaken) { checkEveryDesign({"oven", NameReply::Silent}); }

TEST(SettingName, UnansweredNameNotTakenDoesNotStopTheSetting)
{
    checkEveryDesign({"oven", NameReply::SilentNotTaken});
}

TEST(SettingName, EmptyNameIsSentAndClearsTheName) { checkEveryDesign({"", NameReply::Acknowledged}); }

TEST(SettingName, AcknowledgedKnownNameTakesItsDescription) { checkEveryDesign({"7521", NameReply::Acknowledged}); }

TEST(SettingName, FailedSettingShowsOnlyItsOwnMessage)
{
    // Name refused, configuration refused (no INIT): one message.
    mdtest::Bench b;
    auto d = b.open("6050");
    ASSERT_TRUE(d);
    answerFirstWith(*b.module, "?01\r");
    dlgtest::choose(*d, "cmbBaudrate", "19200");
    dlgtest::click(*d, "cmdset");
    EXPECT_EQ(b.sim.port().transcript(), frames({"~01O6050", "%0101000700"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kNameInit});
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
