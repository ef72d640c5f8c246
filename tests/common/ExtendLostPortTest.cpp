// Extend Control on a port that has gone: the user is told, and the dialog is
// left as Close extend leaves it (Setting and Extend Control usable, the
// panel closed, no loop), so that once the port is back Extend Control opens
// the panel and polls.  One model of each design that opens its panel with a
// status loop.
#include "ModuleDialogBench.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// What the window offers once Extend Control has ended.
struct Offer {
    int width = 0;
    bool setting = false, extendControl = false, exit = false, nameBox = false, loopFlag = false, busy = false;

    static Offer of(zr::ModuleDialog& d, const QString& loopStop)
    {
        return {d.width(),
                dlgtest::isEnabled(d, "cmdset"),
                dlgtest::isEnabled(d, "cmdControl"),
                dlgtest::isEnabled(d, "cmdexit"),
                dlgtest::isEnabled(d, "txtname(0)"),
                dlgtest::isEnabled(d, loopStop),
                d.isBusy()};
    }
    bool operator==(const Offer&) const = default;
};

void PrintTo(const Offer& o, std::ostream* os)
{
    *os << "{width " << o.width << ", Setting " << o.setting << ", Extend Control " << o.extendControl << ", Exit "
        << o.exit << ", name box " << o.nameBox << ", loop flag " << o.loopFlag << ", busy " << o.busy << "}";
}

struct Design {
    const char* model;
    const char* loopStop;  // the loop-stop control
};

const Design kDesigns[] = {
    {"6417", "cmdAILOOPstop"},    // analog input
    {"6417M", "cmdAILOOPstop"},   // analog input, Modbus line
    {"6417HM", "cmdAILOOPstop"},  // per-channel input
    {"6415", "cmdAILOOPstop"},    // RTD
    {"6415H", "cmdAILOOPstop"},   // RTD, H line
    {"6412", "cmdAILOOPstop"},    // alarms
    {"6416", "cmdAILOOPstop"},    // excitation
    {"6480D", "cmdAILOOPstop"},   // counter
    {"6422", "cmdAILOOPstop"},    // analog output
    {"6424HM", "cmdAILOOPstop"},  // analog output, H line (Exit held while the panel opens)
    {"6450D", "cmdDILOOPstop"},   // digital I/O
    {"6450H", "cmdDILOOPstop"},   // digital I/O, H line
};

TEST(ExtendLostPort, DialogIsLeftAsCloseExtendLeavesItAndWorksOnceThePortIsBack)
{
    for (const Design& c : kDesigns) {
        SCOPED_TRACE(c.model);
        mdtest::Bench b;
        auto d = b.open(c.model);
        ASSERT_TRUE(d);
        const int narrow = d->width();

        // The port is gone when Extend Control is clicked.
        b.sim.port().setVanished(true);
        dlgtest::click(*d, "cmdControl");
        const Offer lost = Offer::of(*d, c.loopStop);
        const std::vector<zr::MessageBoxRecord> told = b.boxes.boxes;
        EXPECT_EQ(b.sim.port().transcript(), QStringList{});  // nothing reached the line
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, dlgtest::kCantFind);
        EXPECT_EQ(told[0].title, "Note!");
        EXPECT_EQ(told[0].icon, zr::Icon::Warning);
        EXPECT_FALSE(d->isClosing());

        // The port is back: Extend Control opens the panel and polls; Close
        // extend ends it.
        b.sim.port().setVanished(false);
        b.boxes.clear();
        bool polled = false;
        int wide = 0;
        dlgtest::clickLooping(*d, dlgtest::child<QPushButton>(*d, "cmdControl"),
                              {{[&] {
                                    // Events come through between two passes of the loop.
                                    return !d->isBusy() && dlgtest::isEnabled(*d, c.loopStop) && d->width() > narrow;
                                },
                                [&] {
                                    polled = true;
                                    wide = d->width();
                                    dlgtest::click(*d, "cmdextralexit");
                                }}},
                              {QString::fromLatin1(c.loopStop), zrtest::kGuardMs, true});
        EXPECT_TRUE(polled);
        EXPECT_GT(wide, narrow);
        EXPECT_TRUE(b.sim.port().transcript().contains("9600,n,8,1|~010\r"));
        EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" | ").toStdString();

        // What the lost port left is what Close extend leaves (the panel
        // closed: the width Close extend gives).
        EXPECT_EQ(lost, Offer::of(*d, c.loopStop));
        dlgtest::click(*d, "cmdexit");
        EXPECT_TRUE(d->isClosing());
    }
}

