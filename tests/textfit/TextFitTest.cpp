// Every text a window shows fits in its box: labels, buttons, check and
// option boxes, group captions, list entries, tabs and grid headers, at the
// fonts of the system the tests run on; and no control covers another.  Each
// window is walked as the user sees it; each module dialog also with its
// Extend panel open, on every tab page.  The walk runs again with other
// desktop fonts and at larger twip factors, in this process, and (ctest) in
// one process for each pair of the font that Arial may be taken by and the
// desktop's font:
//     ZR_TEST_ARIAL="DejaVu Sans" ZR_TEST_DESKTOP="Liberation Sans" ./test_textfit
// runs the whole executable (this walk and the captions) with Arial resolved
// to the one family and the other as the desktop's font, or skips it when
// either family is not installed.
#include "dialogs/common/ModuleDialog.h"
#include "dialogs/common/Watchdogform.h"
#include "dialogs/common/msgForm.h"
#include "help/ApplicationNote.h"
#include "help/moduledata.h"
#include "mainwindow/About.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Terminal.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "settings/comset.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QTabWidget>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// ---- The font that Arial is taken by.

// The family a font resolves to, without the foundry that Qt adds to a
// family that more than one foundry makes ("Nimbus Sans [UKWN]").
QString familyOf(const QFont& font)
{
    static const QRegularExpression foundry(QStringLiteral(" \\[[^]]*\\]$"));
    return QFontInfo(font).family().remove(foundry);
}

// With ZR_TEST_ARIAL set, the family that Arial must resolve to.
QString wantedArial() { return qEnvironmentVariable("ZR_TEST_ARIAL"); }
// With ZR_TEST_DESKTOP set, the family of the desktop's font.
QString wantedDesktop() { return qEnvironmentVariable("ZR_TEST_DESKTOP"); }

// Before the application reads its fonts: a font configuration that takes
// the wanted family for Arial, on top of the one in force.
[[maybe_unused]] const bool arialConfigured = [] {
    const QString family = wantedArial();
    if (family.isEmpty())
        return false;
    static QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    QString base = qEnvironmentVariable("FONTCONFIG_FILE");
    if (base.isEmpty())
        base = QStringLiteral("/etc/fonts/fonts.conf");
    QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig>\n"
                              "  <include ignore_missing=\"yes\">%1</include>\n"
                              "  <match target=\"pattern\">\n"
                              "    <test qual=\"any\" name=\"family\"><string>Arial</string></test>\n"
                              "    <edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>%2</string></edit>\n"
                              "  </match>\n"
                              "</fontconfig>\n")
                   .arg(base.toHtmlEscaped(), family.toHtmlEscaped())
                   .toUtf8());
    conf.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
    return true;
}();

// Makes the wanted family the desktop's font, at the size the desktop's
// font has; every window placed afterwards is placed at the factor measured
// with it.  Skips every test of the process when Arial is not taken by the
// wanted family, or the desktop's font is not (it is not installed).
class ArialEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (const QString family = wantedArial(); !family.isEmpty()) {
            const QString got = familyOf(QFont(QStringLiteral("Arial")));
            if (got != family)
                GTEST_SKIP() << "Arial resolves to " << got.toStdString() << ", not " << family.toStdString()
                             << " (not installed?)";
        }
        if (const QString family = wantedDesktop(); !family.isEmpty()) {
            QFont font(family);
            font.setPointSizeF(QApplication::font().pointSizeF());
            const QString got = familyOf(font);
            if (got != family)
                GTEST_SKIP() << family.toStdString() << " resolves to " << got.toStdString()
                             << " (not installed?)";
            QApplication::setFont(font);
            zr::SetTwipScale(0);
        }
    }
};

[[maybe_unused]] const auto* const arialEnvironment = ::testing::AddGlobalTestEnvironment(new ArialEnvironment);

QString describe(const QWidget* w, const QString& text, QSize need, QSize box)
{
    return QString("%1 \"%2\": needs %3x%4, has %5x%6")
        .arg(w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName(), text)
        .arg(need.width())
        .arg(need.height())
        .arg(box.width())
        .arg(box.height());
}

