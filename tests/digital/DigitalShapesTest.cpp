// The shapes a digital module may answer in, through every dialog of the
// digital design:
// - the state ($AA6, $AAL1, $AAL0) with the model's own DO and DI fields and
//   nothing after them ("!3C05" for a 6444, "!8001" for a 6451, "!81" for a
//   6452), as well as with the "00" after them;
// - ">" in place of "!AA" after an output write;
// - the company code in two characters ("!0180"): the soft-INIT Setting.
// Each flow sends the same frames and shows the same as against the first
// shape; a reply with one character gained or lost is still no state.
#include "DioShownWrites.h"

#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/ShapeFlows.h"

#include <QTabWidget>

using namespace dioshown;
using dlgtest::withoutReads;

namespace {

struct Shape {
    const char* name;
    sim::ReplyShapes shapes;
};

const Shape kStateShapes[] = {
    {"state of the fields alone", shapeflow::shapeOf(&sim::ReplyShapes::digitalStateBare)},
    {"'>' after an output write", shapeflow::shapeOf(&sim::ReplyShapes::outputWriteGreater)},
};

// What the user saw and what went out: the DI lamps on the three tabs
// (live, latched high, latched low), the DO lamps on each, the DO lamps
// after a click on DO1, the frames other than the state reads, the boxes.
struct Watched {
    QStringList lamps;
    QStringList sent;
    QStringList told;
    int outputs = -1;

