#include "dialogs/digital/DioSetupDialog.h"

#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "protocol/Common.h"
#include "protocol/Digital.h"
#include "protocol/ReplyFields.h"
#include "settings/Host.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTimer>

namespace zr {

using controls::button;
using controls::hiddenLabel;
using controls::indexed;
using controls::label;
using controls::place;

namespace {

// Tab-control positions are given from the control's top edge; its pages
// start below the tab strip.
constexpr int kTabStrip = 330;
constexpr int kDiLampTop = 290;   // on the input pages, under the "Clear Latch" row
constexpr int kDoLampTop = 480 - kTabStrip;
constexpr int kLampLabelTop = 960 - kTabStrip;
constexpr int kRightmostLamp = 7320;

constexpr int kNarrowWidth = 4020;
constexpr int kWideWidth = 11955;

// The holder of the Extend panel reaches to the right and lower edges of the
// widest and highest window of the design.
constexpr int kPanelWidth = 12135 - DioSetupDialog::kPanelLeft;
constexpr int kPanelHeight = 5775;

const QString kOutputTip = QStringLiteral("You can click here to change the Digital output status");
const QString kDelTip = QStringLiteral("You can click here to delete the Digital input channel's  counter");

// A tab control whose frame's measure can be asked for before it is shown.
class TabControl : public QTabWidget {
public:
    using QTabWidget::QTabWidget;
    using QTabWidget::initStyleOption;
};

// A tab control of three tabs at its place; the pages are returned.  Each
// page holds at least the design's height below the tab strip: where this
// system's strip is taller than the design's, the control grows by the
// difference, so that the lowest row of a page is not cut.
QTabWidget* tabControl(QWidget* parent, const QString& name, int l, int t, int w, int h,
                       const std::array<const char*, 3>& titles, std::array<QWidget*, 3>& pages)
{
    auto* tabs = new TabControl(parent);
    tabs->setObjectName(name);
    place(tabs, l, t, w, h);
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget;
        pages[i]->setObjectName(indexed(name + QStringLiteral("Page"), i));
        tabs->addTab(pages[i], QLatin1String(titles[i]));
    }
    QStyleOptionTabWidgetFrame frame;
    tabs->initStyleOption(&frame);
    const int pageHeight = tabs->style()->subElementRect(QStyle::SE_TabWidgetTabContents, &frame, tabs).height();
    const int short_ = twips(h - kTabStrip) - pageHeight;
    if (short_ > 0)
        tabs->resize(tabs->width(), tabs->height() + short_);
    return tabs;
}

// The caption labels of a lamp row ("DI0".."DI15"), hidden until shown.
void makeLampLabels(QWidget* page, std::array<QLabel*, 16>& labels, const char* name, const char* prefix)
{
    for (int i = 0; i < 16; ++i) {
        labels[i] = label(page, indexed(name, i), QLatin1String(prefix) + QString::number(i),
                          kRightmostLamp - 480 * i, kLampLabelTop, 375, 255);
        labels[i]->hide();
    }
}

// The pattern of `n` upper-case hexadecimal digits, the only form in which
// the modules report outputs (a whole stored-value reply holds them).
QString upperHex(int n) { return QString(n, QLatin1Char('U')); }

const QString kOutputsUnread =
    QStringLiteral("The module has not reported its outputs yet, so nothing was sent.");

using Reader = void (DioSetupDialog::*)();

struct ReaderEntry {
    const char* code;
    Reader reader;
};

}  // namespace

// ---------------------------------------------------------------------------
// Construction

DioSetupDialog::DioSetupDialog(Host& host, QWidget* parent) : ModuleDialog(host, parent, BaudCaption::NoColon)
{
    // No close box: the dialog closes through its own buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("DIO"));
    LoadDialogLists(kNarrowWidth, true);
    fixClientHeight(this, twips(4950));
    setModbusPostSendOnExit(true);
    buildPanel();
    buildExtendPanel();
}

