// The configuration panel's Setting of the per-channel dialogs: the whole
// sequence inside the soft INIT, the RB step at the new address, the
// messages, the row rewrite and the closing.
#include "PerChanBench.h"

#include "link/Link.h"

using namespace perchantest;

namespace {

const QString kReboot = "You successfully changed the configuration settings!\r\rPlease reboot the module.";

struct SettingCase {
    const char* what;
    QString model;
    bool refuseProtocol;  // the module refuses SetProtocol
    bool refuseConfig;    // the module refuses WriteConfiguration
    int address;
    QString baud, checksum, protocol, rejection, format, allChannels;
    QStringList sent;
    QStringList boxes;
    QStringList row;  // Address, Name, Protocol, Baudrate, Checksum
};

TEST(PerChanSetting, SequenceMessagesAndRow)
{
    const QString k = "-270~1372" + kDegC + "(K type)";
    const SettingCase cases[] = {
        {"new address, 50 Hz, checksum and 2's complement: FF C2, RB at the new address", "6418BM", false, false, 5,
         "9600", "Enable", "ASCII", "50Hz rejection", "2's complement", "All CH keep individual",
         frames({"~01Ooven", "~01BO0", "~01M0", "~01T20", "~01I", "$01P0", "%0105FF06C2", "~05RB"}),
         {kReboot}, {"5[5]", "oven", "ASCII", "9600", "Enable"}},
        {"only the name: no reboot line", "6419", false, false, 1, "9600", "Disable", "ASCII", "60Hz rejection",
         "Engineer unit", k, frames({"~01Ooven", "~01BO0", "~01M0", "~01T20", "~01I", "$01P0", "%01010F0600", "~01RB"}),
         {kSuccess}, {"1[1]", "oven", "ASCII", "9600", "Disable"}},
        {"protocol refused: reported, the rest goes on", "6418M", true, false, 1, "9600", "Disable", "Modbus",
         "60Hz rejection", "Engineer unit", k,
         frames({"~01Ooven", "~01BO0", "~01M0", "~01T20", "~01I", "$01P1", "%01010F0600", "~01RB"}),
         // The protocol stays, and nothing else waits for a reboot.
         {kProtocolRefused, kSuccess}, {"1[1]", "oven", "ASCII", "9600", "Disable"}},
        {"configuration refused: no RB to the new address, row kept", "6418", false, true, 7, "19200", "Disable",
         "ASCII", "60Hz rejection", "Percent(%)", "-20~20mA",
         frames({"~01Ooven", "~01BO0", "~01M0", "~01T20", "~01I", "$01P0", "%0107060701"}), {kInitText},
         {"1[1]", "6418", "ASCII", "9600", "Disable"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addModule(b, c.model);
        auto d = b.open<zr::ZR6418setup>(true);
        if (c.refuseProtocol || c.refuseConfig)
            m.setCompanyCode("0000");  // the soft INIT does not take
        if (c.refuseProtocol)
            m.setSupportsModbus(false);
        dlgtest::setText(*d, "txtname(0)", "oven");
        child<QComboBox>(*d, "cmbID")->setCurrentIndex(c.address);
        dlgtest::choose(*d, "cmbBaudrate", c.baud);
        dlgtest::choose(*d, "cmbChecksum", c.checksum);
        if (dlgtest::isEnabled(*d, "cmbProtocol"))
            dlgtest::choose(*d, "cmbProtocol", c.protocol);
        else
            child<QComboBox>(*d, "cmbProtocol")->setCurrentIndex(c.protocol == "Modbus" ? 1 : 0);
        dlgtest::choose(*d, "cmbRejection", c.rejection);
        dlgtest::choose(*d, "cmbASCIIformat", c.format);
        dlgtest::choose(*d, "cmbAllchformat", c.allChannels);
        dlgtest::click(*d, "cmdset");
        EXPECT_EQ(b.sim.port().transcript(), c.sent);
        EXPECT_EQ(b.boxes.texts(), c.boxes);
        const QStringList row = rowCells(b, 1);
        EXPECT_EQ(row.mid(0, 5), c.row);
        EXPECT_TRUE(d->isClosing());
    }
}

TEST(PerChanSetting, ChecksumFramesAndSilentModule)
{
    {
        SCOPED_TRACE("every frame carries the checksum, the RB step too");
        Bench b;
        addModule(b, "6418BM", 1, true);
        auto d = b.open<zr::ZR6418setup>(true);
        child<QComboBox>(*d, "cmbID")->setCurrentIndex(5);
        dlgtest::click(*d, "cmdset");
        const QStringList t = b.sim.port().transcript();
        ASSERT_EQ(t.size(), 8);
        EXPECT_EQ(t.last(), "9600,n,8,1|~05RB77\r");
        for (const QString& e : t) {
            const QString f = e.section('|', 1).chopped(1);
            EXPECT_EQ(zr::AddChecksum(f.chopped(2)), f);
        }
    }
    {
        SCOPED_TRACE("a silent module gets no RB and keeps its row");
        Bench b;
        auto& m = addModule(b, "6418");
        auto d = b.open<zr::ZR6418setup>(true);
        m.setNoReply(true);
        dlgtest::setText(*d, "txtname(0)", "oven");
        dlgtest::click(*d, "cmdset");
        // The replies before the configuration's are never examined; the
        // module is looked for once where it is.
        EXPECT_EQ(b.sim.port().transcript(),
                  frames({"~01Ooven", "~01BO0", "~01M0", "~01T20", "~01I", "$01P0", "%01010F0600", "$012"}));
        EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
        EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Name), "6418");
        EXPECT_TRUE(d->isClosing());
    }
}

}  // namespace