    bool operator==(const Watched&) const = default;
};

void PrintTo(const Watched& w, std::ostream* os)
{
    *os << "\n  lamps: " << w.lamps.join(" ; ").toStdString() << "\n  sent: " << w.sent.join(" ; ").toStdString()
        << "\n  told: " << w.told.join(" ; ").toStdString() << "\n  outputs: " << w.outputs;
}

struct StateCase {
    QString model;
    int inputs, outputs;     // channel counts the lamps show
    int rise, live;          // inputs go 0 -> rise -> live before the dialog opens
    int doState;             // the outputs
};

// Inputs: latched high = rise, latched low = rise & ~live, live.
const StateCase kStateCases[] = {
    {"6444", 4, 8, 0x0F, 0x05, 0x3C},   // DO 3C, DI 05: "!3C05"
    {"6452", 8, 0, 0xFF, 0x81, 0},      // "!81"
    {"6441", 14, 0, 0x3FFF, 0x2001, 0}, // four DI digits
    {"6442", 0, 13, 0, 0, 0x1A05},      // four DO digits
    {"6466", 0, 7, 0, 0, 0x45},         // two DO digits: "!45"
    {"6463", 8, 3, 0xF0, 0x30, 0x05},
    {"6451", 16, 0, 0xFFFF, 0x8001, 0}, // "!8001"
    {"6455", 8, 8, 0xF3, 0x81, 0xA5},
    {"6450H", 8, 8, 0xF3, 0x81, 0xA5},
    {"6465H", 5, 5, 0x1F, 0x11, 0x0A},
};

template <class Bench>
Watched watchState(const StateCase& c, bool checksum, const sim::ReplyShapes& shapes)
{
    Bench b;
    auto& m = b.addModule(sim::ModuleSetup{c.model, 1, 9600, checksum, 0});
    if (c.model.startsWith("6450H") || c.model.startsWith("6465H"))
        m.setCompanyCode("8000");
    m.setShapes(shapes);
    if (c.inputs > 0) {
        m.setInputs(0);
        m.setInputs(c.rise);
        m.setInputs(c.live);
    }
    m.setOutputState(c.doState);
    auto& d = b.open();
    auto* tabs = child<QTabWidget>(d, "tabDIStatus");
    Watched w;
    const auto look = [&] {
        w.lamps << b.lamps("imgDIled", c.inputs) + ":" + b.lamps("imgDOled", c.outputs);
    };
    // A model without inputs has no latches to show: its tabs stay.
    const auto tab = [&](int t) {
        if (c.inputs > 0)
            tabs->setCurrentIndex(t);
    };
    b.extend({
        [&] { look(); tab(1); },
        [&] { look(); tab(2); },
        [&] {
            look();
            tab(0);
            if (c.outputs > 1)
                b.clickLamp(1);
        },
        [&] {
            look();
            dlgtest::click(d, "cmdextralexit");
        },
    });
    w.sent = shapetest::commands(withoutReads(b.transcript()), checksum);
    w.told = boxTexts(b.boxes);
    w.outputs = m.outputState();
    return w;
}

template <class Bench>
void checkState(const StateCase& c)
{
    const int latchLow = c.inputs > 0 ? c.rise & ~c.live : 0;
    const int latchHigh = c.inputs > 0 ? c.rise : 0;
    const int clicked = c.doState ^ 0x02;
    const QStringList lamps = {
        bits(c.live, c.inputs) + ":" + bits(c.doState, c.outputs),
        bits(latchHigh, c.inputs) + ":" + bits(c.doState, c.outputs),
        bits(latchLow, c.inputs) + ":" + bits(c.doState, c.outputs),
        bits(c.live, c.inputs) + ":" + bits(c.outputs > 1 ? clicked : c.doState, c.outputs),
    };
    for (const bool checksum : shapetest::kChecksums) {
        SCOPED_TRACE(QString("%1, %2").arg(c.model, shapetest::checksumName(checksum)).toStdString());
        const Watched first = watchState<Bench>(c, checksum, {});
        EXPECT_EQ(first.lamps, lamps);
        EXPECT_EQ(first.told, QStringList());
        if (c.outputs > 1) {
            EXPECT_EQ(first.outputs, clicked);
        }
        for (const Shape& s : kStateShapes) {
            SCOPED_TRACE(s.name);
            EXPECT_EQ(watchState<Bench>(c, checksum, s.shapes), first);
        }
    }
}

class DigitalStateShapes : public ::testing::TestWithParam<StateCase> {};

TEST_P(DigitalStateShapes, TheStateOfTheModelsFieldsAloneAndGreaterAfterAWrite)
{
    const StateCase& c = GetParam();
    if (c.model == "6451" || c.model == "6455")
        checkState<dlgtest::DiLoopBench<zr::ZR645155setup, sim::DigitalLogicModule>>(c);
    else if (c.model == "6450H")
        checkState<dlgtest::DiLoopBench<zr::ZR6450Hsetup, sim::Digital8Module>>(c);
    else if (c.model == "6465H")
        checkState<dlgtest::DiLoopBench<zr::ZR6465Hsetup, sim::RelayModule>>(c);
    else
        checkState<dlgtest::DiLoopBench<zr::DIOsetup, sim::DigitalModule>>(c);
}

INSTANTIATE_TEST_SUITE_P(EveryDesign, DigitalStateShapes, ::testing::ValuesIn(kStateCases),
                         [](const ::testing::TestParamInfo<StateCase>& info) {
                             return info.param.model.toStdString();
                         });

// A state of the model's own fields with one character gained or lost is
// neither shape: no output lamp click writes from it.
TEST(DigitalShapes, AStateOfTheFieldsAloneWithACharacterGainedOrLostIsNoState)
{
    const shapetest::BadReply replies[] = {
        {"one character gained", QStringLiteral("!3C050")},
        {"one character lost", QStringLiteral("!3C0")},
    };
    for (const bool checksum : shapetest::kChecksums) {
        for (const auto& r : replies) {
            SCOPED_TRACE(QString("%1 (%2), %3").arg(r.how, r.text, shapetest::checksumName(checksum)).toStdString());
            DesignBench<zr::DIOsetup, sim::DigitalModule> b;
            auto& m = b.addModule(sim::ModuleSetup{"6444", 1, 9600, checksum, 0});
            m.setShapes(shapeflow::shapeOf(&sim::ReplyShapes::digitalStateBare));
            m.setInputs(0x05);
            m.setOutputState(0x3C);
            shapetest::answerWith(m, {{"$016", r.text}});
            auto& d = b.open();
            QStringList sent, told;
            b.extend({[&] {
                b.sim.port().clearTranscript();
                b.clickLamp(1);
                sent = shapetest::commands(withoutReads(b.transcript()), checksum);
                told = boxTexts(b.boxes);
                dlgtest::click(d, "cmdextralexit");
            }});
            EXPECT_EQ(sent, QStringList());
            EXPECT_EQ(told, QStringList{kOutputsUnreadBox});
            EXPECT_EQ(m.outputState(), 0x3C);
        }
    }
}

// The soft-INIT Setting of a module whose company code comes in two
// characters ("!0180"): INIT open, a new baud rate and checksum.
class CompanyCodeShapes : public ::testing::TestWithParam<const char*> {};

TEST_P(CompanyCodeShapes, ACompanyCodeOfTwoCharactersOpensTheSoftInitSetting)
{
    const sim::ReplyShapes twoCharacters = shapeflow::shapeOf(&sim::ReplyShapes::companyCodeTwoChars);
    const char* model = GetParam();
    for (const bool checksum : shapetest::kChecksums) {
        SCOPED_TRACE(QString("%1, %2").arg(model, shapetest::checksumName(checksum)).toStdString());
        const auto run = [&](const sim::ReplyShapes& shapes) {
            shapeflow::Flow f(model, checksum, shapes, [](sim::Module& m) { m.setCompanyCode("8000"); });
            EXPECT_TRUE(f.open());
            if (f.dlg) {
                dlgtest::choose(*f.dlg, "cmbBaudrate", "19200");
                dlgtest::choose(*f.dlg, "cmbChecksum", checksum ? "Disable" : "Enable");
                f.setting();
            }
            return std::make_pair(f.seen(), f.module->baud());
        };
        const auto four = run({});
        const auto two = run(twoCharacters);
        EXPECT_EQ(two.first, four.first);
        EXPECT_EQ(two.second, 19200);
        const QStringList sent = shapeflow::commandsOf(two.first.frames, checksum);
        const qsizetype t20 = sent.indexOf("~01T20");
        ASSERT_GE(t20, 0) << sent.join(' ').toStdString();
        EXPECT_EQ(sent.value(t20 + 1), "~01I");
        ASSERT_FALSE(two.first.boxes.isEmpty());
        EXPECT_EQ(two.first.boxes.first(),
                  "You successfully changed the configuration settings! Please reboot the module | Note! | "
                  "information");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDesign, CompanyCodeShapes, ::testing::Values("6444", "6455", "6450H", "6465H"));

}  // namespace
