// An offset box shows the default it was built with until the module's
// offsets are read.  When that read went unanswered, was refused or came
// back garbled, the box's "set" sends nothing (the user is told), a spinner
// makes no step from it, and the module keeps its offset; once the user
// types an offset, that one is written.  In every dialog with offset boxes:
// the thermocouple line (channel and cold-junction offsets), the RTD
// dialogs and the H line (temperature and resistance offsets).
#include "AnalogBench.h"

#include "dialogs/analog/perchannel/ZR6418setup.h"
#include "dialogs/analog/rtd/ZR643336Psetup.h"
#include "dialogs/analog/rtd/ZR643336setup.h"
#include "dialogs/analog/rtd/ZR6415Hsetup.h"
#include "dialogs/analog/rtd/ZR6415setup.h"
#include "dialogs/analog/rtd/ZR6436Hsetup.h"
#include "sim/PerChannelModule.h"
#include "sim/RtdHModule.h"
#include "sim/RtdModule.h"
#include "tests/support/ReplyFixtures.h"

#include <QScrollBar>
#include <QTest>

using namespace analogtest;
using namespace replytest;

namespace {

enum class Failure { Silent, Refused, Garbled };
const Failure kFailures[] = {Failure::Silent, Failure::Refused, Failure::Garbled};

const char* failureName(Failure f)
{
    switch (f) {
    case Failure::Silent: return "unanswered";
    case Failure::Refused: return "refused";
    case Failure::Garbled: return "garbled";
    }
    return "";
}

// One offset box of a dialog: the read that fills it, a garbled reply to
// that read (cut short before the box's field), the box and its button, what
// the user types and the frame that then goes out, and the module's offset
// before and after.
struct UnreadOffsetBox {
    QString model;
    QString read;
    QString garbled;
    QString box, button, spinner;
    QString typed, frame;
    std::function<void(sim::Module&)> setUp;
    std::function<int(sim::Module&)> stored;
    int before, after;
};

template <class M>
M& as(sim::Module& m)
{
    return static_cast<M&>(m);
}

const QString kOffsetUnread =
    QStringLiteral("Sorry! The module did not report this offset, please type the offset first! | Error message! | error");

std::vector<UnreadOffsetBox> offsetBoxes()
{
    using PC = sim::PerChannelModule;
    using R = sim::RtdModule;
    using H = sim::RtdHModule;
    std::vector<UnreadOffsetBox> v;
    // The thermocouple line: channel 3 holds +1.50 (the default box sends ~0193+0000).
    v.push_back({"6419", "~019", "!01+0000+0000+0000+00", "txtOffset(3)", "cmdOffset(3)", "", "-2.5", "~0193-00FA",
                 [](sim::Module& m) { as<PC>(m).setChannelOffset(3, 150); },
                 [](sim::Module& m) { return as<PC>(m).channelOffset(3); }, 150, -250});
    v.push_back({"6419", "$019", "!01+00", "txtCJCoffset", "cmdCJCset", "", "1", "$019+0064",
                 [](sim::Module& m) { as<PC>(m).setCjcOffset(-75); },
                 [](sim::Module& m) { return as<PC>(m).cjcOffset(); }, -75, 100});
    // The RTD dialogs: channel 2 holds +0.33.
    for (const char* model : {"6415", "6433P", "6436P", "6433", "6436"})
        v.push_back({model, "$01A2", "!01A2R+3", "txtOffset(2)", "cmdOffset(2)", "VsOffset(2)", "+0.5", "$01D2R+50",
                     [](sim::Module& m) { as<R>(m).setOffset(2, 33); },
                     [](sim::Module& m) { return as<R>(m).offset(2); }, 33, 50});
    // The H line: channel 2 holds +1.5 degrees and 12.3 Ohm.
    for (const char* model : {"6415H", "6436H"}) {
        v.push_back({model, "$019T", "!+000+000+0", "txtOffset(2)", "cmdOffset(2)", "VsOffset(2)", "-2.5",
                     "$019C2T-025", [](sim::Module& m) { as<H>(m).setTemperatureOffset(2, 15); },
                     [](sim::Module& m) { return as<H>(m).temperatureOffset(2); }, 15, -25});
        v.push_back({model, "$019R", "!00000012", "txtOffsetO(2)", "cmdOffsetO(2)", "VsOffsetO(2)", "7", "$019C2R070",
                     [](sim::Module& m) { as<H>(m).setResistanceOffset(2, 123); },
                     [](sim::Module& m) { return as<H>(m).resistanceOffset(2); }, 123, 70});
    }
    return v;
}

// Puts a module of the box's model, whose replies can be scripted, on the bus.
Replies& addModule(Bench& b, const QString& model, sim::Module*& module)
{
    if (model == "6419") {
        auto& m = addScripted<sim::PerChannelModule>(b.sim, model);
        module = &m;
        return m.replies;
    }
    if (model.endsWith('H')) {
        auto& m = addScripted<sim::RtdHModule>(b.sim, model);
        module = &m;
        return m.replies;
    }
    auto& m = addScripted<sim::RtdModule>(b.sim, model);
    module = &m;
    return m.replies;
}

std::unique_ptr<zr::AioSetupDialog> openOffsetDialog(Bench& b, const QString& model)
{
    if (model == "6419")
        return b.open<zr::ZR6418setup>();
    if (model == "6415H")
        return b.open<zr::ZR6415Hsetup>();
    if (model == "6436H")
        return b.open<zr::ZR6436Hsetup>();
    if (model == "6415")
        return b.open<zr::ZR6415setup>();
    if (model.endsWith('P'))
        return b.open<zr::ZR643336Psetup>();
    return b.open<zr::ZR643336setup>();
}

// The frames a handler sent, the status loop's reads left out.
QStringList offsetWrites(Bench& b)
{
    QStringList out;
    for (const QString& e : b.sim.port().transcript()) {
        const QString body = e.section('|', 1);
        if (!body.startsWith('#') && body != "$013\r")
            out << e;
    }
    return out;
}

TEST(AioOffsetUnread, SetSendsNothingUntilTheModuleOrTheUserGaveTheOffset)
{
    for (const UnreadOffsetBox& c : offsetBoxes()) {
        for (const Failure failure : kFailures) {
            SCOPED_TRACE(QString("%1 %2 %3").arg(c.model, c.box, failureName(failure)).toStdString());
            Bench b;
            sim::Module* module = nullptr;
            Replies& replies = addModule(b, c.model, module);
            c.setUp(*module);
            replies[c.read] = failure == Failure::Silent    ? std::optional<QString>()
                              : failure == Failure::Refused ? std::optional<QString>("?01")
                                                            : std::optional<QString>(c.garbled);
            auto d = openOffsetDialog(b, c.model);
            QString shownBefore, shownAfterStep;
            QStringList sentUnknown, toldUnknown, sentTyped, toldTyped;
            int storedBetween = 0;
            b.whileDetecting(*d, [&] {
                auto* box = child<QLineEdit>(*d, c.box);
                shownBefore = box->text();
                b.sim.port().clearTranscript();
                if (!c.spinner.isEmpty() && c.model.endsWith('H')) {
                    // The spinner steps from the box: no step from an unread one.
                    child<QScrollBar>(*d, c.spinner)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                }
                shownAfterStep = box->text();
                child<QPushButton>(*d, c.button)->click();
                sentUnknown = offsetWrites(b);
                toldUnknown = boxTexts(b.boxes);
                storedBetween = c.stored(*module);
                // The user's own offset is written.
                b.boxes.clear();
                b.sim.port().clearTranscript();
                box->setFocus();
                box->selectAll();
                QTest::keyClicks(box, c.typed);
                child<QPushButton>(*d, c.button)->click();
                sentTyped = offsetWrites(b);
                toldTyped = boxTexts(b.boxes);
            });
            EXPECT_EQ(shownAfterStep, shownBefore);
            EXPECT_EQ(sentUnknown, QStringList());
            EXPECT_EQ(toldUnknown, QStringList{kOffsetUnread});
            EXPECT_EQ(storedBetween, c.before);
            EXPECT_EQ(sentTyped, frames({c.frame}));
            EXPECT_EQ(toldTyped, QStringList());
            EXPECT_EQ(c.stored(*module), c.after);
        }
    }
}

// The RTD scroll bar sets the offset by its own position: the user's choice,
// written as shown.
TEST(AioOffsetUnread, RtdScrollBarGivesTheOffset)
{
    for (const char* model : {"6415", "6433P", "6433"}) {
        SCOPED_TRACE(model);
        Bench b;
        sim::Module* module = nullptr;
        Replies& replies = addModule(b, model, module);
        replies["$01A1"] = std::nullopt;
        auto d = openOffsetDialog(b, model);
        QStringList sent;
        QString shown;
        b.whileDetecting(*d, [&] {
            child<QScrollBar>(*d, "VsOffset(1)")->triggerAction(QAbstractSlider::SliderSingleStepSub);
            shown = child<QLineEdit>(*d, "txtOffset(1)")->text();
            b.sim.port().clearTranscript();
            child<QPushButton>(*d, "cmdOffset(1)")->click();
            sent = offsetWrites(b);
        });
        EXPECT_EQ(shown, "-0.01");
        EXPECT_EQ(sent, frames({"$01D1R-01"}));
        EXPECT_EQ(boxTexts(b.boxes), QStringList());
    }
}

}  // namespace
