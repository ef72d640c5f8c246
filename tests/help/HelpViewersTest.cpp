// The model description viewer and the application notes viewer: their trees,
// the texts they show for the nodes clicked, and how the main window's Help
// menu opens them.
#include "help/ApplicationNote.h"
#include "help/HelpTexts.h"
#include "help/HelpTree.h"
#include "help/moduledata.h"
#include "platform/Modal.h"
#include "tests/support/MainWindowFixtures.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

using zr::HelpTree;
using zr::help::noteText;
using zr::help::specText;

// Every node as "parent/text" (roots as their text), in the order of adding.
QStringList treeOutline(const HelpTree& tree)
{
    QStringList out;
    // Node numbers start at 1, so the entry at list position i belongs to node i + 1.
    for (int i = 1; i <= tree.nodeCount(); ++i) {
        const QTreeWidgetItem* node = tree.node(i);
        // Only the direct parent goes in front, not the whole path: a model below "ZR6400
        // Series/AIO" reads "AIO/ZR6411PD". Comparing the list therefore checks text, parent and
        // number of each node together.
        out << (node->parent() ? node->parent()->text(0) + "/" : QString()) + node->text(0);
    }
    return out;
}

void clickNode(HelpTree* tree, int index)
{
    QTreeWidgetItem* node = tree->node(index);
    // visualItemRect answers in viewport coordinates, and a node scrolled out of view has its
    // rectangle outside the viewport, where the click would miss it. So the scrolling has to come
    // first.
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

// A click below the last node shown (the tree must leave room for it).
void clickBelowNodes(HelpTree* tree)
{
    const QPoint below(10, tree->viewport()->height() - 3);
    // A fatal assertion in a helper leaves only the helper: the click is not made and the failure
    // is recorded, but the calling test goes on.
    ASSERT_EQ(tree->itemAt(below), nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, below);
}

// Finds the box by its object name, which both viewers share. toPlainText separates lines with a
// bare LF, so expected texts go through asShown before they are compared with this.
QString shown(QWidget* viewer) { return viewer->findChild<QTextEdit*>("txtSpec")->toPlainText(); }

// The box shows CR LF as a line break.
QString asShown(const QString& text)
{
    QString s = text;
    return s.replace("\r\n", "\n");
}

// The text must end in CR LF, since the last piece is dropped whatever it holds: "A\r\nB\r\n"
// splits into A, B and an empty piece, and gives A and B. Without the final CR LF the last real
// line would be lost, so the callers assert the ending.
QStringList lines(const QString& text)
{
    QStringList l = text.split("\r\n");
    l.removeLast();  // after the final CR LF
    return l;
}

// ---------------------------------------------------------------------------
// Model description viewer

TEST(ModelDescriptionViewer, FirstOpeningListsEveryModelAndShowsTheFirstSheet)
{
    // The viewer is not shown in this test, so the tree, the selection and the first sheet must be
    // in place once the constructor is done.
    zr::moduledata viewer;
    auto* tree = viewer.findChild<HelpTree*>("TreeView1");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(viewer.windowTitle(), "Module's description");

    // The order is part of the check, because specText takes the same numbers as the tree:
    // ZR6411PD is the fourth entry and has sheet 4, ZR6480D is the last and has sheet 32. A model
    // inserted in the middle shifts the numbers of those after it, here and in the tests below.
    const QStringList expected = {
        "ZR6400 Series",     "ZR6400 Series/AIO", "ZR6400 Series/DIO", "AIO/ZR6411PD", "AIO/ZR6412FD",
        "AIO/ZR6413D",       "AIO/ZR6414FD",      "AIO/ZR6416PD",      "AIO/ZR6417F",  "AIO/ZR6418P",
        "AIO/ZR6421",        "AIO/ZR6421P",       "AIO/ZR6422",        "AIO/ZR6424",   "AIO/ZR6433D",
        "DIO/ZR6441D",       "DIO/ZR6442D",       "DIO/ZR6443D",       "DIO/ZR6444D",  "DIO/ZR6450D",
        "DIO/ZR6452D",       "DIO/ZR6453D",       "DIO/ZR6460D",       "DIO/ZR6463AD", "DIO/ZR6463BD",
        "DIO/ZR6463D",       "DIO/ZR6465D",       "DIO/ZR6465AD",      "DIO/ZR6465BD", "DIO/ZR6466D",
        "DIO/ZR6467D",       "DIO/ZR6480D",
    };
    EXPECT_EQ(treeOutline(*tree), expected);
    for (int i : {1, 2, 3})
        EXPECT_TRUE(tree->node(i)->isExpanded()) << i;
    EXPECT_EQ(tree->selectedIndex(), 4);

    // Compared character for character, with spelling and leading blanks included, so a change to
    // the sheet's wording has to be made here as well.
    const QString first = zr::help::crlfLines({"-Thermocouple Input Mpdule-",
                                               "",
                                               "# Analog input type:",
                                               "      thermocouple, mV ,V or mA",
                                               "# Thermocouple type:",
                                               "      J, K, T, E, R, S, B, N, C",
                                               "# Input range:",
                                               "      ±15mV, ±50mV, ±100mV, ±500mV, ±1V, ±2.5V,",
                                               "      ±20mA",
                                               "# Sampling rate:",
                                               "      10 samples/sec",
                                               "# Programmable High/Low alarm"});
    EXPECT_EQ(specText(4), first);
    EXPECT_EQ(shown(&viewer), asShown(first));
    // The final CR LF leaves an empty line below the last item.
    EXPECT_TRUE(shown(&viewer).endsWith("alarm\n"));

    // Sheet 24 belongs to ZR6463AD. It is checked in full because the table test below compares
    // only title and "# " lines, not the indented details.
    EXPECT_EQ(specText(24), zr::help::crlfLines({"-Solid State Relay Output & Digital Input Module-",
                                                  "",
                                                  "# Digital input channels:",
                                                  "      8 single-ended",
                                                  "      Digital level 0: +1V Max",
                                                  "      Digital level 1: 4 to 30V",
                                                  "      Input impedance: 3K Ohms",
                                                  "      Isolation voltage: 3750Vrms",
                                                  "# Solid-State Relay output channels:",
                                                  "      3 AC-SSR,Normal Open",
                                                  "      Load voltage range: 24 to 265 Vrms",
                                                  "      Max load current: 1.0 Arms",
                                                  "      Leakage current: 1.5mArms",
                                                  "# Power input: +10 to +30VDC",
                                                  "# Power consumption: 1.5W"}));
}

// Takes sheets 4 to 32 one by one, so a sheet that is missing, swapped with another or laid out
// differently is reported with its number. Indented lines are checked for their form only; the few
// whose wording matters are compared separately after the loop.
TEST(ModelDescriptionViewer, EverySheetHasItsTitleAndKeyLinesInTheLineFormat)
{
    // The keys are the sheet's lines that start with "# ", complete and in their order. Indented
    // lines are not listed.
    struct Sheet {
        int index;
        const char* title;
        QStringList keys;
    };
    const QString power = "# Power input: +10 to +30VDC";
    const QString ssrKeys = "# Solid-State Relay output channels:";
    const QString slope = "# Programmable Output Slope:     ";
    const QStringList rtd = {"# Analog input type:", "# Pt 100 input range:", "# Pt 1000 input range:",
                             "# Ni input range:",    "# Sampling rate:",      "# Input connection:2, 3 or 4 wires"};
    // Sheets 24 to 29 share their key lines and differ only in the power consumption, which is the
    // argument. The lambda refers to the strings above, so it must not outlive them.
    auto ssr = [&](const char* watts) {
        return QStringList{"# Digital input channels:", ssrKeys, power, QString("# Power consumption: ") + watts};
    };
    const Sheet sheets[] = {
        {4, "-Thermocouple Input Mpdule-",
         {"# Analog input type:", "# Thermocouple type:", "# Input range:", "# Sampling rate:",
          "# Programmable High/Low alarm"}},
        {5, "-Analog/Transmitter Input Module-",
         {"# Analog input type:", "# Input range:", "# Sampling rate:", "# Led indicator:"}},
        {6, "-1 Channel RTD Input Module-", rtd},
        {7, "-Analog/Transmitter Input Module-",
         {"# Analog input type:", "# Input range:", "# Sampling rate:", "# linear input conversion",
          "# Isolated loop power: +15VDC", "# Led indicator:"}},
        {8, "-2 Channel Strain Guage Input Module-",
         {"# Analog input type:", "# Input range:", "# Sampling rate:", "# linear input conversion",
          "# Isolated loop power: 3000V"}},
        {9, "-8 Channel Analog Input Module-",
         {"# Analog input type:", "# Thermocouple type:", "# Input range:", "# Sampling rate:", "# Channel type"}},
        {10, "-8 Channel Thermocouple Input Module-",
         {"# Analog input type:", "# Input range:", "# Sampling rate:", "# Channel type"}},
        {11, "-Analog Output Module-", {"# Analog output type:", "# Output range:", "# Accuracy:", slope}},
        {12, "-Analog Output Module-", {"# High precision version of ZR6421"}},
        {13, "-2 Channel Analog Output Module-",
         {"# Isolation for channel to channel", "# Current output:", "# Voltage output:", slope,
          "# 12-bit resolution"}},
        {14, "-4 Channel Analog Output Module-",
         {"# Isolation for channel to channel", "# Current output:", "# Voltage output:", slope,
          "# 14-bit resolution"}},
        {15, "-3 Channel RTD Input Module-", rtd},
        {16, "-Digital Input Module-", {"# Digital input channels: 14", power, "# Power consumption: 1.7W"}},
        {17, "-Open Collector Output Module-", {"# Digital output channels: 13", power, "# Power consumption: 1.7W"}},
        {18, "-Open Collector Output Module-", {"# Digital output channels: 16", power, "# Power consumption: 1.7W"}},
        {19, "-Open Collector Output & Digital Input Module-",
         {"# Digital output channels: 8", "# Digital input channels:", power, "# Power consumption: 1.7W"}},
        {20, "-Open Collector Output & Digital Input Module-",
         {"# Digital output channels: 8", "# Digital input channels:", power, "# Power consumption: 1.1W"}},
        {21, "-Digital Input Module-", {"# Digital input channels:", power, "# Power consumption: 1.7W"}},
        {22, "-Digital Input Module-", {"# Digital input channels: 16", power, "# Power consumption: 1.7W"}},
        {23, "-Relay Output & Digital Input Module-",
         {"# Digital input channels:", "# Relay output channels: 4", power, "# Power consumption: 1.7W"}},
        {24, "-Solid State Relay Output & Digital Input Module-", ssr("1.5W")},
        {25, "-Solid State Relay Output & Digital Input Module-", ssr("1.4W")},
        {26, "-Solid State Relay Output & Digital Input Module-", ssr("1.5W")},
        {27, "-Solid State Relay Output & Digital Input Module-", ssr("2.2W")},
        {28, "-Solid State Relay Output & Digital Input Module-", ssr("1.6W")},
        {29, "-Solid State Relay Output & Digital Input Module-", ssr("1.5W")},
        {30, "-Photo Mos Relay Output Module-",
         {"# Photo Mos Relay output channels:", power, "# Power consumption: 0.8W"}},
        {31, "-Solid State Relay Output Module-", {ssrKeys, power, "# Power consumption: 2.2W"}},
        {32, "-Counter & Frequency Input Module-",
         {"# Current input:", "# Frequency input:", "# Programmable digital noise filter"}},
    };
    for (const Sheet& s : sheets) {
        const QString text = specText(s.index);
        // This ends the test instead of going on, because lines() relies on the final CR LF and
        // would otherwise drop a real line.
        ASSERT_TRUE(text.endsWith("\r\n")) << s.index;
        const QStringList l = lines(text);
        // The shortest sheet is 12, with title, empty line and a single key line; sheet 24 reaches
        // the upper limit of 15 lines.
        EXPECT_GE(l.size(), 3) << s.index;
        EXPECT_LE(l.size(), 15) << s.index;
        // value() gives an empty string for a position past the end, so a sheet that is too short
        // fails the comparison instead of stopping the program.
        EXPECT_EQ(l.value(0), s.title) << s.index;
        EXPECT_EQ(l.value(1), "") << s.index;
        QStringList keys;
        // Starts after the title and the empty line. What is not a key line must be indented by
        // exactly six blanks: the seventh character has to exist and must not be a blank. The size
        // is tested before that character is read.
        for (qsizetype i = 2; i < l.size(); ++i) {
            if (l[i].startsWith("# "))
                keys << l[i];
            else
                EXPECT_TRUE(l[i].startsWith("      ") && l[i].size() > 6 && l[i][6] != ' ') << s.index << ": " << l[i].toStdString();
        }
        // Equality of the lists covers wording, order and number of the key lines, so an extra one
        // fails as well as a missing one.
        EXPECT_EQ(keys, s.keys) << s.index;
        EXPECT_TRUE(l.value(2).startsWith("# ")) << s.index;
    }
    // contains() compares whole list entries, so the comma at the end counts: sheets 4 and 8 have
    // it, because another range line follows in sheet 4 at least, while sheet 10 has none.
    EXPECT_TRUE(lines(specText(4)).contains("      ±15mV, ±50mV, ±100mV, ±500mV, ±1V, ±2.5V,"));
    EXPECT_TRUE(lines(specText(8)).contains("      ±15mV, ±50mV, ±100mV, ±500mV, ±1V, ±2.5V,"));
    EXPECT_TRUE(lines(specText(10)).contains("      ±15mV, ±50mV, ±100mV, ±500mV, ±1V, ±2.5V"));
    // Covers the edges of the numbering: no node at all, the root and the two groups, and the
    // first number past the last model.
    for (int none : {-1, 0, 1, 2, 3, 33})
        EXPECT_TRUE(specText(none).isEmpty()) << none;
}

TEST(ModelDescriptionViewer, OnlyAClickOnAModelChangesTheSheet)
{
    zr::moduledata viewer;
    // The mouse and key events below need a window that is laid out, so unlike in the tests above
    // the viewer is shown.
    viewer.show();
    auto* tree = viewer.findChild<HelpTree*>("TreeView1");
    auto* box = viewer.findChild<QTextEdit*>("txtSpec");

    // Root and groups leave the sheet shown, the first one before any model click.
    for (int group : {1, 2, 3}) {
        // The group does become the selected node; it is only the sheet that must not follow it.
        clickNode(tree, group);
        EXPECT_EQ(tree->selectedIndex(), group);
        EXPECT_EQ(box->toPlainText(), asShown(specText(4))) << group;
    }

    clickNode(tree, 12);  // ZR6421P
    EXPECT_EQ(box->toPlainText(), "-Analog Output Module-\n\n# High precision version of ZR6421\n");
    clickNode(tree, 2);  // AIO
    EXPECT_EQ(box->toPlainText(), asShown(specText(12)));

    // A click on the selected model puts its sheet in again.
    clickNode(tree, 32);
    // Putting the same sheet in again could not be seen, so a marker text is set first: if the
    // marker is gone, the click has written to the box.
    box->setPlainText("typed over");
    clickNode(tree, 32);
    EXPECT_EQ(box->toPlainText(), asShown(specText(32)));

    // Moving the selection with the keyboard changes nothing.
    tree->setFocus();
    // The selection moves from 32 to 31 while the box keeps sheet 32. This fails if the sheet is
    // tied to the change of selection instead of the click.
    QTest::keyClick(tree, Qt::Key_Up);
    EXPECT_EQ(tree->selectedIndex(), 31);
    EXPECT_EQ(box->toPlainText(), asShown(specText(32)));

    // A click beside the nodes acts on the selected node again.
    tree->node(2)->setExpanded(false);
    tree->node(3)->setExpanded(false);
    clickNode(tree, 3);  // DIO
    box->setPlainText("typed over");
    // The selected node is a group here, and a group has no sheet, so the marker must survive the
    // click.
    clickBelowNodes(tree);
    EXPECT_EQ(tree->selectedIndex(), 3);
    EXPECT_EQ(box->toPlainText(), "typed over");
    clickNode(tree, 3);
    tree->node(3)->setExpanded(true);
    clickNode(tree, 20);
    // Model 20 is now hidden inside its collapsed group but still selected. The click beside the
    // nodes has to bring back its sheet, which shows that the selection counts and not what is
    // visible.
    tree->node(3)->setExpanded(false);
    box->setPlainText("typed over");
    clickBelowNodes(tree);
    EXPECT_EQ(tree->selectedIndex(), 20);
    EXPECT_EQ(box->toPlainText(), asShown(specText(20)));
}

// Opens the viewer three times from the menu. Exit only hides it, so the second opening finds
// tree, selection and sheet as they were left; closing by the title bar discards it, so the third
// starts from the defaults. The port is followed as well, because coming back to the main window
// reopens it while the reopen flag is set.
TEST(ModelDescriptionViewer, HelpMenuKeepsTheViewerUntilItsTitleBarClosesIt)
{
    mwtest::MainWindowSim w;
    w.useSettings(20);
    ASSERT_FALSE(w.sim.port().isOpen());

    // QPointer turns null when its dialog is deleted, which is how the test notices that the
    // viewer was discarded.
    QList<QPointer<QDialog>> opened;
    bool flagWhileOpen = false;
    std::function<void(QDialog&)> drive;
    // The hook calls whatever drive holds at that moment, so each opening sets its own steps
    // before it triggers the menu action. The steps run inside trigger(), and the checks after it
    // see the dialog finished.
    zr::ScopedModalHook hook([&](QDialog& d) {
        opened << &d;
        // Noted while the dialog is open, because the flag is cleared again by the time trigger()
        // returns.
        flagWhileOpen = w.sim.host.reopen;
        drive(d);
    });
    auto treeOf = [](QDialog& d) { return d.findChild<HelpTree*>("TreeView1"); };

    // First opening: collapse AIO, pick ZR6480D, Exit.
    drive = [&](QDialog& d) {
        EXPECT_STREQ(d.metaObject()->className(), "zr::moduledata");
        treeOf(d)->node(2)->setExpanded(false);
        clickNode(treeOf(d), 32);
        QTest::mouseClick(d.findChild<QPushButton*>("cmdexit"), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    };
    w.action("mnuHelpModuleData")->trigger();
    EXPECT_TRUE(flagWhileOpen);
    EXPECT_TRUE(w.sim.port().isOpen());  // the activation reopened it
    EXPECT_FALSE(w.sim.host.reopen);

    // Second opening: the same window as it was left; its title bar closes it.
    w.sim.port().close();
    drive = [&](QDialog& d) {
        HelpTree* tree = treeOf(d);
        // The collapsed AIO group and the selected model 32 are what the first opening left; a
        // newly built viewer would have AIO expanded and model 4 selected.
        EXPECT_FALSE(tree->node(2)->isExpanded());
        EXPECT_TRUE(tree->node(3)->isExpanded());
        EXPECT_EQ(tree->selectedIndex(), 32);
        EXPECT_EQ(shown(&d), asShown(specText(32)));
        d.close();
    };
    w.action("mnuHelpModuleData")->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], opened[1]);
    EXPECT_TRUE(opened[0].isNull());  // discarded after the title bar closed it
    EXPECT_TRUE(w.sim.port().isOpen());

    // Third opening: built afresh.
    drive = [&](QDialog& d) {
        HelpTree* tree = treeOf(d);
        EXPECT_TRUE(tree->node(2)->isExpanded());
        EXPECT_EQ(tree->selectedIndex(), 4);
        EXPECT_EQ(shown(&d), asShown(specText(4)));
        QTest::keyClick(&d, Qt::Key_Escape);  // Esc does not close it
        EXPECT_TRUE(d.isVisible());
        d.close();
    };
    w.action("mnuHelpModuleData")->trigger();
    // The hook adds one entry for each opening, so three entries mean that every trigger opened
    // the dialog exactly once.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(w.messages.boxes.empty());
}