namespace {

// A module without burnout detection or Modbus data format.
class WithoutExtras : public sim::PerChannelModule {
public:
    using PerChannelModule::PerChannelModule;

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (text.mid(3, 2) == "BO" || text.mid(3, 1) == "M")
            return refuse();
        return PerChannelModule::handleCommand(text);
    }
};

TEST(PerChanSetting, RefusedStepCountsOnlyWhereTheModelOffersIt)
{
    const struct {
        QString model;
        QStringList sent;
        QStringList boxes;
    } cases[] = {
        // The replies to burnout and Modbus format are never examined: their
        // refusals do not stop the Setting, whether the model locks them or
        // not.  A locked list whose read was refused is not written.
        {"6418", frames({"~01O6418", "~01T20", "~01I", "$01P0", "%01010F0600", "~01RB"}), {kSuccess}},
        {"6418BM", frames({"~01O6418BM", "~01BO0", "~01M0", "~01T20", "~01I", "$01P0", "%01010F0600", "~01RB"}),
         {kSuccess}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = b.sim.bus.add(std::make_unique<WithoutExtras>(sim::ModuleSetup{c.model, 1, 9600, false, 0}));
        b.sim.select(m);
        auto d = b.open<zr::ZR6418setup>(true);
        // Nothing was read for these lists; an unlocked one must be chosen.
        for (const char* name : {"cmbBurnout", "cmbModbusformat"}) {
            EXPECT_EQ(child<QComboBox>(*d, name)->currentIndex(), -1);
            if (dlgtest::isEnabled(*d, name))
                child<QComboBox>(*d, name)->setCurrentIndex(0);
        }
        dlgtest::click(*d, "cmdset");
        EXPECT_EQ(b.sim.port().transcript(), c.sent);
        EXPECT_EQ(b.boxes.texts(), c.boxes);
        EXPECT_TRUE(d->isClosing());
    }
}

}  // namespace

namespace {

// The frames of a transcript that write a list the model may lock (burnout,
// Modbus data format, protocol).
QStringList lockedListWrites(const QStringList& transcript)
{
    QStringList out;
    for (const QString& e : transcript) {
        const QString f = e.section('|', 1).chopped(1);
        if (f.startsWith("~01BO") || f.startsWith("~01M") || f.startsWith("$01P"))
            out << f;
    }
    return out;
}

}  // namespace

// A list the model locks shows what the module reported; when its read went
// unanswered it holds nothing, and the Setting writes nothing for it (never
// the list's first entry): the module keeps its burnout detection, Modbus
// data format and protocol.
TEST(PerChanSetting, LockedListWhoseReadWentUnansweredIsNotWritten)
{
    const struct {
        QString model;
        QString silent;    // the read whose reply is lost
        QStringList sent;  // when not empty, the Setting's whole transcript
    } cases[] = {
        {"6419", "~01M", frames({"~01O6419", "~01BO1", "~01T20", "~01I", "$01P0", "%01010F0600", "~01RB"})},
        {"6419", "$01P", {}},
        {"6418", "~01BO", {}},
        {"6417H", "~01M", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + " without a reply to " + c.silent).toStdString());
        Bench b;
        auto& m = b.sim.bus.add(
            std::make_unique<simtest::Scripted<sim::PerChannelModule>>(sim::ModuleSetup{c.model, 1, 9600, false, 0}));
        m.replies[c.silent] = std::nullopt;
        m.setBurnout(true);
        m.setModbusFormat(1);
        b.sim.select(m);
        const bool thermocouple = c.model != "6417H";
        std::unique_ptr<zr::AioSetupDialog> d;
        if (thermocouple)
            d = b.open<zr::ZR6418setup>(true);
        else
            d = b.open<zr::ZR6417HMsetup>(true);
        dlgtest::click(*d, "cmdset");
        const QStringList t = b.sim.port().transcript();
        if (!c.sent.isEmpty()) {
            EXPECT_EQ(t, c.sent);
        }
        // What goes out for these lists is the module's own value.
        for (const QString& f : lockedListWrites(t))
            EXPECT_TRUE(QStringList({"~01BO1", "~01M1", "$01P0"}).contains(f)) << f.toStdString();
        EXPECT_EQ(m.modbusFormat(), 1);
        EXPECT_TRUE(m.burnout());
        EXPECT_EQ(m.protocol(), 0);
        EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
        EXPECT_TRUE(d->isClosing());
    }
}