void DioSetupDialog::buildPanel()
{
    place(configPanel, 120, 2160, 3720, 2115);
    Label3 = label(this, "Label3", "Protocol:", 240, 3840, 1455, 255);
    place(cmbProtocol, 2400, 3840, 1335, 345);
    cmbProtocol->setPlaceholderText(QStringLiteral("ASCII"));
    cmbProtocol->show();

    cmdControl = button(this, "cmdControl", "Extend Control", 120, 4440, 1815, 375);
    place(cmdset, 2040, 4440, 975, 375);
    place(cmdexit, 3120, 4440, 735, 375);
    cmdControl->setEnabled(false);  // until the first activation has read the module

    cmdLoopStop->setText(QStringLiteral("DI status loop stop"));
    DI = button(this, "DI", "DI", 5160, 5640, 495, 255);
    DI->setEnabled(false);
    DI->hide();

    lblProtocol = hiddenLabel(this, "lblProtocol", "");
    lblName = hiddenLabel(this, "lblName", "");
    imgOn = hiddenLabel(this, "imgOn", "");
    imgOn->setPixmap(litLampPicture());
    imgOff = hiddenLabel(this, "imgOff", "");
    imgOff->setPixmap(unlitLampPicture());

    connect(cmdControl, &QPushButton::clicked, this, inTurn([this] { ExtendControl(); }));
    connect(cmdLoopStop, &QPushButton::clicked, this, stopInTurn([this] { LoopStopButton(); }));
}

