// The digital dialogs write only from what the module reported in this
// opening: the live output row shows only what a state read reported, the
// stored power-on and safe values have rows of their own, and a read that
// brings no value leaves its row as it was, tells the user, and lets no
// write start from it.  In every dialog of the digital design.
#include "DioShownWrites.h"

#include <QAbstractButton>
#include <QTabWidget>

#include <optional>

using namespace dioshown;
using dlgtest::withoutReads;

namespace {

// A read that brings no value: no reply, a refusal, or a reply that cannot
// be used; and what the user is told when it was the user's own read.
struct Failure {
    const char* what;
    std::optional<QString> reply;
    QString box;
};

// The relay module has five outputs: its stored values lie below 0x20.
int powerOnFor(const QString& model) { return model.startsWith("6465H") ? 0x1A : 0xA0; }
int safeFor(const QString& model) { return model.startsWith("6465H") ? 0x11 : 0x3C; }

// A state read ($016) that brings no outputs, once the module's outputs
// (0x05) have been reported and its power-on value shown on its own tab:
// the live row keeps what the module reported, and neither a lamp click nor
// the two store buttons send anything until a state read reports the
// outputs again; then the click switches one output of what was reported.
TEST(DioReportedValues, OutputWritesStartOnlyFromAReportedState)
{
    const Failure failures[] = {
        {"unanswered", std::nullopt, kOutputsUnreadBox},
        {"refused", QString("?01"), kOutputsUnreadBox},
        {"too short", QString("!0"), kOutputsUnreadBox},
        {"outputs not hex", QString("!0G0000"), kOutputsUnreadBox},
    };
    forEachDesign([&](auto design) {
        using Bench = typename decltype(design)::Bench;
        for (const Failure& f : failures) {
            SCOPED_TRACE((design.model + ", state read " + f.what).toStdString());
            Bench b;
            auto& m = b.add(design.model);
            const int powerOn = powerOnFor(design.model), safe = safeFor(design.model);
            m.setOutputState(0x05);
            m.setPowerOnValue(powerOn);
            m.setSafeValue(safe);
            b.open();
            auto* tabs = child<QTabWidget>(*b.dlg, "tabDOStatus");
            QStringList seen, sentUnread, sentReported;
            auto look = [&] { seen << b.lamps("imgDOled", 8) + ":" + b.lamps("imgDOled1", 8); };
            b.extend({[&] {
                          tabs->setCurrentIndex(1);
                          look();
                          m.replies["$016"] = f.reply;
                      },
                      [&] {
                          tabs->setCurrentIndex(0);
                          b.sim.port().clearTranscript();
                          b.clickLamp(0);
                          dlgtest::click(*b.dlg, "cmdPoweron");
                          dlgtest::click(*b.dlg, "cmdSafe");
                          sentUnread = withoutReads(b.transcript());
                          look();
                          m.replies.erase("$016");
                      },
                      [&] {
                          b.sim.port().clearTranscript();
                          b.clickLamp(0);
                          sentReported = withoutReads(b.transcript());
                          dlgtest::click(*b.dlg, "cmdextralexit");
                      }});
            EXPECT_EQ(seen, QStringList({bits(0x05, 8) + ":" + bits(powerOn, 8), bits(0x05, 8) + ":" + bits(powerOn, 8)}));
            EXPECT_EQ(sentUnread, QStringList{});
            EXPECT_EQ(sentReported, frames({"@0104"}));
            EXPECT_EQ(boxTexts(b.boxes), QStringList(3, kOutputsUnreadBox));
            EXPECT_EQ(m.outputState(), 0x04);
            EXPECT_EQ(m.powerOnValue(), powerOn);
            EXPECT_EQ(m.safeValue(), safe);
        }
    });
}

// A panel whose state reads go unanswered from the start: the outputs were
// never reported in this opening, so no output write goes out.
TEST(DioReportedValues, NoOutputWriteBeforeTheFirstStateReport)
{
    forEachDesign([](auto design) {
        using Bench = typename decltype(design)::Bench;
        SCOPED_TRACE(design.model.toStdString());
        Bench b;
        auto& m = b.add(design.model);
        m.setOutputState(0x05);
        m.replies["$016"] = std::nullopt;
        b.open();
        QStringList sent;
        QString lamps;
        b.extend({[&] {
            b.sim.port().clearTranscript();
            b.clickLamp(1);
            dlgtest::click(*b.dlg, "cmdPoweron");
            dlgtest::click(*b.dlg, "cmdSafe");
            sent = withoutReads(b.transcript());
            lamps = b.lamps("imgDOled", 8);
            dlgtest::click(*b.dlg, "cmdextralexit");
        }});
        EXPECT_EQ(sent, QStringList{});
        EXPECT_EQ(lamps, bits(0x00, 8));
        EXPECT_EQ(boxTexts(b.boxes), QStringList(3, kOutputsUnreadBox));
        EXPECT_EQ(m.outputState(), 0x05);
        EXPECT_EQ(m.powerOnValue(), 0x00);
        EXPECT_EQ(m.safeValue(), 0x00);
    });
}

// A stored-value read that brings no value: its row keeps what it showed
// (nothing yet, or the value read before), never the live outputs, and the
// user is told.  The live row never shows a stored value.
TEST(DioReportedValues, StoredValueReadThatBringsNoValueKeepsItsRow)
{
    const Failure failures[] = {
        {"unanswered", std::nullopt, kSilentBox},
        {"refused", QString("?01"), kRefusedBox},
        {"too short", QString("!01"), kSilentBox},
        {"not hex", QString("!01G5"), kSilentBox},
    };
    struct Tab {
        int index;
        const char* read;
        const char* row;
        const char* caption;
    };
    const Tab storedTabs[] = {
        {1, "~014P", "imgDOled1", "Power on value DO Status"},
        {2, "~014S", "imgDOled2", "Safe value DO Status"},
    };
    forEachDesign([&](auto design) {
        using Bench = typename decltype(design)::Bench;
        for (const Tab& t : storedTabs) {
            for (const Failure& f : failures) {
                SCOPED_TRACE((design.model + ", " + t.read + " " + f.what).toStdString());
                Bench b;
                auto& m = b.add(design.model);
                const int stored = t.index == 1 ? powerOnFor(design.model) : safeFor(design.model);
                m.setOutputState(0x05);
                m.setPowerOnValue(powerOnFor(design.model));
                m.setSafeValue(safeFor(design.model));
                m.replies[t.read] = f.reply;
                b.open();
                auto* tabs = child<QTabWidget>(*b.dlg, "tabDOStatus");
                QStringList seen, sent;
                auto choose = [&] {
                    tabs->setCurrentIndex(0);
                    b.sim.port().clearTranscript();
                    tabs->setCurrentIndex(t.index);
                    sent << withoutReads(b.transcript());
                    seen << dlgtest::textOf(*b.dlg, "Label6") + ":" + b.lamps(t.row, 8) + ":" +
                                b.lamps("imgDOled", 8);
                };
                b.extend({[&] {
                    choose();                   // no value: the row shows none
                    m.replies.erase(t.read);
                    choose();                   // the stored value
                    m.replies[t.read] = f.reply;
                    choose();                   // no value: the row keeps it
                    dlgtest::click(*b.dlg, "cmdextralexit");
                }});
                const QString caption = QString(t.caption) + ":";
                const QString live = ":" + bits(0x05, 8);
                EXPECT_EQ(seen, QStringList({caption + bits(0x00, 8) + live, caption + bits(stored, 8) + live,
                                             caption + bits(stored, 8) + live}));
                EXPECT_EQ(sent, frames({t.read, t.read, t.read}));
                EXPECT_EQ(boxTexts(b.boxes), QStringList(2, f.box));
            }
        }
    });
}

// The isolated-input dialog's DI logic options: a setting whose read
// brought no value in this opening is not written.  A pick puts the options
// back to what they showed (nothing, or what an earlier read reported) and
// tells why; once a read has reported the setting, a pick writes it.
TEST(DioReportedValues, LogicOptionOfAnUnreportedSettingWritesNothing)
{
    using Bench = DesignBench<zr::ZR645155setup, sim::DigitalLogicModule>;
    const Failure failures[] = {
        {"unanswered", std::nullopt, kLogicUnreadBox},
        {"refused", QString("?01"), kLogicUnreadBox},
        {"no digit", QString("!01x"), kLogicUnreadBox},
    };
    struct Setting {
        const char* read;
        const char* zero;
        const char* one;
        const char* writeZero;
    };
    const Setting settings[] = {
        {"~01X3", "optDI_Ledoff", "optDI_Ledon", "~01X301"},
        {"~01D", "optDI_off", "optDI_on", "~01D01"},
    };
    auto selected = [](QDialog& d, const Setting& s) {
        QStringList out;
        for (const char* name : {s.zero, s.one})
            if (child<QAbstractButton>(d, name)->isChecked())
                out << name;
        return out;
    };
    auto pick = [](QDialog& d, const char* name) {
        auto* o = child<QAbstractButton>(d, name);
        ASSERT_TRUE(o->isVisible()) << name;
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(6, o->height() / 2));
    };
    for (const char* model : {"6455", "6451"}) {
        for (const Setting& s : settings) {
            for (const Failure& f : failures) {
                SCOPED_TRACE(std::string(model) + ", " + s.read + " " + f.what);
                Bench b;
                auto& m = b.add(model);
                m.setLedLogic(1);
                m.setActiveLevel(1);
                m.replies[s.read] = f.reply;
                b.open();
                QStringList shown, sent;
                auto pickZero = [&] {
                    b.sim.port().clearTranscript();
                    pick(*b.dlg, s.zero);
                    sent << b.transcript();
                    shown << selected(*b.dlg, s).join(",");
                };
                b.extend({[&] {
                    pickZero();                            // never read: nothing
                    m.replies.erase(s.read);
                    dlgtest::click(*b.dlg, "cmdLogicSet");  // read: "one"
                    m.replies[s.read] = f.reply;
                    dlgtest::click(*b.dlg, "cmdLogicSet");  // no value: keeps "one"
                    shown << selected(*b.dlg, s).join(",");
                    pickZero();                            // not reported now: nothing
                    m.replies.erase(s.read);
                    dlgtest::click(*b.dlg, "cmdLogicSet");
                    pickZero();                            // reported: written
                    dlgtest::click(*b.dlg, "cmdextralexit");
                }});
                EXPECT_EQ(shown, QStringList({"", s.one, s.one, s.zero}));
                EXPECT_EQ(sent, frames({s.writeZero}));
                EXPECT_EQ(boxTexts(b.boxes), QStringList(2, f.box));
                EXPECT_EQ(QString(s.read) == "~01D" ? m.activeLevel() : m.ledLogic(), 0);
            }
        }
    }
}

}  // namespace