// ---------------------------------------------------------------------------
// Application notes viewer

QList<zr::ApplicationNote*> openNoteWindows()
{
    // Looks through the application's top-level windows, since the menu action hands out no
    // pointer. Hidden windows are left out, so one that was closed but not yet deleted does not
    // count as open.
    QList<zr::ApplicationNote*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<zr::ApplicationNote*>(w); n && n->isVisible())
            found << n;
    return found;
}

// deleteLater only posts an event, and a test without a running event loop would not see it
// carried out; processEvents alone does not promise it either. Sending the posted DeferredDelete
// events here lets a QPointer be checked for null right afterwards.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(ApplicationNotesViewer, OpensWithTheWholeTreeAndNoNote)
{
    zr::ApplicationNote viewer;
    auto* tree = viewer.findChild<HelpTree*>("TreeView1");
    EXPECT_EQ(viewer.windowTitle(), "ApplicationNote");
    // Both roots are added first, so General Note's topics begin at 3, the groups AIO and DIO are
    // 7 and 8, and the last topic is 16. noteText uses these numbers too.
    const QStringList expected = {
        "General Note",
        "ZR6400 Series",
        "General Note/Init* pin operation",
        "General Note/Module status",
        "General Note/Dual watchdog operation",
        "General Note/Reset status",
        "ZR6400 Series/AIO",
        "ZR6400 Series/DIO",
        "AIO/Digital I/P and event counter",
        "AIO/Digital O/P for AIO",
        "AIO/H/L alarm for AIO",
        "AIO/Transmitter for AIO",
        "AIO/Linear mapping",
        "AIO/Thermocouple measurement",
        "DIO/Digital O/P for DIO",
        "DIO/Latch digital I/P",
    };
    EXPECT_EQ(treeOutline(*tree), expected);
    for (int group : {1, 2, 7, 8})
        EXPECT_TRUE(tree->node(group)->isExpanded()) << group;
    // 0 stands for no selected node: this viewer starts without a choice, where the model viewer
    // starts on its first model.
    EXPECT_EQ(tree->selectedIndex(), 0);
    EXPECT_TRUE(shown(&viewer).isEmpty());
}