void DioSetupDialog::buildExtendPanel()
{
    // Everything right of the configuration panel stands on one holder,
    // placed at kPanelLeft; the places below are the window's own.
    extendPanel = new QWidget(this);
    extendPanel->setObjectName(QStringLiteral("extendPanel"));
    placeTwips(extendPanel, kPanelLeft, 0, kPanelWidth, kPanelHeight);
    extendPanel->hide();
    QWidget* const p = extendPanel;
    const auto x = [](int windowLeft) { return windowLeft - kPanelLeft; };

    // Inputs.
    lblDICaption = label(p, "Label1(8)", "DI Status", x(3960), 120, 2895, 255);
    std::array<QWidget*, 3> diPages{};
    tabDIStatus = tabControl(p, "tabDIStatus", x(3960), 360, 7815, 1215,
                             {"DI Status", "Latch High Status", "Latch Low Status"}, diPages);
    imgDIled.create(diPages[0], "imgDIled", kRightmostLamp, kDiLampTop);
    imgDIled1.create(diPages[1], "imgDIled1", kRightmostLamp, kDiLampTop);
    imgDIled2.create(diPages[2], "imgDIled2", kRightmostLamp, kDiLampTop);
    makeLampLabels(diPages[0], Label7, "Label7", "DI");
    makeLampLabels(diPages[1], Label71, "Label71", "DI");
    makeLampLabels(diPages[2], Label72, "Label72", "DI");
    Command4 = button(diPages[1], "Command4", "Clear Latch", 2693, 0, 2415, 255);
    Command5 = button(diPages[2], "Command5", "Clear Latch", 5300, 0, 2415, 255);

    // Counters.
    counterFrame = new QFrame(p);
    counterFrame->setObjectName(QStringLiteral("counterFrame"));
    counterFrame->setFrameShape(QFrame::Box);
    place(counterFrame, x(3960), 1680, 7800, 720);
    Label20 = label(p, "Label20", "Counter", x(10950), 2400, 735, 255);
    for (int i = 0; i < 16; ++i) {
        txtCounter[i] = controls::textBox(p, indexed("txtCounter", i), QString(), x(11280 - 480 * i), 1800, 375, 270);
        txtCounter[i]->setReadOnly(true);
        txtCounter[i]->hide();
        // As high as the counter box above it, so that "del" fits at the
        // taller fonts; it still ends inside the counter frame.
        cmdDel[i] = button(p, indexed("cmdDel", i), "del", x(11280 - 480 * i), 2100, 385, 270);
        cmdDel[i]->setToolTip(kDelTip);
        cmdDel[i]->hide();
        connect(cmdDel[i], &QPushButton::clicked, this, inTurn([this, i] { CounterDelButton(i); }));
    }

    // Outputs.
    Label6 = label(p, "Label6", "DO Status", x(3960), 3000, 2895, 255);
    std::array<QWidget*, 3> doPages{};
    tabDOStatus = tabControl(p, "tabDOStatus", x(3960), 3240, 7815, 1575,
                             {"DO Stastus", "Power on Value", "Safe Value"}, doPages);
    imgDOled.create(doPages[0], "imgDOled", kRightmostLamp, kDoLampTop, kOutputTip);
    imgDOled1.create(doPages[1], "imgDOled1", kRightmostLamp, kDoLampTop, kOutputTip);
    imgDOled2.create(doPages[2], "imgDOled2", kRightmostLamp, kDoLampTop, kOutputTip);
    makeLampLabels(doPages[0], Label8, "Label8", "DO");
    makeLampLabels(doPages[1], Label81, "Label81", "DO");
    makeLampLabels(doPages[2], Label82, "Label82", "DO");
    cmdPoweron = button(doPages[0], "cmdPoweron", "Set Power on value", 120, 1200 - kTabStrip, 2175, 255);
    cmdSafe = button(doPages[0], "cmdSafe", "Set Safe value", 2280, 1200 - kTabStrip, 2175, 255);
    label(doPages[1], "Label9(0)", "The status will enable after power on....", 240, 1275 - kTabStrip, 7200, 255);
    label(doPages[2], "Label9(1)", "The status will enable after Host Watchdog timeout enable...", 240,
              1275 - kTabStrip, 7200, 255);

    Command1 = button(p, "Command1", "Watchdog", x(8640), 4440, 1335, 255);
    Command1->setEnabled(false);
    cmdextralexit = button(p, "cmdextralexit", "Close extend", x(10080), 4440, 1575, 255);

    for (int i = 0; i < 16; ++i)
        connect(imgDOled.lamp(i), &Lamp::clicked, this, inTurn([this, i] { DoLampClick(i); }));
    // A tab's Click: every change of tab, and a click on the tab already
    // shown (which changes nothing, so raises no change of its own).
    connect(tabDIStatus, &QTabWidget::currentChanged, this, [this](int t) { takeTurn([this, t] { DiTabClick(t); }); });
    connect(tabDOStatus, &QTabWidget::currentChanged, this, [this](int t) { takeTurn([this, t] { DoTabClick(t); }); });
    connect(tabDIStatus, &QTabWidget::tabBarClicked, this, [this](int t) {
        if (t == tabDIStatus->currentIndex())
            takeTurn([this, t] { DiTabClick(t); });
    });
    connect(tabDOStatus, &QTabWidget::tabBarClicked, this, [this](int t) {
        if (t == tabDOStatus->currentIndex())
            takeTurn([this, t] { DoTabClick(t); });
    });
    connect(Command4, &QPushButton::clicked, this, inTurn([this] { ClearLatchButton(); }));
    connect(Command5, &QPushButton::clicked, this, inTurn([this] { ClearLatchButton(); }));
    connect(cmdPoweron, &QPushButton::clicked, this, inTurn([this] { PowerOnValueButton(); }));
    connect(cmdSafe, &QPushButton::clicked, this, inTurn([this] { SafeValueButton(); }));
    connect(Command1, &QPushButton::clicked, this, inTurn([this] {
        ExchangeScope scope(*this);
        if (scope)
            OpenWatchdog();
    }));
    connect(cmdextralexit, &QPushButton::clicked, this, stopInTurn([this] { CloseExtend(); }));
}

// ---------------------------------------------------------------------------
// Reply helpers

// ---------------------------------------------------------------------------
// Activation

QList<QPushButton*> DioSetupDialog::activationButtons() const
{
    // A running DI status loop keeps "Extend Control" off: one loop at a time.
    if (loopRunning())
        return {cmdexit, Command1};
    return {cmdexit, cmdControl, Command1};
}

