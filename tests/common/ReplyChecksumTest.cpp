// With the module's checksum on, a reply counts only when it ends in its
// right checksum.  A host watchdog time whose reply lost a character, lost
// its checksum or carries a wrong one is not the module's time: it is not
// shown as read and on/off do not write it.  A Setting whose acknowledgement
// comes with a checksum missing or wrong is told as failed, as when no
// acknowledgement came, and the result row keeps what it said.
#include "ModuleDialogBench.h"
#include "WatchdogPress.h"

#include "sim/Watchdog.h"
#include "tests/support/LineFaultFixtures.h"
#include "tests/support/ReplyFixtures.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using foreigntest::Rewrite;

using WatchdogModule = simtest::Scripted<sim::WatchdogModule>;

// The module holds its host watchdog on at 10 s: ~012 answers "!01164" and
// its checksum "1D".
constexpr int kTenths = 0x64;

using Opening = watchdogtest::Press;
using Script = std::function<void(WatchdogModule&, foreigntest::LineFaults&)>;

class WatchdogTimeChecksum : public ::testing::Test {
protected:
    WatchdogModule& module()
    {
        if (!m_) {
            m_ = &replytest::addScripted<sim::WatchdogModule>(sim, "6466", true);
            line_ = &foreigntest::lineFaults(*m_);
            sim.port().open();
        }
        return *m_;
    }

    // Opens the host watchdog dialog for module 01 (model name 6466), the
    // reply to ~012 as `script` makes it, and presses `button` without
    // typing a time.
    Opening open(const Script& script, const char* button)
    {
        WatchdogModule& m = module();
        m.watchdog().set(true, kTenths);
        m.replies.erase("~012");
        line_->rewrite.clear();
        if (script)
            script(m, *line_);
        return watchdogtest::pressInWatchdogForm(sim, modals, boxes, "6466", button, true);
    }

    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;
    WatchdogModule* m_ = nullptr;
    foreigntest::LineFaults* line_ = nullptr;
};

TEST_F(WatchdogTimeChecksum, ATimeWhoseChecksumIsNotRightIsNeitherShownNorWritten)
{
    struct Case {
        const char* what;
        Script script;
        QString misread;  // the time the characters would give taken as they stand ("" when the same)
    };
    const Case cases[] = {
        // The module counted its checksum over a reply that had lost a
        // character: "!0116E9", whose characters 5-6 read "6E" (11 s).
        {"a character lost before the checksum", [](WatchdogModule& m, auto&) { m.replies["~012"] = QString("!0116"); },
         "11"},
        // The time's last digit lost on the line: "!01161D" (9.7 s).
        {"a character lost on the line", [](auto&, foreigntest::LineFaults& l) { l.rewrite["~012"] = foreigntest::losing(5); },
         "9.7"},
        {"the checksum lost", [](auto&, foreigntest::LineFaults& l) { l.rewrite["~012"] = foreigntest::droppingChecksum(); }, ""},
        {"the checksum wrong", [](auto&, foreigntest::LineFaults& l) { l.rewrite["~012"] = foreigntest::spoilChecksum(); }, ""},
    };
    // How the dialog tells a time it could not read: as for no reply, or as
    // for a reply whose time characters are no number.
    const Opening silentOn = open([](WatchdogModule& m, auto&) { m.replies["~012"] = std::nullopt; }, "cmdOn");
    const Opening silentOff = open([](WatchdogModule& m, auto&) { m.replies["~012"] = std::nullopt; }, "cmdOff");
    const Opening garbledOn = open([](WatchdogModule& m, auto&) { m.replies["~012"] = QString("!01ZZZ"); }, "cmdOn");
    const Opening garbledOff = open([](WatchdogModule& m, auto&) { m.replies["~012"] = QString("!01ZZZ"); }, "cmdOff");
    ASSERT_EQ(silentOn.sent, QStringList{});
    ASSERT_EQ(garbledOn.sent, QStringList{});
    for (const Case& c : cases) {
        for (const char* button : {"cmdOn", "cmdOff"}) {
            SCOPED_TRACE(QString("%1, %2").arg(c.what, button).toStdString());
            const bool on = QString(button) == "cmdOn";
            const Opening o = open(c.script, button);
            if (!c.misread.isEmpty()) {
                EXPECT_NE(o.lblTime, c.misread) << "a time the module did not report is shown as read";
                EXPECT_NE(o.txtTime, c.misread) << "a time the module did not report is offered for writing";
            }
            EXPECT_EQ(o.sent, QStringList{}) << "on/off wrote a time taken from a reply without its right checksum";
            const QStringList silent = on ? silentOn.boxes : silentOff.boxes;
            const QStringList garbled = on ? garbledOn.boxes : garbledOff.boxes;
            EXPECT_TRUE(o.boxes == silent || o.boxes == garbled)
                << "told neither as for no reply nor as for a garbled one: " << o.boxes.join(" / ").toStdString();
            EXPECT_TRUE(module().watchdog().enabled());
            EXPECT_EQ(module().watchdog().tenths(), kTenths);

            // The next opening gets the whole reply: off writes its time.
            const Opening again = open({}, "cmdOff");
            EXPECT_EQ(again.lblTime, "10");
            EXPECT_EQ(again.sent, QStringList{"~013064"});
            EXPECT_EQ(again.boxes, QStringList{});
            module().watchdog().set(true, kTenths);
        }
    }
}

