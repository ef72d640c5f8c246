// A ReadProtocol reply is "!AA" and one or two characters, the digit last.
// "!01001" (a module in ASCII answering "!0100", with a character gained) is
// no protocol: its last character must not be taken for Modbus, so the unchanged Setting of a Modbus-capable
// module does not send $01P1 and the module stays in ASCII, in every dialog
// that reads the protocol, with the checksum on and off.  A lost or garbled
// digit is no protocol either.
#include "dialogs/analog/generic/ZR6417setup.h"
#include "dialogs/analog/perchannel/ZR6417HMsetup.h"
#include "dialogs/analog/perchannel/ZR6418setup.h"
#include "dialogs/analog/rtd/ZR643336Psetup.h"
#include "dialogs/analog/rtd/ZR643336setup.h"
#include "dialogs/analog/rtd/ZR6415Hsetup.h"
#include "dialogs/analog/rtd/ZR6415setup.h"
#include "dialogs/analog/rtd/ZR6436Msetup.h"
#include "dialogs/digital/DIOsetup.h"
#include "dialogs/digital/ZR645155setup.h"
#include "dialogs/digital/ZR6450Hsetup.h"
#include "dialogs/digital/ZR6465Hsetup.h"
#include "dialogs/output/ZR6424HMsetup.h"
#include "dialogs/output/ZR6424setup.h"
#include "settings/Host.h"
#include "tests/analog/AnalogBench.h"
#include "tests/support/ForeignReplyFixtures.h"

using namespace analogtest;
using shapetest::BadReply;

namespace {

struct ProtocolDialog {
    QString model;
    std::function<std::unique_ptr<zr::ModuleDialog>(Bench&)> open;
};

template <class D>
std::unique_ptr<zr::ModuleDialog> openAs(Bench& b)
{
    return b.open<D>(true);
}

const ProtocolDialog kProtocolDialogs[] = {
    {"6417M", openAs<zr::ZR6417setup>},      {"6460M", openAs<zr::DIOsetup>},
    {"6455M", openAs<zr::ZR645155setup>},    {"6450HM", openAs<zr::ZR6450Hsetup>},
    {"6465HM", openAs<zr::ZR6465Hsetup>},    {"6433M", openAs<zr::ZR643336setup>},
    {"6436PM", openAs<zr::ZR643336Psetup>},  {"6415M", openAs<zr::ZR6415setup>},
    {"6415HM", openAs<zr::ZR6415Hsetup>},    {"6436M", openAs<zr::ZR6436Msetup>},
    {"6419M", openAs<zr::ZR6418setup>},      {"6417HM", openAs<zr::ZR6417HMsetup>},
    {"6424M", openAs<zr::ZR6424setup>},      {"6421M", openAs<zr::ZR6424setup>},
    {"6424HM", openAs<zr::ZR6424HMsetup>},
};

// The unchanged Setting of a module in ASCII (INIT grounded: it would take a
// protocol change) whose ReadProtocol is answered by `reply`.
void checkUnchangedSetting(const ProtocolDialog& dialog, bool checksum, const BadReply& reply)
{
    SCOPED_TRACE(QString("%1, %2 (%3), %4")
                     .arg(dialog.model, reply.how, reply.text, shapetest::checksumName(checksum))
                     .toStdString());
    Bench b;
    sim::Module& m = b.sim.add(dialog.model, 1, 9600, checksum);
    b.sim.select(m);
    m.setInit(true);
    shapetest::answerWith(m, {{"$01P", reply.text}});
    auto d = dialog.open(b);
    ASSERT_TRUE(d);
    dlgtest::click(*d, "cmdset");
    dlgtest::pumpUntil([&] { return !d->isBusy(); });
    const QStringList sent = shapetest::commands(b.sim.port().transcript(), checksum);
    EXPECT_FALSE(sent.contains("$01P1")) << sent.join(' ').toStdString();
    EXPECT_EQ(m.protocol(), 0);
    EXPECT_NE(b.sim.host.rows().cell(1, zr::ResultRows::Protocol), QString("Modbus"));
}

// The protocol digit "0" as an ASCII module sends it after two characters
// ("!0100"), with one character gained: its last character reads "1".
TEST(ProtocolReplyShape, AProtocolReplyWithACharacterGainedIsNotWrittenBackAsModbus)
{
    for (const bool checksum : shapetest::kChecksums)
        for (const ProtocolDialog& dialog : kProtocolDialogs)
            checkUnchangedSetting(dialog, checksum, {"one character gained", QStringLiteral("!01001")});
}

// A digit lost or garbled, in a dialog of each reader: the generic analog,
// the generic digital and the four-output dialog.
TEST(ProtocolReplyShape, AProtocolReplyWithADigitLostOrGarbledIsNoProtocol)
{
    const BadReply replies[] = {
        {"one character lost", QStringLiteral("!01")},
        {"one character garbled", QStringLiteral("!01Z")},
    };
    for (const bool checksum : shapetest::kChecksums)
        for (const ProtocolDialog& dialog : kProtocolDialogs)
            if (dialog.model == "6417M" || dialog.model == "6460M" || dialog.model == "6424HM")
                for (const BadReply& reply : replies)
                    checkUnchangedSetting(dialog, checksum, reply);
}

}  // namespace