void DioSetupDialog::readAfterDecode()
{
    readProtocolDigit();
    if (isClosing())
        return;
    // The company code's first two characters: "80" takes the soft INIT.
    const QString company = readOnceUntilCr(protocol::ReadCompanyCode(oldID), protocol::CompanyCodeReply());
    lblName->setText(protocol::ackField(company, 4, QStringLiteral("XX")).value_or(QString()));
}

void DioSetupDialog::readProtocolDigit()
{
    const QString digit = protocolDigit(readOnceUntilCr(protocol::ReadProtocol(oldID), protocol::ProtocolReply()));
    lblProtocol->setText(digit);
    showProtocolDigit(digit);
}

// ---------------------------------------------------------------------------
// Setting

void DioSetupDialog::BasicSetting()
{
    ExchangeScope scope(*this);
    if (!beginSetting(scope))
        return;
    const QString nn = composeNN();
    const QString cc = composeCC();
    const QString ff = settingFF();
    const bool softInit = lblName->text() == QLatin1String("80");
    const int protocolIndex = cmbProtocol->currentIndex();
    // A soft-INIT step: read until CR, the reply kept.
    auto softInitStep = [&](const QString& text, const ReplyForm& form) {
        Label4->setText(exchangeUntilCr(text, form));
        return Label4->text();
    };
    bool accepted = false;
    bool resetSent = false;
    try {
        writeModuleName();  // its reply never stops the Setting
        if (isClosing())
            return;

        if (softInit) {
            softInitStep(protocol::SendT20(oldID), ReplyForm::unexaminedAck());
            softInitStep(protocol::SendI(oldID), ReplyForm::unexaminedAck());
        }
        // No protocol command without a chosen protocol: "$AAP-1" is no
        // command.  Refused or unanswered, the configuration still goes out.
        if ((softInit || cmbProtocol->isEnabled()) && protocolIndex >= 0) {
            writeProtocol(QString::number(protocolIndex), softInit);
            if (isClosing())
                return;
        }

        QString reply = writeConfiguration(nn, cc, ff);
        const int pause = pauseAfterConfigurationMs();
        if (pause > 0 ? !waitMs(pause) : isClosing())
            return;
        // The reset goes where the module is: at its new address once it
        // took the configuration (it no longer answers at the old one),
        // else still at the old one.
        resetSent = sendsRsAfterConfiguration(softInit);
        if (resetSent) {
            // What the reset put in force that the Setting could not
            // confirm is read where the module now is.
            const bool taken = reply.startsWith('!');
            exchangeUntilCr(protocol::SendRS(taken ? nn : oldID), ReplyForm::unexaminedAck());
            reply = readConfigurationAfterReset(reply);
            if (taken)
                readProtocolAfterReset(nn);
        }
        if (isClosing())
            return;
        accepted = judgeWriteReply(reply, initToGndText());
    } catch (const PortError&) {
        Messages::cantFindModule(this);
        closeDialog();
        return;
    }
    if (isClosing())
        return;
    if (accepted) {
        // A new protocol comes in force at the module's reset: the
        // Setting's own, else its next power-up.
        const bool protocolPending = !resetSent && protocolAcknowledged() && protocolIndex >= 0
                                     && !lblProtocol->text().isEmpty() && QString::number(protocolIndex) != lblProtocol->text();
        showSettingSuccess(successText(protocolPending));
        hide();
        rewriteResultRow();
    }
    closeDialog();
}

// ---------------------------------------------------------------------------
// Extend panel and DI status loop

const DioLayout* DioSetupDialog::channelLayout(const QString& code) const
{
    const DioLayout* layout = findDioLayout(code);
    return layout && layout->generic ? layout : nullptr;
}

void DioSetupDialog::showLayout(const DioLayout& layout)
{
    tabDIStatus->setEnabled(layout.inputs > 0);
    tabDOStatus->setEnabled(layout.outputs > 0);
    for (int i = 0; i < layout.inputs && i < 16; ++i)
        for (QWidget* w : std::initializer_list<QWidget*>{imgDIled.lamp(i), imgDIled1.lamp(i), imgDIled2.lamp(i),
                                                          Label7[i], Label71[i], Label72[i], txtCounter[i], cmdDel[i]})
            w->show();
    for (int i = 0; i < layout.outputs && i < 16; ++i)
        for (QWidget* w : std::initializer_list<QWidget*>{imgDOled.lamp(i), imgDOled1.lamp(i), imgDOled2.lamp(i),
                                                          Label8[i], Label81[i], Label82[i]})
            w->show();
}