bool tooSmall(QSize need, QSize box) { return need.width() > box.width() || need.height() > box.height(); }

QSize textSize(const QWidget* w, const QString& text, int flags = Qt::TextShowMnemonic)
{
    return w->fontMetrics().size(flags, text);
}

void checkLabel(const QLabel* l, QStringList& out)
{
    if (l->text().isEmpty() || !l->pixmap().isNull())
        return;
    const int m = l->margin();
    const QRect box = l->contentsRect().adjusted(m, m, -m, -m);
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    QSize need;
    if (l->wordWrap())
        need = QSize(0, l->heightForWidth(l->width()) - (l->height() - box.height()));
    else if (rich)
        need = l->sizeHint() - QSize(l->width() - box.width(), l->height() - box.height());
    else
        need = textSize(l, l->text(), l->buddy() ? Qt::TextShowMnemonic : 0);
    if (tooSmall(need, box.size()))
        out << describe(l, l->text(), need, box.size());
}

void checkButton(const QAbstractButton* b, QStringList& out)
{
    if (b->text().isEmpty())
        return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(b))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(b))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(b))
        return;
    const QRect box = b->style()->subElementRect(contents, &opt, b);
    QSize need = textSize(b, b->text());
    if (!b->icon().isNull())
        need.rwidth() += b->iconSize().width() + 4;
    if (tooSmall(need, box.size()))
        out << describe(b, b->text(), need, box.size());
}

void checkGroup(const QGroupBox* g, QStringList& out)
{
    if (g->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    if (!g->rect().contains(label))
        out << describe(g, g->title(), label.size(), g->size());
}

void checkList(const QComboBox* c, QStringList& out)
{
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    opt.subControls = QStyle::SC_All;
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    QStringList texts;
    for (int i = 0; i < c->count(); ++i)
        texts << c->itemText(i);
    if (c->isEditable() && !texts.contains(c->currentText()))
        texts << c->currentText();
    for (const QString& t : texts) {
        const QSize need(c->fontMetrics().horizontalAdvance(t), c->fontMetrics().height());
        if (!t.isEmpty() && tooSmall(need, field.size()))
            out << describe(c, t, need, field.size());
    }
}

void checkTabs(const QTabBar* bar, QStringList& out)
{
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        const QSize need(textSize(bar, bar->tabText(i)).width() + space, textSize(bar, bar->tabText(i)).height());
        if (tooSmall(need, tab.size()) || tab.right() > bar->width())
            out << describe(bar, bar->tabText(i), need, tab.size());
    }
}

void checkHeader(const QHeaderView* h, QStringList& out)
{
    if (h->isHidden() || !h->model())
        return;
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int i = 0; i < h->count(); ++i) {
        const QString t = h->model()->headerData(i, h->orientation()).toString();
        const QSize need(h->fontMetrics().horizontalAdvance(t) + 2 * margin, h->fontMetrics().height());
        const QSize box(h->sectionSize(i), h->height());
        if (!t.isEmpty() && tooSmall(need, box))
            out << describe(h, t, need, box);
    }
}

// Where a control draws its text, in its own coordinates; empty for a
// control without text.
QRect textArea(const QWidget* w)
{
    QString text;
    QRect box = w->rect();
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        text = l->text();
        box = l->contentsRect();
        align = l->alignment();
        if (l->wordWrap() || Qt::mightBeRichText(text))
            return text.isEmpty() ? QRect() : box;
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        text = b->text();
        if (qobject_cast<const QPushButton*>(b)) {
            align = Qt::AlignCenter;
        } else {
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = text;
            box = b->style()->subElementRect(qobject_cast<const QCheckBox*>(b) ? QStyle::SE_CheckBoxContents
                                                                                : QStyle::SE_RadioButtonContents,
                                             &opt, b);
        }
    }
    if (text.isEmpty())
        return {};
    return QStyle::alignedRect(w->layoutDirection(), align, textSize(w, text).boundedTo(box.size()), box);
}