// Detect on the open panel (after Stop Detect) with the port gone: the user is
// told once, the panel stays open with its Detect ready for another try, and
// Close extend ends it as ever.
TEST(ExtendLostPort, DetectOnTheOpenPanelKeepsThePanel)
{
    const std::pair<const char*, const char*> kModels[] = {{"6417", "Detect"}, {"6480D", "Detect"},
                                                           {"6422", "Start Detect"}};
    for (const auto& [model, stopped] : kModels) {
        SCOPED_TRACE(model);
        mdtest::Bench b;
        auto d = b.open(model);
        ASSERT_TRUE(d);
        const int narrow = d->width();
        int wide = 0;
        dlgtest::clickLooping(*d, dlgtest::child<QPushButton>(*d, "cmdControl"),
                              {{[&] { return !d->isBusy() && dlgtest::isEnabled(*d, "cmdAILOOPstop"); },
                                [&] {
                                    wide = d->width();
                                    dlgtest::click(*d, "cmdStopDetect");
                                }}},
                              {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
        ASSERT_GT(wide, narrow);

        b.sim.port().setVanished(true);
        b.sim.port().clearTranscript();
        dlgtest::click(*d, "cmdStopDetect");
        EXPECT_EQ(b.sim.port().transcript(), QStringList{});
        ASSERT_EQ(b.boxes.boxes.size(), 1u);
        EXPECT_EQ(b.boxes.boxes[0].text, dlgtest::kCantFind);
        EXPECT_EQ(d->width(), wide);
        EXPECT_FALSE(d->isBusy());
        EXPECT_FALSE(dlgtest::isEnabled(*d, "cmdAILOOPstop"));
        EXPECT_FALSE(d->isClosing());
        // Stopped: the next press reads again.
        EXPECT_EQ(dlgtest::textOf(*d, "cmdStopDetect"), QString(stopped));

        b.sim.port().setVanished(false);
        dlgtest::click(*d, "cmdextralexit");
        EXPECT_TRUE(dlgtest::isEnabled(*d, "cmdset"));
        EXPECT_TRUE(dlgtest::isEnabled(*d, "cmdControl"));
        EXPECT_LT(d->width(), wide);
        dlgtest::click(*d, "cmdexit");
        EXPECT_TRUE(d->isClosing());
    }
}

// A running loop whose port goes: the user is told once, the loop ends with
// the panel open, and its button reads as after Stop Detect, so that once
// the port is back one press reads the module again (and the button reads
// as a running loop's).
TEST(ExtendLostPort, ALoopThePortEndedIsReadAgainByOnePress)
{
    struct Loop {
        const char* model;
        const char* stopped;    // the caption once the loop has ended
        const char* restarted;  // the caption once the press has started it again
    };
    const Loop kLoops[] = {
        {"6417", "Detect", "Stop"},  {"6417HM", "Detect", "Stop"}, {"6415", "Detect", "Stop"},
        {"6415H", "Detect", "Stop"}, {"6412", "Detect", "Stop"},   {"6416", "Detect", "Stop"},
        {"6480D", "Detect", "Stop"}, {"6424", "Detect", "Stop"},   {"6422", "Start Detect", "Stop Detect"},
        {"6424HM", "Start Detect", "Stop Detect"},
    };
    for (const Loop& c : kLoops) {
        SCOPED_TRACE(c.model);
        mdtest::Bench b;
        auto d = b.open(c.model);
        ASSERT_TRUE(d);
        const int narrow = d->width();
        auto looping = [&] { return !d->isBusy() && dlgtest::isEnabled(*d, "cmdAILOOPstop") && d->width() > narrow; };

        // The device goes while the loop runs: its next pass finds it gone.
        dlgtest::clickLooping(*d, dlgtest::child<QPushButton>(*d, "cmdControl"),
                              {{looping, [&] { b.sim.port().setVanished(true); }}},
                              {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
        const int wide = d->width();
        EXPECT_GT(wide, narrow);
        EXPECT_FALSE(dlgtest::isEnabled(*d, "cmdAILOOPstop"));
        EXPECT_EQ(b.boxes.texts(), QStringList{dlgtest::kCantFind});
        EXPECT_EQ(dlgtest::textOf(*d, "cmdStopDetect"), QString(c.stopped));
        EXPECT_FALSE(d->isClosing());

        // The device is back: one press reads the module again and polls.
        b.sim.port().setVanished(false);
        b.sim.port().clearTranscript();
        b.boxes.clear();
        QString caption;
        dlgtest::clickLooping(*d, dlgtest::child<QPushButton>(*d, "cmdStopDetect"),
                              {{looping,
                                [&] {
                                    caption = dlgtest::textOf(*d, "cmdStopDetect");
                                    dlgtest::click(*d, "cmdextralexit");
                                }}},
                              {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
        EXPECT_EQ(caption, QString(c.restarted));
        EXPECT_TRUE(b.sim.port().transcript().contains("9600,n,8,1|~010\r"));
        EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" | ").toStdString();
        dlgtest::click(*d, "cmdexit");
        EXPECT_TRUE(d->isClosing());
    }
}

}  // namespace