TEST(ApplicationNotesViewer, NotesKeepTheirLineFormatAndQuoteTheCommands)
{
    // The quotes are pieces that must occur somewhere in the note, in any order. The note's full
    // wording is not compared.
    struct Note {
        int index;
        const char* opening;  // first line; empty: an indented paragraph opens it
        QStringList quotes;
    };
    const Note notes[] = {
        {3, "", {"\"INIT mode\"", "$002", "Step1.", "Step4."}},
        {4, "", {"~AA0", "04"}},
        {5, "Dual Watchdog=Module Watchdog+Host Watchdog", {}},
        {6, "", {"$AA5"}},
        {9, "Digital I/P and Event Counter For AIO", {"(ZR6411PD/12FD/14D/16PD)"}},
        {10, "Digital O/P For AIO", {"@AADO(Data)"}},
        {11, "H/L Alarm For AIO", {"(ZR6411PD/12FD/14PD/16PD)", "Zr6412", "# Momentary Alarm", "# Latch Alarm"}},
        {12, "Transmitter For AIO", {}},
        {13, "Linear Mapping",
         {"(For ZR6414D/16PD only)", "-19999.", "+19999.", "(AI-SL)/(SH-SL)*(TH-TL)+TL", "%01010D0600",
          "$016+04.000+20.000", "$017+000.00+100.00", "$01A1", "!01", "(Ref %AANNTTCCFF)", "(Ref $AAAV)", "#AA"}},
        {14, "Thermocouple Measurement", {"\"seebeck voltage\"", "\"Cold Junction Compensation\"", "0 ℃"}},
        {15, "", {"@AA(Date)", "#AABBDD", "\"!\"", "~AA1", "@AA (Data)", "<1>", "<3>"}},
        {16, "", {"$AA6", "$AAL0"}},
    };
    for (const Note& n : notes) {
        const QString text = noteText(n.index);
        // These limits on the length catch a note that was cut short or joined with another, which
        // the quotes alone might not show.
        EXPECT_GE(text.size(), 290) << n.index;
        EXPECT_LE(text.size(), 1530) << n.index;
        ASSERT_TRUE(text.endsWith("\r\n")) << n.index;
        // Once all CR LF pairs are removed, a CR or LF still there must have stood alone, and the
        // box would break the line differently from the text.
        const QString joined = QString(text).remove("\r\n");
        EXPECT_FALSE(joined.contains('\r') || joined.contains('\n')) << n.index;
        const QStringList l = lines(noteText(n.index));
        for (const QString& line : l)
            EXPECT_LE(line.size(), 66) << n.index << ": " << line.toStdString();
        // An empty opening in the table means that the note begins with a paragraph indented by at
        // least eight blanks, not with a heading.
        if (*n.opening)
            EXPECT_EQ(l.value(0), n.opening) << n.index;
        else
            EXPECT_TRUE(l.value(0).startsWith("        ")) << n.index;
        // lines() has already dropped the piece after the final CR LF. So the last entry is empty
        // for notes that close with a blank line, and holds text only for notes 11 and 14.
        const bool endsOnText = n.index == 11 || n.index == 14;
        EXPECT_EQ(l.last().isEmpty(), !endsOnText) << n.index;
        for (const QString& q : n.quotes)
            EXPECT_TRUE(noteText(n.index).contains(q)) << n.index << ": " << q.toStdString();
    }
    EXPECT_EQ(noteText(3).count("\"INIT mode\""), 2);
    // The four group nodes have no note, nor do 0 and 17, the numbers on either side of the tree.
    for (int none : {0, 1, 2, 7, 8, 17})
        EXPECT_TRUE(noteText(none).isEmpty()) << none;
}