// The texts of a window that do not fit, each as "control "text": needs, has".
QStringList misfits(QWidget& window)
{
    QStringList out;
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(&window))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            checkLabel(l, out);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            checkButton(b, out);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            checkGroup(g, out);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            checkList(c, out);
        else if (auto* t = qobject_cast<QTabBar*>(w))
            checkTabs(t, out);
        else if (auto* h = qobject_cast<QHeaderView*>(w))
            checkHeader(h, out);
        // A text cut by the tab page, frame or group it lies in.  The window
        // itself, and its Extend panel, show or hide their right part by the
        // window's width: those cuts are the design's.
        QWidget* parent = w->parentWidget();
        const QRect area = textArea(w).translated(w->pos());
        if (!area.isEmpty() && parent && parent != &window && !parent->isWindow() &&
            parent->objectName() != QLatin1String("extendPanel") && !parent->rect().contains(area))
            out << QString("%1 cut by %2: text at %3,%4 %5x%6 in %7x%8")
                       .arg(w->objectName(), parent->objectName())
                       .arg(area.x())
                       .arg(area.y())
                       .arg(area.width())
                       .arg(area.height())
                       .arg(parent->width())
                       .arg(parent->height());
    }
    return out;
}

// ---- Controls that cover each other.

// The name a control goes by in a report: its objectName, else its class
// and text.
QString fitNameOf(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    return QString("%1 \"%2\"").arg(w->metaObject()->className(), text);
}

// A widget that only groups controls and draws nothing of its own (the
// Extend panel): its controls count as those of the widget it lies in.
bool plainHolder(const QWidget* w) { return w->metaObject() == &QWidget::staticMetaObject; }

// Widgets whose children are controls the window places: the window, frames
// and group boxes, and plain widgets that lie in none of these (tab pages).
// Every other widget's children are its own parts (a list's field, a tab
// control's bar and pages, a grid's headers).
bool holdsControls(const QWidget* w, const QWidget& window)
{
    if (w == &window)
        return true;
    const QMetaObject* m = w->metaObject();
    if (m == &QFrame::staticMetaObject || m == &QGroupBox::staticMetaObject)
        return true;
    return plainHolder(w) && !holdsControls(w->parentWidget(), window);
}

// The visible controls of a holder, those of the plain widgets in it included.
void collectControls(const QWidget* holder, const QWidget& window, QList<QWidget*>& out)
{
    for (QObject* o : holder->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisibleTo(&window))
            continue;
        if (plainHolder(w))
            collectControls(w, window, out);
        else
            out << w;
    }
}

// A frame or group box drawn around a control of the same holder holds it
// the way its design means: the two do not cover each other.  A control
// that reaches its frame's edge may stand a pixel beyond it once rounded.
bool drawnAround(const QWidget* outer, const QRect& outerRect, const QRect& innerRect)
{
    const QMetaObject* m = outer->metaObject();
    return (m == &QFrame::staticMetaObject || m == &QGroupBox::staticMetaObject) &&
           outerRect.adjusted(-1, -1, 1, 1).contains(innerRect);
}

// A widget's rectangle in the window's coordinates.
QRect inWindow(const QWidget* w, const QWidget& window) { return {w->mapTo(&window, QPoint(0, 0)), w->size()}; }

// Where a widget can be seen: its rectangle in the window, cut by every
// widget it lies in and by the window itself.
QRect seenRect(const QWidget* w, const QWidget& window)
{
    QRect r = inWindow(w, window);
    for (const QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget())
        r &= inWindow(p, window);
    return r & window.rect();
}

// An overlap the design draws on purpose: in windows of the class `window`
// (its subclasses included) the controls `a` and `b` may cover each other.
// "(*)" stands for an element of a control array; both names then take the
// same element.
struct KeptOverlap {
    const char* window;
    const char* a;
    const char* b;
};

