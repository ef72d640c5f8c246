// A Setting right after a command the module left unanswered: a 6417 that
// does not know ReadProtocol (it stays silent to it), and the name's
// acknowledgement lost once (the module took the name: read back, it is
// taken).  The configuration is told done only from its own answer (asked
// once more, right behind itself, where that answer could be another
// command's), and a refusal is told as the refusal; the frames are those
// the module's answering flow sends, and the name's read.  On a paced line handed over
// whole frames and character by character, checksum off and on; every time
// is the line's, on the bus's manual clock.
#include "sim/AnalogModule.h"
#include "tests/e2e/RealPortBench.h"
#include "tests/support/WindowInput.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace settingaftersilence {

using realport::OnSim;
using realport::showList;

using dlgtest::kConfigInit;
using dlgtest::kSuccess;
using dlgtest::kSuccessReboot;

struct Told {
    QStringList frames;  // every frame the dialog wrote
    QStringList boxes;   // "title|text" of every message box
    int baud = 0;        // the module's stored rate afterwards
};

// Opens the 6417's panel, chooses 19200 baud when `newRate` (as the user
// does: Tab to the list, the Down key) and presses Setting; returns once
// the dialog has closed.
Told setting(bool checksum, sim::HandOver h, bool init, bool newRate, bool unknownProtocol, bool nameAckLost)
{
    Told out;
    OnSim s(h);
    s.bench.notes.checksum = checksum;
    auto& m = s.add<sim::AnalogModule>({"6417", 1, 9600, checksum, 0});
    m.setInit(init);
    if (unknownProtocol)
        m.addReplyFault(sim::ReplyFault::lose("$01P", 0));
    if (nameAckLost)
        m.addReplyFault(sim::ReplyFault::lose("~01O*"));
    if (!s.bench.open(m)) {
        ADD_FAILURE() << "the dialog did not open";
        return out;
    }
    zr::ModuleDialog& d = *s.bench.dlg;
    if (newRate) {
        auto* rate = dlgtest::child<QComboBox>(d, "cmbBaudrate");
        EXPECT_NE(rate, nullptr);
        if (!rate)
            return out;
        rate->setFocus(Qt::TabFocusReason);
        wintest::keyPress(&d, Qt::Key_Down);
        wintest::keyRelease(&d, Qt::Key_Down);
        dlgtest::pumpUntil([&] { return rate->currentText() == "19200"; });
        EXPECT_EQ(rate->currentText(), "19200");
    }
    wintest::click(dlgtest::find(d, "cmdset"));
    EXPECT_TRUE(dlgtest::pumpUntil([&] { return !d.isVisible(); })) << "the Setting never ended";
    out.frames = s.bench.notes.bodies();
    out.boxes = realport::titledTexts(s.bench.boxes);
    out.baud = m.baud();
    return out;
}

void checkSettingsAfterSilence(sim::HandOver h)
{
    const struct {
        const char* what;
        bool init;
        bool newRate;
        QString told;
    } outcomes[] = {
        {"the same configuration", false, false, "Note!|" + kSuccess},
        {"a new rate, INIT grounded", true, true, "Note!|" + kSuccessReboot},
        {"a new rate refused without INIT", false, true, "Error message!|" + kConfigInit},
    };
    const struct {
        const char* what;
        bool unknownProtocol;
        bool nameAckLost;
    } silences[] = {
        {"ReadProtocol unknown to the module", true, false},
        {"the name's acknowledgement lost", false, true},
        {"ReadProtocol unknown and the name's acknowledgement lost", true, true},
    };
    for (const bool checksum : {false, true}) {
        for (const auto& o : outcomes) {
            const Told answered = setting(checksum, h, o.init, o.newRate, false, false);
            ASSERT_EQ(answered.boxes, QStringList{o.told}) << o.what;
            ASSERT_EQ(answered.frames.filter(QRegularExpression("^%")).size(), 1) << showList(answered.frames).toStdString();
            ASSERT_TRUE(answered.frames.last().startsWith("%")) << showList(answered.frames).toStdString();
            for (const auto& sl : silences) {
                SCOPED_TRACE(QString("%1; %2; checksum %3; %4")
                                 .arg(o.what, sl.what, checksum ? "on" : "off", h.name())
                                 .toStdString());
                const Told silent = setting(checksum, h, o.init, o.newRate, sl.unknownProtocol, sl.nameAckLost);
                // Told as the module answered the configuration itself:
                // done, or its refusal; never unclear.  The name whose
                // acknowledgement was lost reads back as written: no note.
                EXPECT_EQ(silent.boxes, answered.boxes) << showList(silent.boxes).toStdString();
                // The frames of the flow where everything is answered:
                // the name once (read back once the configuration was
                // taken, where its acknowledgement was lost) and the
                // configuration once, or twice in a row where its answer
                // could be another command's (it keeps its address, so
                // written again it changes nothing further).
                QStringList frames = silent.frames;
                if (sl.nameAckLost && answered.boxes.value(0).startsWith("Note!|")) {
                    EXPECT_EQ(frames.value(frames.size() - 1), "$01M") << showList(silent.frames).toStdString();
                    frames.removeLast();
                }
                const QString config = answered.frames.last();
                if (frames.size() == answered.frames.size() + 1 && frames.last() == config &&
                    frames[frames.size() - 2] == config)
                    frames.removeLast();
                EXPECT_EQ(frames, answered.frames)
                    << "sent: " << showList(silent.frames).toStdString()
                    << "\nanswered flow: " << showList(answered.frames).toStdString();
                EXPECT_EQ(silent.baud, answered.baud);
            }
        }
    }
}

TEST(RealBenchSettingAfterSilence, TheConfigurationIsToldFromItsOwnAnswerAndWrittenAtMostOnceMoreOnWholeFrames)
{
    checkSettingsAfterSilence(sim::HandOver::frames());
}

TEST(RealBenchSettingAfterSilence, TheConfigurationIsToldFromItsOwnAnswerAndWrittenAtMostOnceMoreByCharacters)
{
    checkSettingsAfterSilence(sim::HandOver::characters());
}

}  // namespace settingaftersilence
