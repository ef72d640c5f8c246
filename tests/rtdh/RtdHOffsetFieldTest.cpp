// The H-line dialogs take the offsets only from a whole offsets reply: "!"
// and six fields that stand one after the other with nothing between them,
// so one character lost or one too many shifts every later field: such a
// reply leaves every offset unknown, and a stray character in a field
// leaves that field's offset unknown.  No box shows a shifted value as read,
// no set of an unknown offset (nor a spinner step from it and a set) sends
// anything, and the user is told as for a garbled reply.  The panel's next
// opening that gets a whole reply reads and sets as usual.
#include "RtdHBench.h"

#include "tests/support/ReplyFixtures.h"

#include <QScrollBar>

#include <map>

using namespace rtdhtest;

namespace {

using Module = simtest::Scripted<sim::RtdHModule>;

// A column of offsets: its read, boxes, spinners, set buttons and write.
struct Column {
    const char* what;
    QString read;     // "$019R"
    QString box;      // "txtOffsetO"
    QString spinner;  // "VsOffsetO"
    QString set;      // "cmdOffsetO"
    QString whole;    // the module's whole reply: channel 0 at 0.1, channel 1 at 1.2, the rest 0
    QString shown1;   // channel 1's box after the whole reply
    QString write1;   // channel 1's set after the whole reply
    QString garbled;  // a reply with no number in any field
};

const Column kResistance = {"resistance", "$019R", "txtOffsetO", "VsOffsetO", "cmdOffsetO",
                            "!001012000000000000", "01.2", "$019C1R012", "!" + QString(18, 'Z')};
const Column kTemperature = {"temperature", "$019T", "txtOffset", "VsOffset", "cmdOffset",
                             "!+001+012+000+000+000+000", "+01.2", "$019C1T+012", "!" + QString(24, 'Z')};

const QStringList kModels = {"6415H", "6436H", "6436M"};

// What one press of a set showed: the offset writes it sent (settings and CR
// removed) and the message boxes ("text | title | icon").
struct Press {
    QStringList sent;
    QStringList boxes;
};

struct Panel {
    QStringList shown;     // the six boxes as the panel opened
    QList<Press> presses;  // the sets of channels 0 to 5; then, on channel 1, a spinner step and its set
};

// Channel 0 at 0.1, channel 1 at 1.2, the rest at 0, in both columns.
void holdOffsets(Module& m)
{
    for (int n = 0; n < 6; ++n) {
        const int tenths = n == 0 ? 1 : n == 1 ? 12 : 0;
        m.setResistanceOffset(n, tenths);
        m.setTemperatureOffset(n, tenths);
    }
}

Module& addModule(Bench& b, const QString& model)
{
    Module& m = addH<Module>(b, model);
    holdOffsets(m);
    return m;
}

// Opens the Extend panel once more (the column's read answered by `reply`;
// nullopt: the module's own reply), notes the boxes, and presses the set of
// each channel, then steps channel 1's spinner and presses its set again.
Panel detect(Bench& b, zr::RtdSetupDialog& d, Module& m, const Column& col, const std::optional<QString>& reply)
{
    holdOffsets(m);
    if (reply)
        m.replies[col.read] = *reply;
    else
        m.replies.erase(col.read);
    Panel p;
    b.whileDetecting(d, [&] {
        p.shown = texts(d, col.box.toLatin1().constData(), 6);
        for (int n = 0; n < 7; ++n) {
            b.sim.port().clearTranscript();
            b.boxes.clear();
            if (n == 6)
                child<QScrollBar>(d, col.spinner + "(1)")->setValue(1);
            dlgtest::click(d, QString("%1(%2)").arg(col.set).arg(n == 6 ? 1 : n));
            Press press;
            for (const QString& e : b.sim.port().transcript())
                if (e.section('|', 1).startsWith("$019C"))
                    press.sent << e.section('|', 1).chopped(1);
            press.boxes = replytest::boxTexts(b.boxes);
            p.presses << press;
        }
    }, d.readerPasses() + 1);  // the loop's first pass of this opening
    return p;
}

TEST(RtdHOffsetField, AWholeReplyIsReadAndSet)
{
    for (const Column& col : {kResistance, kTemperature}) {
        for (const QString& model : kModels) {
            SCOPED_TRACE(QString("%1, %2").arg(model, col.what).toStdString());
            Bench b;
            Module& m = addModule(b, model);
            auto d = openFor(b, true);
            ASSERT_TRUE(d);
            const Panel p = detect(b, *d, m, col, col.whole);
            EXPECT_EQ(p.shown[1], col.shown1);
            EXPECT_EQ(p.presses[1].sent, QStringList{col.write1});
            EXPECT_EQ(p.presses[1].boxes, QStringList{});
        }
    }
}

TEST(RtdHOffsetField, AReplyNotWholeShowsAndSetsNoOffset)
{
    const QList<int> kAll = {0, 1, 2, 3, 4, 5};
    struct Case {
        const Column* col;
        const char* what;
        QString reply;
        QString misread1;     // channel 1's box from the characters as they stand ("" none)
        QList<int> unknown;   // the channels whose field is not whole
    };
    const Case cases[] = {
        // First a reply with no number in any field: how the panel tells a
        // set of such a channel is how it must tell every field not whole.
        {&kResistance, "no number in any field", kResistance.garbled, "", kAll},
        {&kTemperature, "no number in any field", kTemperature.garbled, "", kAll},
        // A character lost or one too many shifts every field after it.
        {&kResistance, "one digit lost", "!01012000000000000", "12.0", kAll},
        {&kResistance, "one digit too many", "!0001012000000000000", "10.1", kAll},
        {&kTemperature, "one digit lost", "!+01+012+000+000+000+000", "", kAll},
        // A stray character in channel 1's field.
        {&kResistance, "a letter in channel 1's field", "!0011Z2000000000000", "", {1}},
        {&kResistance, "a blank in channel 1's field", "!00112 000000000000", "01.2", {1}},
    };
    for (const QString& model : kModels) {
        std::map<const Column*, QStringList> garbled;  // the boxes of one set
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1, %2 %3: %4").arg(model, c.col->what, c.what, c.reply).toStdString());
            Bench b;
            Module& m = addModule(b, model);
            auto d = openFor(b, true);
            ASSERT_TRUE(d);
            const Panel p = detect(b, *d, m, *c.col, c.reply);
            if (!c.misread1.isEmpty()) {
                EXPECT_NE(p.shown[1], c.misread1) << "an offset the module did not report is shown as read";
            }
            const bool first = !garbled.count(c.col);
            if (first)
                garbled[c.col] = p.presses[1].boxes;
            for (int i = 0; i < p.presses.size(); ++i) {
                const int n = i == 6 ? 1 : i;
                if (!c.unknown.contains(n))
                    continue;
                SCOPED_TRACE(i == 6 ? std::string("spinner step and set of channel 1")
                                    : "set of channel " + std::to_string(n));
                EXPECT_EQ(p.presses[i].sent, QStringList{}) << "a set sent an offset the module did not report";
                EXPECT_EQ(p.presses[i].boxes, garbled[c.col]) << "not told as for a garbled reply";
            }
            EXPECT_EQ(m.resistanceOffset(1), 12);
            EXPECT_EQ(m.temperatureOffset(1), 12);

            // The next opening of the panel reads the whole reply: channel
            // 1's set writes what the module holds.
            const Panel again = detect(b, *d, m, *c.col, std::nullopt);
            EXPECT_EQ(again.shown[1], c.col->shown1) << "a whole reply read later is not taken";
            EXPECT_EQ(again.presses[1].sent, QStringList{c.col->write1});
            EXPECT_EQ(again.presses[1].boxes, QStringList{});
        }
    }
}

}  // namespace
