// ReadHostWatchdog (~AA2) answers "!AA", the on/off digit and the time as
// two hex digits.  A reply of another length is no time: "!011064" (on at
// 10 s, one character gained) would read 0.6 s.  The host watchdog dialog
// then shows no time as read, on and off send nothing, and the user is told
// as for a garbled reply; checksum on and off.
#include "dialogs/common/Watchdogform.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "sim/Watchdog.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/ReplyFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using dlgtest::click;
using dlgtest::textOf;
using shapetest::BadReply;

// On at 10 s: ~012 answers !01164.
constexpr int kTenths = 0x64;

struct Opening {
    QString lblTime, txtTime;
    QStringList sent;   // command texts
    QStringList boxes;  // "text | title | icon"
    bool enabled = false;
    int tenths = -1;
};

// Opens the dialog for module 01 (model 6466), its ~012 answered by `reply`
// (nullopt: its own reply), and presses `button` without typing a time.
Opening openAndPress(bool checksum, const std::optional<QString>& reply, const char* button)
{
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;
    auto& m = sim.bus.add(std::make_unique<sim::WatchdogModule>(sim::ModuleSetup{"6466", 1, 9600, checksum, 0}));
    sim.select(m);
    sim.port().open();
    m.watchdog().set(true, kTenths);
    if (reply)
        shapetest::answerWith(m, {{"~012", *reply}});
    Opening o;
    zr::Watchdogform w(sim.host);
    w.setLblID("01");
    w.setMsgName("6466");
    modals.on("Watchdogform", [&](QDialog&) {
        ASSERT_TRUE(dlgtest::pumpUntil([&] { return w.activated(); }));
        o.lblTime = textOf(w, "lblTime");
        o.txtTime = textOf(w, "txtTime");
        sim.port().clearTranscript();
        click(w, button);
        if (w.isVisible())
            w.close();
    });
    zr::showModal(w);
    o.sent = shapetest::commands(sim.port().transcript(), checksum);
    o.boxes = replytest::boxTexts(boxes);
    o.enabled = m.watchdog().enabled();
    o.tenths = m.watchdog().tenths();
    return o;
}

TEST(WatchdogReplyShape, ATimeReplyOfAnotherLengthIsNeitherShownNorWritten)
{
    struct Case {
        BadReply reply;
        QString misread;  // the time its characters 5-6 would give
    };
    const Case cases[] = {
        {{"one character gained", "!011064"}, "0.6"},
        {{"one character lost", "!0116"}, "0.6"},
        {{"one character garbled", "!011Z4"}, ""},
    };
    for (const bool checksum : shapetest::kChecksums) {
        // How the dialog tells a reply whose time is no number at all.
        const QStringList garbledOn = openAndPress(checksum, QString("!01ZZZ"), "cmdOn").boxes;
        const QStringList garbledOff = openAndPress(checksum, QString("!01ZZZ"), "cmdOff").boxes;
        for (const Case& c : cases) {
            for (const char* button : {"cmdOn", "cmdOff"}) {
                SCOPED_TRACE(QString("%1 (%2), %3, %4")
                                 .arg(c.reply.how, c.reply.text, button, shapetest::checksumName(checksum))
                                 .toStdString());
                const Opening o = openAndPress(checksum, c.reply.text, button);
                if (!c.misread.isEmpty()) {
                    EXPECT_NE(o.lblTime, c.misread);
                    EXPECT_NE(o.txtTime, c.misread);
                }
                EXPECT_EQ(o.sent, QStringList{});
                EXPECT_EQ(o.boxes, QString(button) == "cmdOn" ? garbledOn : garbledOff);
                EXPECT_TRUE(o.enabled);
                EXPECT_EQ(o.tenths, kTenths);
            }
        }
        // Its own reply: 10 s shown, and off writes it.
        SCOPED_TRACE(shapetest::checksumName(checksum));
        const Opening own = openAndPress(checksum, std::nullopt, "cmdOff");
        EXPECT_EQ(own.lblTime, "10");
        EXPECT_EQ(own.sent, QStringList{"~013064"});
        EXPECT_EQ(own.boxes, QStringList{});
    }
}

}  // namespace
