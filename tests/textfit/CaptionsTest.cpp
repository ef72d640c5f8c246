// The captions of every module dialog's status and configuration rows, its
// client height, and the captions on the excitation dialogs' tabs.  Each
// dialog is opened as the row click opens it and read after its activation.
#include "dialogs/common/ModuleDialog.h"
#include "mainwindow/DialogFactory.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QLabel>
#include <QStyle>
#include <QCoreApplication>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <memory>
#include <vector>

namespace {

const char* const kName = "Module's Name:";
const char* const kId = "Module's  ID:";  // two blanks
const char* const kBaud = "Module's Baudrate";
const char* const kBaudColon = "Module's Baudrate:";
const char* const kChecksum = "Module's Checksum:";
const char* const kChecksumCrc = "Module's Checksum(CRC):";

using Rows = std::array<const char*, 4>;
// The status panel as every dialog that shows it has it.
const Rows kStatus{kName, kId, kBaud, kChecksum};
// A dialog whose status panel lies outside its window.
const Rows kNoStatus{nullptr, nullptr, nullptr, nullptr};

struct Caption {
    const char* control;
    const char* text;
};

struct DialogCase {
    const char* model;            // a model whose row opens the dialog
    zr::DialogKind kind;
    Rows status;                  // Label1(0)..(3); nullptr: not shown
    Rows config;                  // Label1(7), (6), (5), (4): name, address, baud rate, checksum
    int clientHeightTwips;
    std::vector<Caption> more{};  // further rows of the two panels
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.model; }

using K = zr::DialogKind;

const DialogCase Dialogs[] = {
    {"6411P", K::Basicset, kStatus, {kName, kId, kBaud, kChecksum}, 4410},
    {"7521", K::ZR752N, kStatus, {kName, kId, "COM2's Baudrate:", "COM2's Checksum:"}, 4545},
    {"6417", K::AIOsetup, kStatus, {kName, kId, kBaudColon, kChecksum}, 4920},
    {"6417M", K::ZR6417setup, kStatus, {kName, kId, kBaudColon, kChecksumCrc}, 4905},
    {"6441", K::DIOsetup, kStatus, {kName, kId, kBaud, kChecksum}, 4950},
    {"6451", K::ZR645155setup, kStatus, {kName, kId, kBaud, kChecksum}, 5775,
     {{"Label1(9)", "DI count edge:"}, {"Label1(10)", "DI Count Edge:"}}},
    {"6450H", K::ZR6450Hsetup, kStatus, {kName, kId, kBaud, kChecksum}, 4875},
    {"6465H", K::ZR6465Hsetup, kStatus, {kName, kId, kBaud, kChecksum}, 4875},
    {"6412", K::ZR6412setup, kStatus, {kName, kId, kBaudColon, kChecksum}, 5100},
    {"6414", K::ZR6414setup, kStatus, {kName, kId, kBaudColon, kChecksum}, 5100},
    {"6411", K::ZR6411setup, kStatus, {kName, kId, kBaudColon, kChecksum}, 5100},
    {"6416P", K::ZR6416Psetup, kStatus, {kName, kId, kBaudColon, kChecksum}, 4530},
    {"6416", K::ZR6416setup, kStatus, {kName, kId, kBaudColon, kChecksum}, 4530},
    {"6415", K::ZR6415setup, kStatus, {kName, kId, kBaudColon, kChecksum}, 5400,
     {{"Label2(0)", "Parity check:"}, {"Label2(1)", "Parity check:"}}},
    {"6433P", K::ZR643336Psetup, kStatus, {kName, kId, kBaudColon, kChecksum}, 5175},
    // Its window is 5385 high with the title bar and border.
    {"6433", K::ZR643336setup, kStatus, {kName, kId, kBaudColon, kChecksum}, 4980},
    {"6415H", K::ZR6415Hsetup, kNoStatus, {kName, kId, kBaudColon, kChecksumCrc}, 4230},
    {"6436H", K::ZR6436Hsetup, kStatus, {kName, kId, kBaudColon, kChecksum}, 5025,
     {{"Label2(0)", "Parity check:"}, {"Label2(1)", "Parity check:"}}},
    {"6436M", K::ZR6436Msetup, kNoStatus, {kName, kId, kBaudColon, kChecksumCrc}, 4470},
    {"6418", K::ZR6418setup, kNoStatus, {kName, kId, kBaudColon, kChecksum}, 5310},
    {"6417H", K::ZR6417HMsetup, kNoStatus, {kName, kId, kBaudColon, kChecksum}, 4935},
    {"6422", K::ZR6422setup, kStatus, {kName, kId, kBaudColon, kChecksum}, 4530},
    {"6424", K::ZR6424setup, kStatus, {kName, kId, kBaudColon, kChecksum}, 4905},
    {"6424H", K::ZR6424HMsetup, kStatus, {kName, kId, kBaudColon, kChecksumCrc}, 5760,
     {{"Label1(20)", "Protocol:"}}},
    {"6480D", K::ZR6480setup, kStatus, {kName, kId, kBaudColon, kChecksum}, 5700},
};

// The dialog the row of `model` opens, shown and activated once.
std::unique_ptr<zr::ModuleDialog> open(simtest::SimHost& sim, const char* model, zr::DialogKind kind)
{
    sim.select(sim.add(model, 1));
    std::unique_ptr<QDialog> made = zr::makeDialog(kind, sim.host, nullptr);
    std::unique_ptr<zr::ModuleDialog> d(dynamic_cast<zr::ModuleDialog*>(made.get()));
    if (!d)
        return d;
    made.release();
    d->show();
    EXPECT_TRUE(dlgtest::waitActivations(*d, 1));
    return d;
}

// The text of a label that the user sees, or nullopt when it is not shown.
std::optional<QString> shownText(QWidget& root, QWidget& in, const QString& name)
{
    auto* l = root.findChild<QLabel*>(name);
    if (!l || !l->isVisibleTo(&in))
        return std::nullopt;
    return l->text();
}

std::optional<QString> expected(const char* text)
{
    return text ? std::optional<QString>(QString::fromLatin1(text)) : std::nullopt;
}

// Where a control shows in the window: a label by the line of text it
// draws, any other control whole.
QRect captionInWindow(const QWidget& w, const QWidget& window)
{
    QRect r = w.rect();
    if (auto* l = qobject_cast<const QLabel*>(&w); l && !l->text().isEmpty() && l->pixmap().isNull()) {
        const QSize line(l->contentsRect().width(), l->fontMetrics().height());
        r = QStyle::alignedRect(l->layoutDirection(), l->alignment(), line.boundedTo(l->contentsRect().size()),
                                l->contentsRect());
    }
    return r.translated(w.mapTo(&window, QPoint(0, 0)));
}

class Captions : public ::testing::TestWithParam<DialogCase> {};

}  // namespace

