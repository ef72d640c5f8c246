// The main window as a user meets it: a row click of a per-channel analog
// module made from the application notes viewer, and the terminal opened from
// the Terminal menu.
#include "help/ApplicationNote.h"
#include "mainwindow/DialogFactory.h"
#include "platform/Modal.h"
#include "tests/support/MainWindowFixtures.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

using mwtest::MainWindowSim;

namespace {

QString checksummed(const QString& frame)
{
    int sum = 0;
    for (QChar c : frame)
        sum += c.toLatin1();
    return frame + QString("%1").arg(sum & 0xFF, 2, 16, QChar('0')).toUpper();
}

zr::ApplicationNote* notesViewer(MainWindowSim& w)
{
    w.action("mnuHelpApplicationNote")->trigger();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<zr::ApplicationNote*>(top); n && n->isVisible())
            return n;
    return nullptr;
}

// Once the next wait processes events, the desktop reports that the main
// window is active again (the switch from the viewer, reported late).
void switchReportedDuringNextWait(zr::main& m)
{
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &m] {
        m.activateWindow();
        timer->deleteLater();
    });
    timer->start(0);
}

struct ViewerOpened {
    QString kind;
    QStringList transcript;
};

}  // namespace

// Per model and checksum: the user sits in the notes viewer and clicks a row
// of the main window's grid, twice (going back to the viewer in between).
// Each click sends its company-code probe on an open port and opens the
// module's dialog; no "Can't find this module" appears, and the activation
// that the switch runs closes the port only once the dialog is done.
TEST(ViewerAndTerminalOutsideReading, RowClicksFromTheNotesViewerReachTheModule)
{
    struct Case {
        const char* model;
        bool checksum;
    };
    const Case cases[] = {{"6419", false}, {"6419M", false}, {"6418BL", false}, {"6419", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.checksum ? " checksum" : ""));
        MainWindowSim w;
        w.useSettings(20);
        QPointer<zr::ApplicationNote> notes;
        std::vector<ViewerOpened> opened;
        [&] {
            zr::main& main = *w.window;
            w.sim.add(c.model, 0x1A, 9600, c.checksum);
            const QStringList cells{"26[1A]", c.model, "ASCII", "9600", c.checksum ? "Enable" : "Disable", "n,8,1",
                                    "d"};
            for (int col = 0; col < cells.size(); ++col)
                w.sim.host.rows().setCell(1, col, cells[col]);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
            notes = notesViewer(w);
            ASSERT_TRUE(notes);
            ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
            main.activateWindow();  // a first look at the main window
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

            for (int click = 0; click < 2; ++click) {
                SCOPED_TRACE(click);
                notes->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
                w.sim.port().clearTranscript();
                switchReportedDuringNextWait(main);
                zr::ScopedModalHook hook([&](QDialog& d) {
                    opened.push_back({d.property("dialogKind").toString(), w.sim.port().transcript()});
                    d.close();
                });
                w.clickCell(1, 1);
                ASSERT_EQ(opened.size(), std::size_t(click + 1)) << w.messages.texts().join(" | ").toStdString();
                const QString probe = c.checksum ? checksummed("$1AIM") : QString("$1AIM");
                EXPECT_EQ(opened.back().transcript, QStringList{"9600,n,8,1|" + probe + "\r"});
                EXPECT_EQ(opened.back().kind, zr::dialogClassName(zr::DialogKind::ZR6418setup));
                EXPECT_TRUE(w.messages.boxes.empty()) << w.messages.texts().join(" | ").toStdString();
                EXPECT_FALSE(w.sim.port().isOpen());  // the activation after the dialog
            }
        }();
        if (notes)
            notes->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The terminal as the Terminal menu shows it: in its "Module Config:" frame
// only that caption is bold; the captions of the groups inside, their
// choices, and everything else in the window are in the window's own weight.
TEST(ViewerAndTerminalOutsideReading, TerminalFromTheMenuHasOnlyTheModuleConfigCaptionBold)
{
    MainWindowSim w;
    w.useSettings(20);
    QStringList bold;
    QStringList plain;
    bool found = false;
    bool configBold = false;
    {
        zr::ScopedModalHook hook([&](QDialog& d) {
            for (QGroupBox* g : d.findChildren<QGroupBox*>())
                if (g->title() == "Module Config:") {
                    found = true;
                    configBold = g->font().bold() && QFontInfo(g->font()).bold();
                }
            for (QWidget* c : d.findChildren<QWidget*>()) {
                if (c->window() != &d)
                    continue;
                const auto* g = qobject_cast<QGroupBox*>(c);
                if (g && g->title() == "Module Config:")
                    continue;
                QString what = c->objectName() + ":" + c->metaObject()->className();
                if (g)
                    what += " \"" + g->title() + "\"";
                else if (auto* b = qobject_cast<QAbstractButton*>(c))
                    what += " \"" + b->text() + "\"";
                else if (auto* l = qobject_cast<QLabel*>(c))
                    what += " \"" + l->text() + "\"";
                (c->font().bold() ? bold : plain) << what;
            }
            EXPECT_FALSE(d.font().bold());
            d.close();
        });
        w.action("mnuTerminal")->trigger();
    }
    ASSERT_TRUE(found);
    EXPECT_TRUE(configBold);
    EXPECT_EQ(bold, QStringList{}) << bold.join(", ").toStdString();
    EXPECT_GE(plain.size(), 12);
}
