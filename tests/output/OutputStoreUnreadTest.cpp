// The power-on and safe value buttons of the analog output dialogs make the
// module keep its present outputs.  While an output's value was not reported
// in this opening (its read unanswered, refused or garbled, its slider
// disabled) nobody has seen what would be stored: both buttons send nothing
// and tell the user.  Once every output was read, each button sends its
// stores, one per output, as before.
#include "OutputBench.h"

#include "tests/support/ReplyFixtures.h"

using namespace outtest;

namespace {

using Module = simtest::Scripted<sim::OutputModule>;

int outputCount(const QString& model)
{
    if (model == "6421")
        return 1;
    return model == "6422" ? 2 : 4;
}

// The command of channel `ch`: the one-output module has no channel digit.
QString perChannel(const QString& model, const QString& command, int ch)
{
    return outputCount(model) == 1 ? command : command + QString::number(ch);
}

QStringList stores(const QString& model, const QString& command)
{
    QStringList out;
    for (int ch = 0; ch < outputCount(model); ++ch)
        out << perChannel(model, command, ch);
    return out;
}

// The frames of the transcript (settings and CR removed) that store values.
QStringList storeFrames(Bench& b)
{
    QStringList out;
    for (const QString& e : b.sim.port().transcript()) {
        const QString f = e.section('|', 1).chopped(1);
        if (f.startsWith("$014") || f.startsWith("~015"))
            out << f;
    }
    return out;
}

// Outputs standing at 5, 6, 7 and 8 (mA in the default range); the stored
// values differ from them.
void standing(Module& m, int outputs)
{
    for (int ch = 0; ch < outputs; ++ch) {
        m.setOutput(ch, 5 + ch);
        m.setPowerOn(ch, 1);
        m.setSafe(ch, 2);
    }
}

struct UnreadCase {
    const char* what;
    QString model;
    int channel;                   // the output whose value read fails
    std::optional<QString> reply;  // its reply
};

const UnreadCase kUnread[] = {
    {"6421, unanswered", "6421", 0, std::nullopt},
    {"6421, refused", "6421", 0, QString("?01")},
    {"6422, garbled", "6422", 0, QString("!01Z")},
    {"6422, output 1 refused", "6422", 1, QString("?01")},
    {"6424, unanswered", "6424", 0, std::nullopt},
    {"6424, output 3 garbled", "6424", 3, QString("!01+1Z")},
    {"6424H, refused", "6424H", 0, QString("?01")},
    {"6424HM, garbled", "6424HM", 0, QString("!01+1Z")},
    {"6424HM, output 2 unanswered", "6424HM", 2, std::nullopt},
};

TEST(OutputStoreUnread, StoreButtonsSendNothingWhileAnOutputWasNotRead)
{
    for (const UnreadCase& c : kUnread) {
        SCOPED_TRACE(c.what);
        Bench b;
        Module& m = replytest::addScripted<sim::OutputModule>(b.sim, c.model);
        const int outputs = outputCount(c.model);
        standing(m, outputs);
        m.replies[perChannel(c.model, "$016", c.channel)] = c.reply;
        auto d = openFor(b);
        ASSERT_TRUE(d);
        const QString slider = c.model == "6422" ? QString("Slider%1").arg(c.channel + 1)
                                                 : QString("Slider(%1)").arg(c.channel);
        bool sliderEnabled = true;
        QStringList sent, toldPowerOn, toldSafe;
        whileDetecting(b, *d, [&] {
            sliderEnabled = dlgtest::isEnabled(*d, slider);
            b.sim.port().clearTranscript();
            b.boxes.boxes.clear();
            dlgtest::click(*d, "cmdPoweron");
            toldPowerOn = b.boxes.texts();
            b.boxes.boxes.clear();
            dlgtest::click(*d, "cmdSafe");
            toldSafe = b.boxes.texts();
            sent = storeFrames(b);
        });
        EXPECT_FALSE(sliderEnabled) << "the output's value was read after all";
        EXPECT_EQ(sent, QStringList{});
        EXPECT_EQ(toldPowerOn.size(), 1) << "Power on value told the user nothing";
        EXPECT_EQ(toldSafe.size(), 1) << "Safe value told the user nothing";
        for (int ch = 0; ch < outputs; ++ch) {
            EXPECT_DOUBLE_EQ(m.powerOn(ch), 1) << "output " << ch;
            EXPECT_DOUBLE_EQ(m.safe(ch), 2) << "output " << ch;
        }
    }
}

// Every output read: the stores go out as they always did, and the module
// keeps the outputs the window showed.
TEST(OutputStoreUnread, StoreButtonsSendTheirStoresOnceEveryOutputWasRead)
{
    for (const QString model : {"6421", "6422", "6424", "6424H", "6424HM"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        Module& m = replytest::addScripted<sim::OutputModule>(b.sim, model);
        const int outputs = outputCount(model);
        standing(m, outputs);
        auto d = openFor(b);
        ASSERT_TRUE(d);
        QStringList powerOnSent, safeSent;
        whileDetecting(b, *d, [&] {
            b.sim.port().clearTranscript();
            dlgtest::click(*d, "cmdPoweron");
            powerOnSent = storeFrames(b);
            b.sim.port().clearTranscript();
            dlgtest::click(*d, "cmdSafe");
            safeSent = storeFrames(b);
        });
        EXPECT_EQ(powerOnSent, stores(model, "$014"));
        EXPECT_EQ(safeSent, stores(model, "~015"));
        EXPECT_EQ(b.boxes.texts(), QStringList{});
        for (int ch = 0; ch < outputs; ++ch) {
            EXPECT_DOUBLE_EQ(m.powerOn(ch), 5 + ch) << "output " << ch;
            EXPECT_DOUBLE_EQ(m.safe(ch), 5 + ch) << "output " << ch;
        }
    }
}

}  // namespace