int DioSetupDialog::narrowWidthTwips() const { return kNarrowWidth; }

int DioSetupDialog::wideWidthTwips() const { return kWideWidth; }

void DioSetupDialog::setPanelWidth(int twipsWidth)
{
    setWindowWidthTwips(twipsWidth);
    extendPanel->setVisible(twipsWidth > narrowWidthTwips());
}

void DioSetupDialog::placeOnPanel(QWidget* w, int l, int t, int wd, int h)
{
    placeTwips(w, l - kPanelLeft, t, wd, h);
}

void DioSetupDialog::ExtendControl()
{
    if (isClosing() || loopRunning())
        return;
    bool lost = false;
    {
        ExchangeScope scope(*this);
        if (!scope)
            return;
        beginExtendControl(cmdControl, DI);
        setPanelWidth(wideWidthTwips());
        try {
            checkWatchdogTimeout(QStringLiteral("4"));
            if (!isClosing())
                readOnExtend();
        } catch (const PortError&) {
            lost = true;
        }
    }
    if (lost) {
        // The module could not be reached: the dialog is left as Close
        // extend leaves it, ready for another try.
        endExtendControlLost(DI, [this] { CloseExtend(); });
        return;
    }
    if (isClosing())
        return;
    if (const DioLayout* layout = channelLayout(fixID())) {
        showLayout(*layout);
        runStatusLoop([this, layout] { runReader(*layout); });
    }
    endExtendControl(DI);
}

void DioSetupDialog::LoopStopButton() { stopLoop(); }

void DioSetupDialog::CloseExtend()
{
    if (isBusy())
        return;
    stopLoop();
    cmdset->setEnabled(configurationRead());
    cmdControl->setEnabled(true);
    setPanelWidth(narrowWidthTwips());
}

void DioSetupDialog::runReader(const DioLayout& layout)
{
    static const ReaderEntry kReaders[] = {
        {"41", &DioSetupDialog::GetDIOFrom6441D}, {"42", &DioSetupDialog::GetDIOFrom6442D},
        {"43", &DioSetupDialog::GetDIOFrom6443D}, {"44", &DioSetupDialog::GetDIOFrom6444D},
        {"50", &DioSetupDialog::GetDIOFrom6450D}, {"51", &DioSetupDialog::GetDIOFrom6451D},
        {"52", &DioSetupDialog::GetDIOFrom6452D}, {"53", &DioSetupDialog::GetDIOFrom6453D},
        {"55", &DioSetupDialog::GetDIOFrom6455D}, {"60", &DioSetupDialog::GetDIOFrom6460D},
        {"63", &DioSetupDialog::GetDIOFrom6463D}, {"65", &DioSetupDialog::GetDIOFrom6465D},
        {"66", &DioSetupDialog::GetDIOFrom6466D}, {"67", &DioSetupDialog::GetDIOFrom6467D},
        {"68", &DioSetupDialog::GetDIOFrom6468},
    };
    for (const ReaderEntry& e : kReaders)
        if (QLatin1String(e.code) == QLatin1String(layout.code)) {
            (this->*e.reader)();
            return;
        }
    readerPass(layout);
}