TEST(ApplicationNotesViewer, OnlyAClickOnATopicWithANoteChangesTheBox)
{
    zr::ApplicationNote viewer;
    viewer.show();
    auto* tree = viewer.findChild<HelpTree*>("TreeView1");
    auto* box = viewer.findChild<QTextEdit*>("txtSpec");

    // No topic has been clicked yet, so the box must stay empty; after topic 3, the click on group
    // 8 must likewise leave the note alone.
    for (int group : {1, 2, 7, 8}) {
        clickNode(tree, group);
        EXPECT_TRUE(box->toPlainText().isEmpty()) << group;
    }
    clickNode(tree, 3);
    EXPECT_EQ(box->toPlainText(), asShown(noteText(3)));
    clickNode(tree, 8);  // DIO
    EXPECT_EQ(box->toPlainText(), asShown(noteText(3)));
    clickNode(tree, 16);
    EXPECT_EQ(box->toPlainText(), asShown(noteText(16)));

    // Again on the selected topic, and beside the nodes: its note once more.
    box->setPlainText("typed over");
    clickNode(tree, 16);
    EXPECT_EQ(box->toPlainText(), asShown(noteText(16)));
    // Collapsing the two roots hides all the nodes below them and makes room for the click beside.
    // Topic 16 stays selected although hidden, so its note replaces the marker.
    for (int group : {1, 2})
        tree->node(group)->setExpanded(false);
    box->setPlainText("typed over");
    clickBelowNodes(tree);
    EXPECT_EQ(box->toPlainText(), asShown(noteText(16)));
}