TEST_P(Captions, RowsAndClientHeightAreTheDesigns)
{
    const DialogCase& c = GetParam();
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    std::unique_ptr<zr::ModuleDialog> d = open(sim, c.model, c.kind);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->property("dialogKind").toString(), QString::fromLatin1(zr::dialogClassName(c.kind)));

    for (int i = 0; i < 4; ++i) {
        const QString status = QStringLiteral("Label1(%1)").arg(i);
        EXPECT_EQ(shownText(*d, *d, status), expected(c.status[i])) << status.toStdString();
        const QString config = QStringLiteral("Label1(%1)").arg(7 - i);
        EXPECT_EQ(shownText(*d, *d, config), expected(c.config[i])) << config.toStdString();
    }
    for (const Caption& m : c.more)
        EXPECT_EQ(shownText(*d, *d, QString::fromLatin1(m.control)), expected(m.text)) << m.control;

    EXPECT_EQ(d->height(), zr::twips(c.clientHeightTwips));
    // Nothing of the configuration panel hangs below the window.
    for (QWidget* w : d->findChildren<QWidget*>()) {
        const QRect r = captionInWindow(*w, *d);
        if (w->isVisibleTo(d.get()) && w->parentWidget() == d.get() && r.left() < d->width()) {
            EXPECT_LE(r.y() + r.height(), d->height()) << w->objectName().toStdString();
        }
    }
    d->close();
}