void DioSetupDialog::readerPass(const DioLayout& layout)
{
    const int tab = tabDIStatus->currentIndex();
    const QString command = tab == 1   ? protocol::ReadLatchHighDi(oldID)
                            : tab == 2 ? protocol::ReadLatchLowDi(oldID)
                                       : protocol::ReadDigitalIo(oldID);
    if (!DI->isEnabled()) {
        if (layout.disablesExtendControl)
            cmdControl->setEnabled(false);
        return;
    }
    if (canSend()) {
        // The state comes only from a reply of its whole form: every field
        // of the model stands at its place, all upper-case hex digits.
        const QString data = exchangeUntilCr(command, protocol::DigitalStateReply(layout.fieldsEnd() - 1));
        const bool whole = data.startsWith(QLatin1Char('!'));
        if (whole) {
            if (layout.diField.present())
                CheckDIStatus(mid(data, layout.diField.start, layout.diField.length));
            if (layout.doField.present())
                CheckDOStatus(mid(data, layout.doField.start, layout.doField.length));
        }
        // The live outputs count as reported only while the last state read
        // reported them; an unanswered, refused or garbled reply leaves the
        // row as it was, but no write starts from it.
        if (layout.doField.present())
            markReported(liveOutputs(), whole);
        // A frame of another's coming later: the lamps unlit, the outputs
        // unknown until the next state read.
        forgetWhenDoubted([this] {
            for (int k = 0; k < LampRow::Size; ++k) {
                imgDIled.setLit(k, false);
                imgDOled.setLit(k, false);
            }
            imgDIled1.copyFrom(imgDIled);
            imgDIled2.copyFrom(imgDIled);
            markUnknown(liveOutputs());
        });
        for (int n = 0; n < layout.counters() && n < 16; ++n) {
            const QString reply = exchangeUntilCr(protocol::ReadDiCounter(oldID, n), protocol::DiCounterReply());
            if (const std::optional<QString> value = protocol::DiCounterValue(reply))
                txtCounter[n]->setText(*value);
        }
    }
    imgDIled1.copyFrom(imgDIled);
    imgDIled2.copyFrom(imgDIled);
    if (layout.disablesExtendControl)
        cmdControl->setEnabled(false);
}

#define ZR_DIO_READER(method, code)                 \
    void DioSetupDialog::method()                   \
    {                                               \
        readerPass(*findDioLayout(QStringLiteral(code))); \
    }

ZR_DIO_READER(GetDIOFrom6441D, "41")
ZR_DIO_READER(GetDIOFrom6442D, "42")
ZR_DIO_READER(GetDIOFrom6443D, "43")
ZR_DIO_READER(GetDIOFrom6444D, "44")
ZR_DIO_READER(GetDIOFrom6450D, "50")
ZR_DIO_READER(GetDIOFrom6451D, "51")
ZR_DIO_READER(GetDIOFrom6452D, "52")
ZR_DIO_READER(GetDIOFrom6453D, "53")
ZR_DIO_READER(GetDIOFrom6455D, "55")
ZR_DIO_READER(GetDIOFrom6460D, "60")
ZR_DIO_READER(GetDIOFrom6463D, "63")
ZR_DIO_READER(GetDIOFrom6465D, "65")
ZR_DIO_READER(GetDIOFrom6466D, "66")
ZR_DIO_READER(GetDIOFrom6467D, "67")
ZR_DIO_READER(GetDIOFrom6468, "68")

#undef ZR_DIO_READER

void DioSetupDialog::CheckDIStatus(const QString& text) { imgDIled.paintHex(text); }

void DioSetupDialog::CheckDOStatus(const QString& text) { imgDOled.paintHex(text); }

// ---------------------------------------------------------------------------
// Outputs, tabs and the fixed-command buttons

QString DioSetupDialog::outputValueText(int switched) const
{
    const DioLayout* layout = findDioLayout(fixID());
    if (!layout || layout->outputDigits <= 0)
        return QString();
    return imgDOled.hexDigits(layout->outputDigits, switched);
}

int DioSetupDialog::storedValueDigits() const
{
    const DioLayout* layout = findDioLayout(fixID());
    return layout ? layout->storedDigits : 2;
}

const QObject* DioSetupDialog::liveOutputs() const { return tabDOStatus->widget(0); }

const QObject* DioSetupDialog::storedValue(int tab) const { return tabDOStatus->widget(tab); }

bool DioSetupDialog::requireOutputsReported() { return requireReported({liveOutputs()}, kOutputsUnread); }

