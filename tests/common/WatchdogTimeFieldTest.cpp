// The host watchdog dialog takes the module's time only from a whole time
// field: a reply cut short or one character longer, one with a stray
// character in the field, or one that is another module's frame leaves the
// time unknown, with the checksum off and on.  Then the time is
// not shown as read, on and off do not send it, and the user is told as for
// a garbled reply; the next opening that gets a whole reply reads and writes
// as usual.
#include "WatchdogPress.h"

#include "dialogs/common/Watchdogform.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "sim/Watchdog.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/ReplyFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Module = simtest::Scripted<sim::WatchdogModule>;

// The module holds its host watchdog on at 10 s ("64"): ~012 answers !01164.
constexpr int kTimeTenths = 0x64;

using Opening = watchdogtest::Press;

class WatchdogTimeField : public ::testing::Test {
protected:
    Module& module()
    {
        if (!m_) {
            m_ = &sim.bus.add(std::make_unique<Module>(sim::ModuleSetup{"6466", 1, 9600, checksum, 0}));
            sim.select(*m_);
            sim.port().open();
        }
        return *m_;
    }

    // Opens the dialog for module 01 with the model name 6466, its ~012
    // answered by `reply` (nullopt: the module's own reply), and presses
    // `button` without typing a time.
    Opening open(const std::optional<QString>& reply, const char* button)
    {
        Module& m = module();
        m.watchdog().set(true, kTimeTenths);
        if (reply)
            m.replies["~012"] = *reply;
        else
            m.replies.erase("~012");
        return watchdogtest::pressInWatchdogForm(sim, modals, boxes, "6466", button, checksum);
    }

    // A reply whose length is not the form's: the time is neither shown as
    // read nor written by on and off, and the user is told as for a garbled
    // reply.  "!011064" (one character gained) would read 0.6 s.
    void expectOtherLengthsAreNoTime()
    {
        const std::pair<const char*, QString> replies[] = {
            {"one character gained", "!011064"},
            {"one character lost", "!0116"},
            {"one character garbled", "!011Z4"},
        };
        const QStringList garbledOn = open(QString("!01ZZZ"), "cmdOn").boxes;
        const QStringList garbledOff = open(QString("!01ZZZ"), "cmdOff").boxes;
        for (const auto& [what, reply] : replies) {
            for (const char* button : {"cmdOn", "cmdOff"}) {
                SCOPED_TRACE(QString("%1 (%2), %3").arg(what, reply, button).toStdString());
                const Opening o = open(reply, button);
                EXPECT_NE(o.lblTime, QString("0.6"));
                EXPECT_NE(o.txtTime, QString("0.6"));
                EXPECT_EQ(o.sent, QStringList{});
                EXPECT_EQ(o.boxes, QString(button) == "cmdOn" ? garbledOn : garbledOff);
                EXPECT_TRUE(module().watchdog().enabled());
                EXPECT_EQ(module().watchdog().tenths(), kTimeTenths);
            }
        }
        // The module's own reply: 10 s shown, and off writes it.
        const Opening own = open(std::nullopt, "cmdOff");
        EXPECT_EQ(own.lblTime, "10");
        EXPECT_EQ(own.sent, QStringList{"~013064"});
        EXPECT_EQ(own.boxes, QStringList{});
    }

    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;
    // The module's checksum, set before its first use.
    bool checksum = false;
    Module* m_ = nullptr;
};

TEST_F(WatchdogTimeField, AWholeTimeFieldIsReadAndWritten)
{
    const std::pair<const char*, QString> presses[] = {{"cmdOn", "~013164"}, {"cmdOff", "~013064"}};
    for (const auto& [button, frame] : presses) {
        SCOPED_TRACE(button);
        const Opening o = open(QString("!01164"), button);
        EXPECT_EQ(o.lblTime, "10");
        EXPECT_EQ(o.txtTime, "10");
        EXPECT_EQ(o.sent, QStringList{frame});
        EXPECT_EQ(o.boxes, QStringList{});
    }
}