const KeptOverlap KeptOverlaps[] = {
    // Every module dialog: the two headings stand on the top edges of their
    // panels, and "Module's Checksum:" reaches 15 twips into its value.
    {"zr::ModuleDialog", "statusPanel", "Label5(0)"},
    {"zr::ModuleDialog", "configPanel", "Label5(1)"},
    {"zr::ModuleDialog", "Label1(3)", "lblstatus(3)"},
    // The 6413's panel moves the range list left, under its caption
    // "Range:", which keeps its width.
    {"zr::AioSetupDialog", "Label1(9)", "cmbRANGE"},
    // Per-channel input and H-line RTD dialogs: each reading box reaches 15
    // twips into its type list; in the RTD dialogs each temperature spinner
    // reaches 15 twips into its "set".
    {"zr::PerChannelInputDialog", "AI(*)", "cmbRANGE(*)"},
    {"zr::RtdHSetupDialog", "AI(*)", "cmbRANGE(*)"},
    {"zr::RtdHSetupDialog", "VsOffset(*)", "cmdOffset(*)"},
    // Digital I/O dialogs: "DO Status" stands 15 twips into the output tabs,
    // and Watchdog and Close extend lie on the lower right of those tabs.
    {"zr::DioSetupDialog", "Label6", "tabDOStatus"},
    {"zr::DioSetupDialog", "tabDOStatus", "Command1"},
    {"zr::DioSetupDialog", "tabDOStatus", "cmdextralexit"},
    // The eight-channel dialog (and the relay dialog built on it): "Set
    // Power on value" reaches 15 twips into "Set Safe value".
    {"zr::ZR6450Hsetup", "cmdPoweron", "cmdSafe"},
    // The converter's panel: three captions are wider than the room before
    // their fields.
    {"zr::ZR752N", "Label1(17)", "txtIDstring"},
    {"zr::ZR752N", "Label1(11)", "cmbParityset"},
    {"zr::ZR752N", "Label1(12)", "cmbStopbitset"},
};

// Whether `name` is what `pattern` names; `element` carries the element of
// a "(*)" pattern from one name of a pair to the other.
bool fitNames(const QString& pattern, const QString& name, QString& element)
{
    if (!pattern.endsWith(QLatin1String("(*)")))
        return name == pattern;
    const QString stem = pattern.chopped(3);
    if (!element.isEmpty())
        return name == stem + '(' + element + ')';
    static const QRegularExpression array(QStringLiteral("^(.*)\\((\\d+)\\)$"));
    const QRegularExpressionMatch m = array.match(name);
    if (!m.hasMatch() || m.captured(1) != stem)
        return false;
    element = m.captured(2);
    return true;
}

bool kept(const QWidget& window, const QWidget* a, const QWidget* b)
{
    for (const KeptOverlap& k : KeptOverlaps) {
        if (!window.inherits(k.window))
            continue;
        for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
            QString element;
            if (fitNames(QString::fromLatin1(k.a), x->objectName(), element) &&
                fitNames(QString::fromLatin1(k.b), y->objectName(), element))
                return true;
        }
    }
    return false;
}

// A control's rectangle in twips as the design places it, in the widget
// its twips count from (the window or a tab page): its own place and those
// of the panels and frames it lies in.  Empty for a control not placed in
// twips.
struct DesignPlace {
    const QWidget* in = nullptr;
    QRect rect;
};

std::optional<DesignPlace> designPlace(const QWidget* w)
{
    if (!zr::hasTwipsPlace(w))
        return std::nullopt;
    QRect r = zr::placedTwips(w);
    const QWidget* p = w->parentWidget();
    for (; p && !p->isWindow() && zr::hasTwipsPlace(p); p = p->parentWidget())
        r.translate(zr::placedTwips(p).topLeft());
    return DesignPlace{p, r};
}

// One pixel of the design, in twips: two controls that share no more than
// this one way overlap by the design's own pixel.
constexpr int kDesignPixel = 15;

