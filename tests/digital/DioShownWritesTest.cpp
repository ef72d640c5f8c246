// A click on an output lamp shows the new output once the module has
// acknowledged the write; after a refusal or no answer the lamp stays as it
// was and the user is told.  In every dialog of the digital design.
#include "DioShownWrites.h"

using namespace dioshown;

namespace {

struct ShownLampCase {
    int outputs;    // the module's outputs when the panel opens
    int lamp;       // the lamp clicked
    QString write;  // the output write as it goes out
    int written;    // the outputs it carries
};

const ShownLampCase kShownLampCases[] = {
    {0x01, 4, "@0111", 0x11},  // an unlit lamp
    {0x11, 4, "@0101", 0x01},  // a lit one
};

TEST(DioShownWrites, LampShowsTheOutputOnceAcknowledged)
{
    forEachDesign([](auto design) {
        using Bench = typename decltype(design)::Bench;
        for (const ShownLampCase& c : kShownLampCases) {
            for (const Reply reply : kReplies) {
                SCOPED_TRACE((design.model + " " + c.write + ", " + replyName(reply)).toStdString());
                Bench b;
                auto& m = b.add(design.model);
                m.setOutputState(c.outputs);
                scriptReply(m, c.write, reply);
                b.open();
                QString before, after, atMessage = "(no message)";
                QStringList sent;
                b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                    atMessage = b.lamps("imgDOled", 8);
                    return QMessageBox::Ok;
                };
                b.extend({[&] {
                    before = b.lamps("imgDOled", 8);
                    b.sim.port().clearTranscript();
                    b.clickLamp(c.lamp);
                    sent = b.transcript();
                    after = b.lamps("imgDOled", 8);
                    dlgtest::click(*b.dlg, "cmdextralexit");
                }});
                const bool taken = reply == Reply::Ack;
                EXPECT_EQ(before, bits(c.outputs, 8));
                EXPECT_EQ(sent, frames({c.write}));
                EXPECT_EQ(after, bits(taken ? c.written : c.outputs, 8));
                EXPECT_EQ(boxTexts(b.boxes), boxesFor(reply));
                // The lamp is back (never changed) when the message appears.
                EXPECT_EQ(atMessage, taken ? QString("(no message)") : before);
                EXPECT_EQ(m.outputState(), taken ? c.written : c.outputs);
                EXPECT_FALSE(b.dlg->isClosing());
            }
        }
    });
}

// A port that vanishes under the write: the lamp stays, the user is told
// once, and the status loop ends.
TEST(DioShownWrites, LostPortIsToldOnce)
{
    forEachDesign([](auto design) {
        using Bench = typename decltype(design)::Bench;
        SCOPED_TRACE(design.model.toStdString());
        Bench b;
        b.add(design.model).setOutputState(0x01);
        b.open();
        QString before, after;
        b.extend({[&] {
            before = b.lamps("imgDOled", 8);
            b.sim.port().setVanished(true);
            b.clickLamp(4);
            after = b.lamps("imgDOled", 8);
        }});
        EXPECT_EQ(before, bits(0x01, 8));
        EXPECT_EQ(after, before);
        EXPECT_EQ(boxTexts(b.boxes), QStringList{kSilentBox});
        EXPECT_FALSE(child<QPushButton>(*b.dlg, "cmdDILOOPstop")->isEnabled());
        EXPECT_FALSE(b.dlg->isClosing());
    });
}

}  // namespace