TEST_F(WatchdogTimeField, ATimeFieldNotWholeIsNeitherShownNorWritten)
{
    struct Case {
        const char* what;
        QString reply;    // to ~012, CR added by the module
        QString misread;  // what the time characters would give taken as they stand
    };
    const Case cases[] = {
        {"one character lost", "!0116", "0.6"},
        {"a letter in the field", "!0116Z", "0.6"},
        {"a blank in the field", "!0116 ", "0.6"},
        {"one character lost, another module's frame after it", "!0116\r!02132", "0.6"},
    };
    // How the dialog tells a reply whose time characters are no number at all.
    QStringList garbledOn, garbledOff;
    {
        const Opening on = open(QString("!01ZZZ"), "cmdOn");
        const Opening off = open(QString("!01ZZZ"), "cmdOff");
        EXPECT_EQ(on.sent, QStringList{});
        EXPECT_EQ(off.sent, QStringList{});
        garbledOn = on.boxes;
        garbledOff = off.boxes;
    }
    for (const Case& c : cases) {
        for (const char* button : {"cmdOn", "cmdOff"}) {
            SCOPED_TRACE(QString("%1, %2").arg(c.what, button).toStdString());
            const Opening o = open(c.reply, button);
            EXPECT_NE(o.lblTime, c.misread) << "a time the module did not report is shown as read";
            EXPECT_NE(o.txtTime, c.misread) << "a time the module did not report is offered for writing";
            EXPECT_EQ(o.sent, QStringList{}) << "on and off sent a time the module did not report";
            EXPECT_EQ(o.boxes, QString(button) == "cmdOn" ? garbledOn : garbledOff)
                << "not told as for a garbled reply";
            EXPECT_TRUE(module().watchdog().enabled());
            EXPECT_EQ(module().watchdog().tenths(), kTimeTenths);

            // The next opening reads the whole field and off writes it.
            const Opening again = open(std::nullopt, "cmdOff");
            EXPECT_EQ(again.lblTime, "10");
            EXPECT_EQ(again.sent, QStringList{"~013064"});
            EXPECT_EQ(again.boxes, QStringList{});
        }
    }
}

// The 6412 family's time stands at characters 4 and 5: "!AA" and the time
// alone, or with one more digit after it, is whole; a character lost or
// one more is no time.
TEST(WatchdogTimeOf6412, TheTimeAloneOrWithADigitAfterIt)
{
    struct Case {
        QString reply;
        QString shown;   // lblTime
        QStringList sent;  // by Off
    };
    const Case cases[] = {
        {"!0164", "10", {"~013064"}},
        {"!01641", "10", {"~013064"}},
        {"!016", "0", {}},
        {"!016410", "0", {}},
    };
    for (const bool checksum : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1, checksum %2").arg(c.reply, checksum ? "on" : "off").toStdString());
            simtest::SimHost sim;
            zr::MessageRecorder boxes;
            dlgtest::ModalScript modals;
            auto& m = sim.bus.add(std::make_unique<Module>(sim::ModuleSetup{"6412", 1, 9600, checksum, 0}));
            sim.select(m);
            sim.port().open();
            m.watchdog().set(true, kTimeTenths);
            m.replies["~012"] = c.reply;
            const Opening o = watchdogtest::pressInWatchdogForm(sim, modals, boxes, "6412", "cmdOff", checksum);
            EXPECT_EQ(o.lblTime, c.shown);
            EXPECT_EQ(o.sent, c.sent);
            EXPECT_EQ(m.watchdog().tenths(), kTimeTenths);
        }
    }
}

TEST_F(WatchdogTimeField, ATimeFieldOfAnotherLengthIsNoTime)
{
    expectOtherLengthsAreNoTime();
}

TEST_F(WatchdogTimeField, ATimeFieldOfAnotherLengthIsNoTimeWithTheChecksumOn)
{
    checksum = true;
    expectOtherLengthsAreNoTime();
}

}  // namespace