// The controls of a window that cover each other, each pair as "a over b:
// where".  Two visible controls of one holder (enabled or not) cover each
// other when the parts of them the user can see share a pixel.  Controls
// placed in twips may do so only where the design itself lets them overlap
// by one of its pixels: controls that meet or stand apart in the design
// never share a pixel, at any font and factor.  Controls placed otherwise
// may share one pixel.  A frame drawn around a control does not cover it,
// but the control then stands among the frame's own controls and must not
// cover those.  The kept overlaps above are the design's own.
QStringList overlaps(QWidget& window)
{
    QStringList out;
    auto check = [&](QWidget* a, QWidget* b) {
        const QRect both = seenRect(a, window) & seenRect(b, window);
        if (both.isEmpty() || kept(window, a, b))
            return;
        const std::optional<DesignPlace> da = designPlace(a);
        const std::optional<DesignPlace> db = designPlace(b);
        if (da && db && da->in == db->in) {
            const QRect design = da->rect & db->rect;
            if (!design.isEmpty() && (design.width() <= kDesignPixel || design.height() <= kDesignPixel))
                return;
        } else if (both.width() <= 1 || both.height() <= 1) {
            return;
        }
        out << QString("%1 over %2: %3,%4 %5x%6")
                   .arg(fitNameOf(a), fitNameOf(b))
                   .arg(both.x())
                   .arg(both.y())
                   .arg(both.width())
                   .arg(both.height());
    };
    QList<QWidget*> holders{&window};
    holders += window.findChildren<QWidget*>();
    for (QWidget* holder : holders) {
        if (holder != &window && !holder->isVisibleTo(&window))
            continue;
        if (!holdsControls(holder, window))
            continue;
        QList<QWidget*> controls;
        collectControls(holder, window, controls);
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = 0; j < controls.size(); ++j) {
                QWidget* a = controls[i];
                QWidget* b = controls[j];
                if (i == j)
                    continue;
                const QRect ra = inWindow(a, window);
                const QRect rb = inWindow(b, window);
                if (drawnAround(a, ra, rb)) {
                    QList<QWidget*> inside;
                    collectControls(a, window, inside);
                    for (QWidget* c : inside)
                        check(b, c);
                } else if (i < j && !drawnAround(b, rb, ra)) {
                    check(a, b);
                }
            }
        }
    }
    return out;
}

// With ZR_SCREENSHOTS set to a folder, every window checked is also saved
// there as a picture, to be looked at.
void saveScreenshot(QWidget& window, const QString& what)
{
    const QString dir = qEnvironmentVariable("ZR_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QString name = what;
    name.replace(QRegularExpression("[^A-Za-z0-9_-]+"), "-");
    window.grab().save(QDir(dir).filePath(name + ".png"));
}

void expectFits(QWidget& window, const QString& what)
{
    saveScreenshot(window, what);
    const QStringList bad = misfits(window);
    EXPECT_TRUE(bad.isEmpty()) << what.toStdString() << " (scale " << zr::twipScale() << "):\n  "
                               << bad.join("\n  ").toStdString();
    const QStringList covered = overlaps(window);
    EXPECT_TRUE(covered.isEmpty()) << what.toStdString() << ": controls cover each other (scale "
                                   << zr::twipScale() << "):\n  " << covered.join("\n  ").toStdString();
}

}  // namespace

