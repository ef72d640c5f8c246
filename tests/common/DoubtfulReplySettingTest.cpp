// A Setting on a line that loses a reply now and then or brings one late.
// A reply that could be an earlier command's is doubtful: it is neither
// taken nor thrown away.  So a Setting the module took is told as done,
// with its row at the new address and the reset sent there; and a Setting
// the module refused is told as refused, never as done, however late the
// name's acknowledgement comes.  Checksum off and on; the late replies on
// the clock of the dialog's own waits.
#include "tests/support/LineFaultFixtures.h"
#include "tests/support/ShapeFlows.h"

#include "sim/LineFaults.h"

#include <optional>

using shapeflow::Flow;
using shapeflow::Seen;

namespace {

QString doubtShow(const QStringList& frames) { return QStringList(frames).replaceInStrings("\r", "\\r").join(" ; "); }

// ---------------------------------------------------------------------------
// A lost acknowledgement of SetProtocol in the soft-INIT Setting

struct SoftInitSetting {
    Seen seen;
    int address = -1;
    int baud = -1;
};

// The Setting of address 10 and 19200 baud on a module whose company code
// allows the soft INIT; SetProtocol's acknowledgement lost once when told.
SoftInitSetting settingToTen(const QString& model, bool checksum, bool loseProtocolAck)
{
    Flow f(model, checksum, {}, [](sim::Module& m) {
        if (!m.companyCode().startsWith("80"))
            m.setCompanyCode("8018");
    });
    SoftInitSetting s;
    EXPECT_TRUE(f.open()) << model.toStdString();
    if (!f.dlg)
        return s;
    dlgtest::choose(*f.dlg, "cmbID", "10");
    dlgtest::choose(*f.dlg, "cmbBaudrate", "19200");
    f.sim.port().clearTranscript();
    f.boxes.clear();
    if (loseProtocolAck)
        f.module->addReplyFault(sim::ReplyFault::lose("$01P*"));
    f.setting();
    if (loseProtocolAck) {
        EXPECT_EQ(f.module->replyFaultsLeft(), 0) << "SetProtocol was never sent";
    }
    s.seen = f.seen();
    s.address = f.module->address();
    s.baud = f.module->baud();
    return s;
}

class DoubtfulReplySettingSoftInit : public ::testing::TestWithParam<const char*> {};

TEST_P(DoubtfulReplySettingSoftInit, ALostProtocolAcknowledgementCostsNotTheSettingItPrecedes)
{
    const char* model = GetParam();
    for (const bool checksum : shapeflow::kChecksums) {
        SCOPED_TRACE(QString("%1, %2").arg(model, shapeflow::checksumName(checksum)).toStdString());
        const SoftInitSetting base = settingToTen(model, checksum, false);
        // Without the loss: told as done, the row at address 10 and 19200.
        ASSERT_EQ(base.seen.boxes.size(), 1);
        ASSERT_TRUE(base.seen.boxes[0].startsWith("You successfully changed the configuration settings!"))
            << base.seen.boxes[0].toStdString();
        ASSERT_EQ(base.seen.row.value(0), "10[A]");
        ASSERT_EQ(base.seen.row.value(3), "19200");
        ASSERT_FALSE(base.seen.frames.isEmpty());

        const SoftInitSetting lost = settingToTen(model, checksum, true);
        // The module took the Setting: the user is told so, the row says
        // so, and every frame of the Setting goes out, the reset to the
        // new address too.
        EXPECT_EQ(lost.address, 10);
        EXPECT_EQ(lost.baud, 19200);
        EXPECT_EQ(lost.seen.boxes, base.seen.boxes);
        EXPECT_EQ(lost.seen.row, base.seen.row);
        EXPECT_TRUE(foreigntest::keepsInOrder(lost.seen.frames, base.seen.frames))
            << "with the loss: " << doubtShow(lost.seen.frames).toStdString()
            << "\nwithout: " << doubtShow(base.seen.frames).toStdString();
        EXPECT_TRUE(lost.seen.frames.contains(base.seen.frames.last())) << "the reset to the new address";
        // A configuration with a new address is never written twice.
        const QStringList commands = shapeflow::commandsOf(lost.seen.frames, checksum);
        EXPECT_EQ(commands.filter(QRegularExpression("^%01")).size(), 1) << doubtShow(commands).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(SoftInitModels, DoubtfulReplySettingSoftInit,
                         ::testing::Values("6419", "6415H", "6436M", "6417M", "6417H"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---------------------------------------------------------------------------
// The name's acknowledgement two to three limits late, ahead of a refusal

// What the Setting changes: a baud rate the module refuses without INIT, or
// the protocol it refuses.
enum class Refused { BaudRate, Protocol };

struct RefusedCase {
    const char* model;
    Refused refused;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.model; }

struct RefusedSetting {
    Seen seen;
    QStringList rowBefore;
    int baud = -1;
    int protocol = -1;
};

// The Setting of `c` with the INIT terminal open; the module acknowledges the
// name `lateMs` after its frame (0: at once) and answers the rest in order.
RefusedSetting refusedSetting(const RefusedCase& c, bool checksum, int lateMs)
{
    Flow f(c.model, checksum, {});
    RefusedSetting s;
    EXPECT_TRUE(f.open()) << c.model;
    if (!f.dlg)
        return s;
    if (c.refused == Refused::BaudRate)
        dlgtest::choose(*f.dlg, "cmbBaudrate", "19200");
    else
        dlgtest::choose(*f.dlg, "cmbProtocol", "Modbus");
    f.sim.port().clearTranscript();
    f.boxes.clear();
    s.rowBefore = dlgtest::rowCells(f.sim.host);
    std::optional<foreigntest::LateOnce> late;
    if (lateMs > 0)
        late.emplace(f.sim.bus, *f.module, "~01O*", lateMs);
    f.setting();
    if (late) {
        EXPECT_TRUE(late->came()) << "the name was never sent";
    }
    s.seen = f.seen();
    s.baud = f.module->baud();
    s.protocol = f.module->protocol();
    return s;
}

// What the user must see of a refused Setting, however late the name's
// acknowledgement: the refusal, and no success for what was refused.
void expectRefusalTold(const RefusedCase& c, const RefusedSetting& s)
{
    const QString refusal = c.refused == Refused::BaudRate ? dlgtest::kConfigInit : dlgtest::kProtocolInit;
    EXPECT_TRUE(std::any_of(s.seen.boxes.begin(), s.seen.boxes.end(),
                            [&](const QString& b) { return b.startsWith(refusal + " | Error message! | error"); }))
        << doubtShow(s.seen.boxes).toStdString();
    if (c.refused == Refused::BaudRate) {
        // The Setting failed: its refusal alone, and the row as it was.
        EXPECT_EQ(s.seen.boxes.size(), 1) << doubtShow(s.seen.boxes).toStdString();
        EXPECT_EQ(s.seen.row, s.rowBefore);
    } else {
        // The configuration was taken, the protocol not.
        EXPECT_EQ(s.seen.row.value(2), "ASCII");
    }
    EXPECT_EQ(s.seen.row.value(3), "9600");
    EXPECT_EQ(s.baud, 9600);
    EXPECT_EQ(s.protocol, 0);
}

class DoubtfulReplySettingRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DoubtfulReplySettingRefused, ANameAcknowledgedLateIsNotTheAcknowledgementOfARefusedSetting)
{
    const RefusedCase& c = GetParam();
    for (const bool checksum : shapeflow::kChecksums) {
        SCOPED_TRACE(QString("%1, %2").arg(c.model, shapeflow::checksumName(checksum)).toStdString());
        const RefusedSetting inTime = refusedSetting(c, checksum, 0);
        expectRefusalTold(c, inTime);
        for (const int lateMs : {1200, 1500}) {
            SCOPED_TRACE(QString("name acknowledged %1 ms late").arg(lateMs).toStdString());
            const RefusedSetting late = refusedSetting(c, checksum, lateMs);
            expectRefusalTold(c, late);
            EXPECT_TRUE(foreigntest::keepsInOrder(late.seen.frames, inTime.seen.frames))
                << "late: " << doubtShow(late.seen.frames).toStdString()
                << "\nin time: " << doubtShow(inTime.seen.frames).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RefusedSettings, DoubtfulReplySettingRefused,
                         ::testing::Values(RefusedCase{"6050", Refused::BaudRate}, RefusedCase{"6412", Refused::BaudRate},
                                           RefusedCase{"6417", Refused::BaudRate}, RefusedCase{"6480", Refused::BaudRate},
                                           RefusedCase{"6433P", Refused::Protocol},
                                           RefusedCase{"6424", Refused::Protocol},
                                           RefusedCase{"6444", Refused::Protocol}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.model); });

// ---------------------------------------------------------------------------
// An acknowledgement doubtful twice

const QString kUnclear = QStringLiteral("The module's answer was unclear, please try again! | Note! | warning");

// Every acknowledgement of WriteConfiguration comes with a second frame of
// its form in the same read: the write that keeps the address is asked once
// more, doubtful again, and then decided by the configuration the module
// reports: done where it holds what was written, else told as unclear,
// never as done.
TEST(DoubtfulReplySetting, AnAcknowledgementDoubtfulTwiceIsDecidedByWhatTheModuleHolds)
{
    for (const char* model : {"6050", "6417", "6412"}) {
        for (const bool checksum : shapeflow::kChecksums) {
            for (const bool holdsIt : {true, false}) {
                SCOPED_TRACE(QString("%1, %2, %3")
                                 .arg(model, shapeflow::checksumName(checksum),
                                      holdsIt ? "reports what was written" : "reports another type")
                                 .toStdString());
                Flow f(model, checksum, {});
                ASSERT_TRUE(f.open());
                f.sim.port().clearTranscript();
                f.boxes.clear();
                const QStringList rowBefore = dlgtest::rowCells(f.sim.host);
                f.module->addReplyFault(sim::ReplyFault::foreignFirst("%01*", "!01", 0));
                if (!holdsIt)
                    f.module->setReplyRewrite([](const QString& command, const QString& reply) -> std::optional<QString> {
                        if (command == "$012")
                            return reply.left(3) + "FF" + reply.mid(5);
                        return std::nullopt;
                    });
                f.setting();
                const Seen seen = f.seen();
                const QStringList commands = shapeflow::commandsOf(seen.frames, checksum);
                EXPECT_EQ(commands.filter(QRegularExpression("^%01")).size(), 2) << doubtShow(commands).toStdString();
                EXPECT_EQ(commands.count("$012"), 1) << doubtShow(commands).toStdString();
                if (holdsIt) {
                    EXPECT_EQ(seen.boxes, QStringList{"You successfully changed the configuration settings! | Note! | information"});
                } else {
                    EXPECT_EQ(seen.boxes, QStringList{kUnclear});
                    EXPECT_EQ(seen.row, rowBefore);
                }
            }
        }
    }
}

}  // namespace