TEST(ApplicationNotesViewer, HelpMenuOpensOneModelessViewerThatStartsAfreshAfterExit)
{
    mwtest::MainWindowSim w;
    w.useSettings(20);
    // This viewer must not run as a modal dialog. If one opens all the same, the hook reports it
    // and closes it, so that the test does not hang in it.
    zr::ScopedModalHook noModal([](QDialog& d) {
        ADD_FAILURE() << "modal " << d.metaObject()->className();
        d.close();
    });

    w.action("mnuHelpApplicationNote")->trigger();  // returns at once
    // The flag is still set, because the main window has not been activated again since the menu
    // action.
    EXPECT_TRUE(w.sim.host.reopen);
    QList<zr::ApplicationNote*> open = openNoteWindows();
    ASSERT_EQ(open.size(), 1);
    QPointer<zr::ApplicationNote> first = open[0];
    EXPECT_EQ(first->windowModality(), Qt::NonModal);
    EXPECT_EQ(first->parentWidget(), nullptr);

    // Choosing note 13 gives the window a state of its own. The second trigger must then find the
    // same single window with that note still shown, neither a second window nor a cleared one.
    clickNode(first->findChild<HelpTree*>("TreeView1"), 13);
    w.action("mnuHelpApplicationNote")->trigger();
    EXPECT_EQ(openNoteWindows(), QList<zr::ApplicationNote*>{first.data()});
    EXPECT_EQ(shown(first), asShown(noteText(13)));

    // Unlike in the model viewer, Exit deletes this window, so the next opening has an empty box
    // and an expanded tree.
    QTest::mouseClick(first->findChild<QPushButton*>("cmdexit"), Qt::LeftButton);
    flushDeletes();
    EXPECT_TRUE(first.isNull());

    w.action("mnuHelpApplicationNote")->trigger();
    open = openNoteWindows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(shown(open[0]).isEmpty());
    EXPECT_TRUE(open[0]->findChild<HelpTree*>("TreeView1")->node(8)->isExpanded());

    // The title bar's close box discards it too.
    QPointer<zr::ApplicationNote> second = open[0];
    second->close();
    flushDeletes();
    EXPECT_TRUE(second.isNull());
}