namespace {

// The port settings dialog on the program's own port, with the device of the
// chosen number at its longest: a link to an adapter by its id, and the link
// the number in use was chosen as, gone.  The text never widens the dialog
// beyond `plain`, its size without it.
void walkComsetDevices(QSize plain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::link("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                            QDir(folder.path()).filePath("COM1")));
    ASSERT_TRUE(QFile::link("/dev/null", QDir(folder.path()).filePath("COM12")));
    zr::Host host(std::make_unique<zr::DevicePort>(folder.path()));
    host.settings.l1 = "1";
    host.port().setPortNumber(12);
    ASSERT_TRUE(QFile::remove(QDir(folder.path()).filePath("COM12")));
    comset settings(host);
    settings.show();
    auto* list = settings.findChild<QComboBox*>("cmbCOM");
    auto* device = settings.findChild<QLabel*>("lblDevice");
    ASSERT_TRUE(list && device);
    for (int com : {1, 12}) {
        list->setCurrentIndex(com - 1);
        ASSERT_FALSE(device->text().isEmpty());
        expectFits(settings, QString("comset, COM%1's device").arg(com));
        EXPECT_EQ(settings.size(), plain) << "COM" << com;
    }
}

// The main window and the windows of its menus.
void walkMenuWindows()
{
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    zr::main window(sim.host);
    window.show();
    expectFits(window, "main");

    comset settings(sim.host);
    settings.show();
    expectFits(settings, "comset");
    walkComsetDevices(settings.size());
    zr::about about;
    about.show();
    expectFits(about, "about");
    Terminal terminal(sim.host);
    terminal.show();
    expectFits(terminal, "Terminal");
    zr::moduledata data;
    data.show();
    expectFits(data, "moduledata");
    zr::ApplicationNote notes;
    notes.show();
    expectFits(notes, "ApplicationNote");
    zr::msgForm question(sim.host);
    question.show();
    expectFits(question, "msgForm");
    zr::Watchdogform watchdog(sim.host);
    watchdog.show();
    expectFits(watchdog, "Watchdogform");
}

}  // namespace

TEST(TextFit, MainWindowAndTheWindowsOfItsMenus) { walkMenuWindows(); }

namespace {

// One module dialog: the model whose row opens it.  A dialog that is added
// to the program gets one line here.
struct ModuleDialogCase {
    const char* model;
    zr::DialogKind kind;
};

void PrintTo(const ModuleDialogCase& c, std::ostream* os) { *os << c.model; }

const ModuleDialogCase ModuleDialogs[] = {
    {"6411P", zr::DialogKind::Basicset},
    {"6413", zr::DialogKind::AIOsetup},
    {"6417", zr::DialogKind::AIOsetup},
    {"6417M", zr::DialogKind::ZR6417setup},
    {"6417H", zr::DialogKind::ZR6417HMsetup},
    {"6418", zr::DialogKind::ZR6418setup},
    {"6433", zr::DialogKind::ZR643336setup},
    {"6433P", zr::DialogKind::ZR643336Psetup},
    {"6436M", zr::DialogKind::ZR6436Msetup},
    {"6436H", zr::DialogKind::ZR6436Hsetup},
    {"6411", zr::DialogKind::ZR6411setup},
    {"6412", zr::DialogKind::ZR6412setup},
    {"6414", zr::DialogKind::ZR6414setup},
    {"6416P", zr::DialogKind::ZR6416Psetup},
    {"6416", zr::DialogKind::ZR6416setup},
    {"6416D", zr::DialogKind::ZR6416setup},
    {"6412D", zr::DialogKind::ZR6412setup},
    {"6415", zr::DialogKind::ZR6415setup},
    {"6415H", zr::DialogKind::ZR6415Hsetup},
    {"6424", zr::DialogKind::ZR6424setup},
    {"6422", zr::DialogKind::ZR6422setup},
    {"6424H", zr::DialogKind::ZR6424HMsetup},
    {"6450H", zr::DialogKind::ZR6450Hsetup},
    {"6451", zr::DialogKind::ZR645155setup},
    {"6455", zr::DialogKind::ZR645155setup},
    {"6465H", zr::DialogKind::ZR6465Hsetup},
    {"6441", zr::DialogKind::DIOsetup},
    {"6460", zr::DialogKind::DIOsetup},
    {"7521", zr::DialogKind::ZR752N},
    {"6480D", zr::DialogKind::ZR6480setup},
};

class TextFitModuleDialog : public ::testing::TestWithParam<ModuleDialogCase> {};

// A module dialog narrow, then with its Extend panel open on every tab page.
void walkModuleDialog(const ModuleDialogCase& c)
{
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    sim.select(sim.add(c.model, 1));
    std::unique_ptr<QDialog> dialog = zr::makeDialog(c.kind, sim.host, nullptr);
    auto* d = dynamic_cast<zr::ModuleDialog*>(dialog.get());
    ASSERT_NE(d, nullptr);
    const int narrow = zr::twips(6000);

    dlgtest::ModalScript modals;
    bool extendChecked = false;
    dlgtest::runDialog(modals, *d, [&] {
        expectFits(*d, QString("%1 narrow").arg(c.model));
        auto* extend = d->findChild<QPushButton*>("cmdControl");
        if (!extend || !extend->isVisible()) {
            extendChecked = true;
            d->close();
            return;
        }
        // Looked at from the panel's first event processing, inside its loop
        // when it runs one; closing ends the loop.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (extendChecked || d->width() <= narrow)
                return;
            extendChecked = true;
            expectFits(*d, QString("%1 with its Extend panel").arg(c.model));
            // Every page of every tab control that the user can choose, the
            // tab controls on other pages included.
            std::function<void(QWidget&, const QString&)> walk = [&](QWidget& holder, const QString& where) {
                for (QTabWidget* tabs : holder.findChildren<QTabWidget*>()) {
                    if (!tabs->isVisibleTo(d) || !tabs->isEnabled())
                        continue;
                    const int was = tabs->currentIndex();
                    for (int k = 0; k < tabs->count(); ++k) {
                        if (!tabs->isTabEnabled(k))
                            continue;
                        tabs->setCurrentIndex(k);
                        const QString here = QString("%1 %2 %3").arg(where, tabs->objectName()).arg(k);
                        expectFits(*d, here);
                        if (QWidget* page = tabs->widget(k))
                            walk(*page, here);
                    }
                    tabs->setCurrentIndex(was);
                }
            };
            walk(*d, QString("%1 with its Extend panel").arg(c.model));
            d->close();
        });
        watch.start();
        extend->click();
        dlgtest::pumpUntil([&] { return extendChecked; });
    });
    EXPECT_TRUE(extendChecked) << "the Extend panel never opened";
}

}  // namespace

