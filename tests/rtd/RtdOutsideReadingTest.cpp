// RTD offsets as a user types them, read from the outside: an offset travels
// as a sign and two digits of hundredths, so a magnitude beyond 0.99 is
// refused with a message and nothing reaches the line, in every RTD dialog
// with an offset box, with and without the checksum.
#include "RtdBench.h"

#include "link/Link.h"

using namespace rtdtest;

namespace {

struct OffsetCase {
    QString typed;
    QString body;  // the command text sent; empty: nothing is sent
};

// What each typed offset does on channel `ch` of the module at address 0A.
QList<OffsetCase> offsetCases(int ch)
{
    const QString p = QString("$0AD%1R").arg(ch);
    return {
        {"+1.50", ""},        {"-12.5", ""},        {"+1.00", ""},  {"-1.00", ""},
        {"+9.99", ""},        {"-0.99", p + "-99"}, {"+0.99", p + "+99"},
        {"+0.00", p + "+00"}, {"+0.07", p + "+07"}, {"-0.10", p + "-10"},
    };
}

TEST(RtdOutsideReading, OffsetsBeyondTheFieldAreRefusedInEveryModel)
{
    const char* models[] = {"6415M", "6433PM", "6436PM", "6433M", "6436"};
    for (const char* model : models) {
        for (const bool checksum : {false, true}) {
            SCOPED_TRACE(std::string(model) + (checksum ? " checksum" : " plain"));
            Bench b;
            auto& m = addRtd(b, model, 10, checksum);
            m.setOffset(2, 33);
            auto d = openFor(b, true);
            const QList<OffsetCase> cases = offsetCases(2);
            QStringList sent, shown, titles;
            QList<int> stored;
            b.whileDetecting(*d, [&] {
                for (const OffsetCase& c : cases) {
                    b.sim.port().clearTranscript();
                    b.boxes.clear();
                    dlgtest::setText(*d, "txtOffset(2)", c.typed);
                    dlgtest::click(*d, "cmdOffset(2)");
                    sent << withoutReads(b.sim.port().transcript()).join(' ');
                    shown << b.boxes.texts().join(' ');
                    QStringList t;
                    for (const zr::MessageBoxRecord& r : b.boxes.boxes)
                        t << r.title;
                    titles << t.join(' ');
                    stored << m.offset(2);
                }
            });
            int expectedStored = 33;
            for (int i = 0; i < cases.size(); ++i) {
                const OffsetCase& c = cases[i];
                SCOPED_TRACE(c.typed.toStdString());
                if (c.body.isEmpty()) {
                    EXPECT_EQ(sent.value(i), QString());
                    EXPECT_FALSE(shown.value(i).isEmpty()) << "refused without a word";
                    EXPECT_EQ(titles.value(i), "Error message!");
                } else {
                    const QString frame = checksum ? zr::AddChecksum(c.body) : c.body;
                    EXPECT_EQ(sent.value(i), frames({frame}).join(' '));
                    EXPECT_EQ(shown.value(i), QString());
                    expectedStored = c.body.right(3).toInt();
                }
                EXPECT_EQ(stored.value(i), expectedStored);
            }
        }
    }
}

// The scroll bar never leaves the field: its ends are -0.99 and +0.99, and
// the box it writes is sent as it reads.
TEST(RtdOutsideReading, ScrollBarEndsAreSentAsShown)
{
    Bench b;
    auto& m = addRtd(b, "6433P", 1, true);
    auto d = openFor(b, true);
    QStringList texts;
    b.whileDetecting(*d, [&] {
        b.sim.port().clearTranscript();
        auto* bar = child<QScrollBar>(*d, "VsOffset(1)");
        bar->setValue(bar->maximum() + 5);
        texts << dlgtest::textOf(*d, "txtOffset(1)");
        dlgtest::click(*d, "cmdOffset(1)");
        bar->setValue(bar->minimum() - 5);
        texts << dlgtest::textOf(*d, "txtOffset(1)");
        dlgtest::click(*d, "cmdOffset(1)");
    });
    EXPECT_EQ(texts, (QStringList{"+0.99", "-0.99"}));
    EXPECT_EQ(withoutReads(b.sim.port().transcript()),
              frames({zr::AddChecksum("$01D1R+99"), zr::AddChecksum("$01D1R-99")}));
    EXPECT_EQ(m.offset(1), -99);
    EXPECT_TRUE(b.boxes.boxes.empty());
}

}  // namespace