// Follows the port through the activations of the main window. A return with the reopen flag set
// opens the port and clears the flag; a return without it closes the port. Each change of window
// is waited for, because activation arrives through the event loop and a check made too early
// would see the old state.
TEST(ApplicationNotesViewer, ReturningToTheMainWindowActivatesIt)
{
    mwtest::MainWindowSim w;
    w.useSettings(20);
    zr::main* main = w.window.get();
    // The main window has to be active before the menu is used; otherwise its first activation
    // could come later and use up the flag before the return that is tested.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ASSERT_FALSE(w.sim.port().isOpen());

    w.action("mnuHelpApplicationNote")->trigger();
    QPointer<zr::ApplicationNote> notes = openNoteWindows().value(0);
    ASSERT_TRUE(notes);
    ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
    EXPECT_FALSE(w.sim.port().isOpen());  // nothing yet: the flag waits for the return

    // First return after the menu: the flag reopens the port.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_TRUE(w.sim.port().isOpen());
    EXPECT_FALSE(w.sim.host.reopen);

    // Every later return closes it.
    notes->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
    // Going to the notes window changes nothing; only the way back to the main window acts on the
    // port.
    EXPECT_TRUE(w.sim.port().isOpen());
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_FALSE(w.sim.port().isOpen());

    // Closing the viewer while it is the active window returns to the main window.
    w.sim.port().open();
    notes->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
    QTest::mouseClick(notes->findChild<QPushButton*>("cmdexit"), Qt::LeftButton);
    // Lets the activation that follows the closing reach the main window before the viewer is
    // deleted and the port is checked.
    QCoreApplication::processEvents();
    flushDeletes();
    EXPECT_TRUE(notes.isNull());
    EXPECT_FALSE(w.sim.port().isOpen());
    EXPECT_TRUE(w.messages.boxes.empty());
}

}  // namespace