TEST_P(TextFitModuleDialog, FitsNarrowAndWithItsExtendPanelOpen) { walkModuleDialog(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Dialogs, TextFitModuleDialog, ::testing::ValuesIn(ModuleDialogs),
                         [](const auto& info) { return std::string(info.param.model); });

// ---- Other desktop fonts and larger factors.

namespace {

// A desktop font (nullptr: the system's), and how much larger than that
// font needs the twip factor is made.
struct LayoutCase {
    const char* desktopFont;
    double factor;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << (c.desktopFont ? c.desktopFont : "system font") << " x" << c.factor;
}

class TextFitLayout : public ::testing::TestWithParam<LayoutCase> {
protected:
    void TearDown() override
    {
        QApplication::setFont(desktop_);
        zr::SetTwipScale(0);
    }

    QFont desktop_ = QApplication::font();
};

// Factors that round the design's twips differently: a control's left,
// right, top and bottom edges each fall on other sides of the pixel's
// half, so that edges that meet in the design meet in pixels only when each
// is rounded on its own.
const LayoutCase LayoutCases[] = {
    {nullptr, 1.03},          {nullptr, 1.1},           {nullptr, 1.17},          {nullptr, 1.25},
    {"DejaVu Sans", 1.0},     {"Liberation Sans", 1.0}, {"Nimbus Sans", 1.0},     {"Liberation Sans", 1.13},
    {"Nimbus Sans", 1.07},
};

}  // namespace

TEST_P(TextFitLayout, EveryWindowHoldsItsTextAndNoControlCoversAnother)
{
    const LayoutCase& c = GetParam();
    if (c.desktopFont) {
        QFont font(QString::fromLatin1(c.desktopFont));
        font.setPointSizeF(desktop_.pointSizeF());
        if (familyOf(font) != QLatin1String(c.desktopFont))
            GTEST_SKIP() << c.desktopFont << " is not installed";
        QApplication::setFont(font);
    }
    zr::SetTwipScale(0);
    zr::SetTwipScale(zr::twipScale() * c.factor);
    walkMenuWindows();
    for (const ModuleDialogCase& d : ModuleDialogs) {
        SCOPED_TRACE(d.model);
        walkModuleDialog(d);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, TextFitLayout, ::testing::ValuesIn(LayoutCases), [](const auto& info) {
    std::string name = info.param.desktopFont ? info.param.desktopFont : "SystemFont";
    std::erase(name, ' ');
    return name + "_x" + std::to_string(static_cast<int>(std::lround(info.param.factor * 100)));
});

