// The readers of the per-channel input dialog against replies spoilt on
// their way: every value is taken only from the module's own reply of its
// form, and nothing is written from a value the dialog did not get.
#include "PerChanBench.h"

#include "tests/rtd/SpoiltReply.h"

using namespace perchantest;
using spoilt::Seen;

namespace {

using Act = std::function<Seen(Bench&, zr::ZR6418setup&, bool checksum)>;

struct Reader {
    const char* what;
    spoilt::Reply reply;
    Act act;
    Seen known;    // after the module's own reply
    Seen unknown;  // after no reply of its form
};

// A 6419M (every list of the configuration panel enabled) with burn-out
// detection on, two's complement for Modbus, channel 0 of type 0E at
// 20 degrees with the offset +1.00, channels 0 and 2 on, compensation on
// with the offset +12.34, the cold junction at 25.3 degrees.
template <std::size_t N>
void runReaders(const Reader (&readers)[N])
{
    for (const Reader& r : readers) {
        for (const spoilt::Case& c : spoilt::casesOf(r.reply)) {
            SCOPED_TRACE(std::string(r.what) + ", " + c.name());
            Bench b;
            auto& m = addModule(b, "6419M", 1, c.checksum);
            m.setBurnout(true);
            m.setModbusFormat(1);
            m.setChannelType(0, "0E");
            m.setReading(0, 20.0);
            m.setChannelOffset(0, 100);
            m.setChannelMask(0x05);
            m.setCjcEnabled(true);
            m.setCjcOffset(1234);
            m.setColdJunction(25.3);
            spoilt::spoil(m, r.reply, c.fault);
            auto d = b.open<zr::ZR6418setup>();
            EXPECT_EQ(r.act(b, *d, c.checksum), c.known() ? r.known : r.unknown);
        }
    }
}

// The Setting of the configuration panel, and its frames that begin with
// `prefix`; `list` is the list the reader fills.
Act setting(QString list, QString prefix)
{
    return [=](Bench& b, zr::ZR6418setup& d, bool checksum) {
        Seen seen;
        seen.shown = dlgtest::textOf(d, list);
        b.sim.port().clearTranscript();
        b.boxes.clear();
        dlgtest::click(d, "cmdset");
        seen.sent = spoilt::framesStarting(b.sim.port().transcript(), checksum, prefix);
        seen.boxes = spoilt::told(b.boxes);
        return seen;
    };
}

// In the Extend panel, once the status loop has made a pass: what `shown`
// reads, then a click on `button` (none when empty) and its frames that
// begin with `prefix`.
Act inPanel(std::function<QString(QWidget&)> shown, QString button = {}, QString prefix = {})
{
    return [=](Bench& b, zr::ZR6418setup& d, bool checksum) {
        Seen seen;
        b.whileDetecting(d, [&] {
            seen.shown = shown(d);
            if (button.isEmpty())
                return;
            b.sim.port().clearTranscript();
            b.boxes.clear();
            dlgtest::click(d, button);
            seen.sent = spoilt::framesStarting(b.sim.port().transcript(), checksum, prefix);
            seen.boxes = spoilt::told(b.boxes);
        });
        return seen;
    };
}

std::function<QString(QWidget&)> textOf(QString name)
{
    return [=](QWidget& d) { return dlgtest::textOf(d, name); };
}

const QString kChooseEveryList = QStringLiteral("Sorry! Please choose an entry in every list first! | Error message!");
const QString kSettingDone = QStringLiteral("You successfully changed the configuration settings! | Note!");
const QString kOffsetUnknown =
    QStringLiteral("Sorry! The module did not report this offset, please type the offset first! | Error message!");

TEST(PerChanSpoiltReply, ConfigurationReadersTakeOnlyTheModulesOwnReplyOfItsForm)
{
    const Reader readers[] = {
        {"burn-out detection",
         {"~01BO", "!01", "!0101", "!020"},
         setting("cmbBurnout", "~01BO"),
         {"Enable", {"~01BO1"}, {kSettingDone}},
         {"", {}, {kChooseEveryList}}},
        {"Modbus data format",
         {"~01M", "!01", "!0101", "!020"},
         setting("cmbModbusformat", "~01M"),
         {"2's complement", {"~01M1"}, {kSettingDone}},
         {"", {}, {kChooseEveryList}}},
        {"protocol",
         {"$01P", "!01", "!0100", "!021"},
         setting("cmbProtocol", "$01P"),
         {"ASCII", {"$01P0"}, {kSettingDone}},
         {"", {}, {kChooseEveryList}}},
    };
    runReaders(readers);
}

TEST(PerChanSpoiltReply, PanelReadersTakeOnlyTheModulesOwnReplyOfItsForm)
{
    const auto ticks = [](QWidget& d) {
        QString t;
        for (int i = 0; i < 8; ++i)
            t += child<QCheckBox>(d, QString("checkAI(%1)").arg(i))->isChecked() ? '1' : '0';
        return t;
    };
    const QString zeros = QStringLiteral("+0000").repeated(7);
    // The cold-junction temperature and the readings carry no address:
    // another module's frame cannot be told from this one's, and has no row.
    const Reader readers[] = {
        {"channel type",
         {"$018C0", "!01C0R0", "!01C0R00E", "!02C0R15"},
         inPanel(textOf("cmbRANGE(0)"), "cmdTypeSet(0)", "$017C"),
         {"-210~760" + kDegC + "(J type)", {"$017C0R0E"}, {}},
         {"", {}, {"Sorry! Please choose the input type first! | Error message!"}}},
        {"channel mask",
         {"$016", "!015", "!01005", "!0230"},
         inPanel(ticks, "checkAI(1)", "$015"),
         {"10100000", {"$01507"}, {}},
         {"00000000", {},
          {"Sorry! The module did not report which channels are enabled, please read it again (Detect) first! | Error "
           "message!"}}},
        {"channel offsets",
         {"~019", "!01+064" + zeros, "!01+00064" + zeros, "!02-0FA0" + zeros},
         inPanel(textOf("txtOffset(0)"), "cmdOffset(0)", "~0190"),
         {"+01.00", {"~0190+0064"}, {}},
         {"+00.00", {}, {kOffsetUnknown}}},
        {"cold-junction compensation",
         {"~01C", "!01", "!0101", "!020"},
         inPanel([](QWidget& d) { return QString(child<QCheckBox>(d, "chkCJC")->isChecked() ? "on" : "off"); }),
         {"on", {}, {}},
         {"off", {}, {}}},
        {"cold-junction offset",
         {"$019", "!01+4D2", "!01+004D2", "!02-0FA0"},
         inPanel(textOf("txtCJCoffset"), "cmdCJCset", "$019"),
         {"+12.34", {"$019+04D2"}, {}},
         {"", {}, {kOffsetUnknown}}},
        {"cold-junction temperature",
         {"$013", ">+25.30", ">+0025.30", ""},
         inPanel(textOf("CJC")),
         {"+025.30", {}, {}},
         {"", {}, {}}},
        {"channel reading",
         {"#010", ">+020.0", ">+00020.0", ""},
         inPanel(textOf("AI(0)")),
         {"+0020.0" + kDegC, {}, {}},
         {kDegC, {}, {}}},
    };
    runReaders(readers);
}

}  // namespace