INSTANTIATE_TEST_SUITE_P(ModuleDialogs, Captions, ::testing::ValuesIn(Dialogs),
                         [](const auto& info) { return std::string(info.param.model); });

// The excitation dialogs' tabs: "AI Status:" heads the input value, beside
// "AI:" (the two-channel dialog has its channel list there), and "DI Status:"
// heads the DI lamp beside "DI:".  With the Extend panel open, everything on
// it lies inside the window's 4530 twips and inside its tab page or frame.
TEST(Captions, ExcitationTabs)
{
    struct Case {
        const char* model;
        K kind;
        bool aiCaption;
    };
    for (const Case& c : {Case{"6416P", K::ZR6416Psetup, true}, Case{"6416", K::ZR6416setup, false}}) {
        SCOPED_TRACE(c.model);
        simtest::SimHost sim;
        zr::MessageRecorder boxes;
        sim.select(sim.add(c.model, 1));
        std::unique_ptr<QDialog> made = zr::makeDialog(c.kind, sim.host, nullptr);
        auto* d = dynamic_cast<zr::ModuleDialog*>(made.get());
        ASSERT_NE(d, nullptr);
        const int narrow = d->width();

        auto check = [&] {
            EXPECT_EQ(d->height(), zr::twips(4530));
            auto* tabs = dlgtest::child<QTabWidget>(*d, "SSTab1");
            if (!tabs)
                return;
            QWidget* analog = tabs->widget(0);
            QWidget* digital = tabs->widget(1);
            EXPECT_EQ(tabs->tabText(0), "Analog I/O");
            EXPECT_EQ(tabs->tabText(1), "Digital I/O");
            EXPECT_EQ(shownText(*analog, *analog, "lblAIStatus"), QString("AI Status:"));
            EXPECT_EQ(shownText(*analog, *analog, "lblAIValue"),
                      c.aiCaption ? std::optional<QString>("AI:") : std::nullopt);
            EXPECT_EQ(shownText(*digital, *digital, "lblDIStatus"), QString("DI Status:"));
            EXPECT_EQ(shownText(*digital, *digital, "lblDI"), QString("DI:"));

            QWidget* panel = dlgtest::find(*d, "extendPanel");
            if (!panel)
                return;
            auto inside = [&](const char* page) {
                SCOPED_TRACE(page);
                for (QWidget* w : panel->findChildren<QWidget*>()) {
                    if (!w->isVisibleTo(panel) || w->isWindow())
                        continue;
                    const QRect r = captionInWindow(*w, *d);
                    EXPECT_LE(r.y() + r.height(), d->height()) << w->objectName().toStdString();
                    if (w->parentWidget() != panel && !qobject_cast<QStackedWidget*>(w->parentWidget())) {
                        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
                            << w->objectName().toStdString() << " at " << w->geometry().x() << ","
                            << w->geometry().y() << " " << w->width() << "x" << w->height() << " in "
                            << w->parentWidget()->objectName().toStdString() << " of "
                            << w->parentWidget()->width() << "x" << w->parentWidget()->height() << " (scale "
                            << zr::twipScale() << ")";
                    }
                }
            };
            // Each page as it shows when its tab is chosen.
            auto* inner = dlgtest::child<QTabWidget>(*d, "SSTab2");
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                inside(qPrintable(tabs->tabText(i)));
                for (int j = 0; inner && tabs->currentWidget()->isAncestorOf(inner) && j < inner->count(); ++j) {
                    inner->setCurrentIndex(j);
                    QCoreApplication::processEvents();
                    inside(qPrintable(inner->tabText(j)));
                }
            }
        };

        dlgtest::ModalScript modals;
        bool checked = false;
        dlgtest::runDialog(modals, *d, [&] {
            // Looked at from the panel's first event processing, inside its
            // loop; closing ends the loop.
            QTimer watch;
            watch.setInterval(10);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (checked || d->width() <= narrow)
                    return;
                checked = true;
                check();
                d->close();
            });
            watch.start();
            dlgtest::click(*d, "cmdControl");
            dlgtest::pumpUntil([&] { return checked; });
        });
        EXPECT_TRUE(checked) << "the Extend panel never opened";
    }
}
