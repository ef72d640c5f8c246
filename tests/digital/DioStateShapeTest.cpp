// The state read of the digital dialogs ($AA6) reports the outputs only in a
// reply of its exact form: "!", the outputs, the inputs, "00".  One that
// gained a character ("!0050000" for outputs 05 would read as all off) or
// lost or garbled one reports no outputs: a click on DO1 sends nothing
// (@0102 would switch DO0 and DO2 off) and tells the user, in every dialog
// of the digital design, with the checksum on and off.
#include "DioShownWrites.h"

#include "tests/support/ForeignReplyFixtures.h"

using namespace dioshown;
using dlgtest::withoutReads;
using shapetest::BadReply;

namespace {

const QString kOutputsUnreadBox =
    "The module has not reported its outputs yet, so nothing was sent. | Error message! | error";

template <class Dialog, class M>
struct ShapeBench : dlgtest::DiLoopBench<Dialog, M> {
    M& add(const QString& model, bool checksum)
    {
        M& m = this->addModule(sim::ModuleSetup{model, 1, 9600, checksum, 0});
        m.setInputs(0x00);
        m.setOutputState(0x05);
        return m;
    }
};

// Outputs 05 and inputs 00 as every model here sends them ("!050000"), with
// one character gained, lost or garbled.
const BadReply kBadStates[] = {
    {"one character gained", QStringLiteral("!0050000")},
    {"one character lost", QStringLiteral("!05000")},
    {"one character garbled", QStringLiteral("!0Z0000")},
};

// What a click showed and did, as plain text (this folder's tests print
// Qt's texts as bytes).
struct Clicked {
    std::string lamps;  // the output lamps when the user clicks
    std::string sent;   // what the click sent (state reads left out), one frame a line
    std::string told;   // the message boxes, one a line
};

template <class Bench>
Clicked clickDo1(const QString& model, bool checksum, const std::optional<QString>& stateReply, int& outputs)
{
    Bench b;
    auto& m = b.add(model, checksum);
    if (stateReply)
        shapetest::answerWith(m, {{"$016", *stateReply}});
    b.open();
    Clicked c;
    b.extend({[&] {
        c.lamps = b.lamps("imgDOled", 8).toStdString();
        b.sim.port().clearTranscript();
        b.boxes.clear();
        b.clickLamp(1);
        c.sent = shapetest::commands(withoutReads(b.transcript()), checksum).join('\n').toStdString();
        c.told = boxTexts(b.boxes).join('\n').toStdString();
        dlgtest::click(*b.dlg, "cmdextralexit");
    }});
    outputs = m.outputState();
    return c;
}

template <class Bench>
void checkDesign(const QString& model)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const BadReply& r : kBadStates) {
            SCOPED_TRACE(QString("%1, %2 (%3), %4")
                             .arg(model, r.how, r.text, shapetest::checksumName(checksum))
                             .toStdString());
            int outputs = -1;
            const Clicked c = clickDo1<Bench>(model, checksum, r.text, outputs);
            EXPECT_EQ(c.sent, "");
            EXPECT_EQ(c.told, kOutputsUnreadBox.toStdString());
            EXPECT_EQ(outputs, 0x05);
        }
        // The module's own reply: DO1 goes on beside DO0 and DO2.
        SCOPED_TRACE(QString("%1, its own reply, %2").arg(model, shapetest::checksumName(checksum)).toStdString());
        int outputs = -1;
        const Clicked c = clickDo1<Bench>(model, checksum, std::nullopt, outputs);
        EXPECT_EQ(c.lamps, bits(0x05, 8).toStdString());
        EXPECT_EQ(c.sent, "@0107");
        EXPECT_EQ(c.told, "");
        EXPECT_EQ(outputs, 0x07);
    }
}

TEST(DioStateShape, AStateReplyOfAnotherLengthLetsNoOutputClickWrite)
{
    checkDesign<ShapeBench<zr::DIOsetup, sim::DigitalModule>>("6450");
    checkDesign<ShapeBench<zr::ZR645155setup, sim::DigitalLogicModule>>("6455");
    checkDesign<ShapeBench<zr::ZR6450Hsetup, sim::Digital8Module>>("6450H");
    checkDesign<ShapeBench<zr::ZR6465Hsetup, sim::RelayModule>>("6465H");
}

}  // namespace