// ---------------------------------------------------------------------------
// The Setting's acknowledgement

// ---------------------------------------------------------------------------
// The Setting's acknowledgement

// One module of each design's Setting (address 1, 9600 baud).
const char* const kSettingModels[] = {"6050", "6441", "6450H", "6417", "6415", "6416", "6424", "6480"};

struct SettingOutcome {
    QStringList sent;   // frames of the Setting, checksum checked and removed
    QStringList boxes;  // "text | title | icon"
    QStringList row;    // the result row afterwards
    bool closing = false;
    bool visible = false;
    bool operator==(const SettingOutcome&) const = default;
};

void PrintTo(const SettingOutcome& o, std::ostream* os)
{
    *os << "sent {" << o.sent.join(", ").toStdString() << "} told {" << o.boxes.join(" / ").toStdString()
        << "} row {" << o.row.join(", ").toStdString() << "} " << (o.closing ? "closing" : "open") << ", "
        << (o.visible ? "shown" : "hidden");
}

// Opens the dialog the row click opens for a module of `model` whose
// checksum is on, lets the line change the reply to the WriteConfiguration
// by `ack`, and presses the Setting with the new name "pump".  The
// configuration the module holds is never heard from then on, so that the
// acknowledgement alone can tell the Setting done (a configuration read
// back as written would tell it, whatever became of its acknowledgement).
SettingOutcome settingWith(const QString& model, const Rewrite& ack)
{
    mdtest::Bench b;
    sim::Module& m = b.sim.add(model, 1, 9600, true);
    b.sim.select(m);
    auto d = dlgtest::openDispatched<zr::ModuleDialog>(b.sim, true);
    if (!d)
        return {};
    b.boxes.clear();
    foreigntest::LineFaults& line = foreigntest::lineFaults(m);
    line.rewrite["%01*"] = ack;
    line.rewrite["$012"] = foreigntest::losingAll();
    dlgtest::setText(*d, "txtname(0)", "pump");
    dlgtest::click(*d, "cmdset");
    return {foreigntest::bodiesOf(b.sim.port().transcript(), true), replytest::boxTexts(b.boxes),
            dlgtest::rowCells(b.sim.host), d->isClosing(), d->isVisible()};
}

TEST(SettingAcknowledgementChecksum, AnAcknowledgementWithoutItsRightChecksumIsToldAsNoReply)
{
    const std::pair<const char*, Rewrite> acks[] = {
        {"its checksum lost", foreigntest::droppingChecksum()},
        {"its checksum wrong", foreigntest::spoilChecksum()},
        {"a character lost on the line", foreigntest::losing(1)},
    };
    for (const char* model : kSettingModels) {
        SCOPED_TRACE(model);
        const SettingOutcome lost = settingWith(model, foreigntest::losingAll());
        // The acknowledgement lost whole: the Setting failed, as every design tells it.
        ASSERT_TRUE(lost.boxes.contains(replytest::kSilentBox)) << lost.boxes.join(" / ").toStdString();
        const QStringList rowBefore = {"1[1]", model, "ASCII", "9600", "Enable", "n,8,1"};
        EXPECT_EQ(lost.row.mid(0, 6), rowBefore);
        for (const auto& [what, ack] : acks) {
            SCOPED_TRACE(what);
            const SettingOutcome o = settingWith(model, ack);
            EXPECT_FALSE(o.boxes.contains(dlgtest::kSuccess + " | Note! | information"))
                << "a Setting counted as done on an acknowledgement without its right checksum";
            EXPECT_EQ(o, lost) << "not told as when no acknowledgement came";
        }
    }
}

}  // namespace