void DioSetupDialog::DoLampClick(int i)
{
    // A click during another exchange waits its turn (inTurn).
    if (isClosing() || i < 0 || i >= LampRow::Size)
        return;
    writeLampClick(i);
}

void DioSetupDialog::writeLampClick(int i)
{
    if (tabDIStatus->currentIndex() != 0)
        tabDIStatus->setCurrentIndex(0);
    // The word is built from the outputs the module last reported: before
    // any state read has reported them, nothing is sent.
    if (!requireOutputsReported())
        return;
    // The watchdog question, and the activation it asks for, come before the
    // outputs are written.
    if (!askWatchdogBeforeWrite())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    // The outputs with lamp i switched; the lamp shows them once the module
    // has acknowledged the write.
    const QString value = outputValueText(i);
    if (value.isEmpty())
        return;  // a model without outputs: there is no value to write
    if (writeShown(protocol::SetDigitalOutput(oldID, value), [] {}, protocol::DigitalOutputAck()))
        imgDOled.toggle(i);
}

void DioSetupDialog::DoTabClick(int tab)
{
    if (isClosing())
        return;
    static const char* const captions[3] = {"DO Status", "Power on value DO Status", "Safe value DO Status"};
    if (tab >= 0 && tab < 3)
        Label6->setText(QLatin1String(captions[tab]));
    if (tab != 1 && tab != 2)
        return;
    ExchangeScope scope(*this);
    if (!scope) {
        // Another exchange runs: read the chosen tab once it has ended.
        if (!tabReadQueued_) {
            tabReadQueued_ = true;
            QTimer::singleShot(50, this, [this] {
                tabReadQueued_ = false;
                DoTabClick(tabDOStatus->currentIndex());
            });
        }
        return;
    }
    // Each stored value has its own row; the live row is never painted
    // from it.  A read that brings no value leaves the row as it was, no
    // longer counted as this module's, and says why.
    const QObject* value = storedValue(tab);
    LampRow& row = tab == 1 ? imgDOled1 : imgDOled2;
    const int n = storedValueDigits();
    QString reply;
    try {
        reply = exchangeUntilCr(tab == 1 ? protocol::ReadPowerOnDo(oldID) : protocol::ReadSafeDo(oldID),
                                protocol::StoredDoReply(n));
    } catch (const PortError&) {
        markUnknown(value);
        portLost();
        return;
    }
    if (!canSend()) {
        markUnknown(value);
        return;
    }
    if (const std::optional<QString> digits = protocol::ackField(reply, 4, upperHex(n))) {
        row.paintHex(*digits);
        markReported(value);
        return;
    }
    markUnknown(value);
    if (reply.startsWith(QLatin1Char('?')))
        Messages::moduleRefused(this);
    else
        tellNoAnswer();
}

void DioSetupDialog::DiTabClick(int tab)
{
    static const char* const captions[3] = {"DI Status", "Latch High DI Status", "Latch Low DI Status"};
    if (tab >= 0 && tab < 3)
        lblDICaption->setText(QLatin1String(captions[tab]));
}

void DioSetupDialog::FixedCommandButton(const QString& command)
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    try {
        // The acknowledgement is not examined: a clear is not sent twice for it.
        exchangeUntilCr(command, ReplyForm::ack(), 500, AskAgain::No);
    } catch (const PortError&) {
        portLost();
    }
}

void DioSetupDialog::CounterDelButton(int i) { FixedCommandButton(protocol::ClearDiCounter(oldID, i)); }

void DioSetupDialog::ClearLatchButton() { FixedCommandButton(protocol::ClearDiLatch(oldID)); }

// The module stores its outputs as they are: the user must have seen them.
void DioSetupDialog::PowerOnValueButton()
{
    if (!isClosing() && !isBusy() && requireOutputsReported())
        FixedCommandButton(protocol::StorePowerOnDo(oldID));
}

void DioSetupDialog::SafeValueButton()
{
    if (!isClosing() && !isBusy() && requireOutputsReported())
        FixedCommandButton(protocol::StoreSafeDo(oldID));
}

}  // namespace zr
