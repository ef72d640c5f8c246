/*
 * Runs the ZR752N converter dialog: a basic setting of address, checksum and baud rate, and an
 * extend panel for the ID string, line format, delimiter and a send test. A click takes an
 * ExchangeScope, checks that the framing is known, sends its commands and sorts the answers
 * through ackOf into acknowledged, refused or no reply. Writes go one at a time and stop at the
 * first that is not acknowledged, so a count of those taken decides what is reported.
 * ExtendControl must fill the panel before ExtendedSetting can write it back, since fields that
 * were neither read nor filled in are refused. The commands are addressed with oldID.
 */
#include "dialogs/common/ZR752N.h"

#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "link/Link.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "protocol/Converter.h"
#include "settings/Host.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <functional>

namespace zr {

namespace {

// The panel's controls are placed in window twips; the panel widget starts at
// x = 3960, so its children are placed relative to that.
constexpr int kPanelLeft = 3960;

// A place in the window, as a place in the panel.
constexpr int inPanel(int left) { return left - kPanelLeft; }

// Takes the left edge in window twips and converts it here, unlike the controls:: calls in the
// constructor, whose callers convert it themselves. A left of 8160 becomes 8160 - 3960 = 4200
// inside the panel; passing an already converted value would shift the list by another 3960.
QComboBox* panelList(QWidget* panel, const QString& name, const QString& design, int l, int t, int w, int h)
{
    QComboBox* cmb = controls::list(panel, name, inPanel(l), t, w, h);
    // The placeholder shows while no entry is selected, which is the state fillPanelLists leaves
    // and a failed read keeps.
    cmb->setPlaceholderText(design);
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(8.25);
    cmb->setFont(f);
    return cmb;
}

// These texts serve twice: ExtendControl looks for the converter's reported rate among them by
// exact match, and ExtendedSetting sends the chosen text as it stands. A changed spelling would
// break both.
const char* const kRates[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

const QString kErrorTitle = QStringLiteral("Error message!");

const QString kSuccess = QStringLiteral("You successfully changed the configuration settings!");

}  // namespace

// The basic controls come from ModuleDialog and are only moved and relabelled here; the extend
// panel and the read-buffer group are created here. All places are in twips.
ZR752N::ZR752N(Host& host, QWidget* parent) : ModuleDialog(host, parent)
{
    setObjectName(QStringLiteral("ZR752N"));
    setWindowTitle(QStringLiteral("ZR752N"));
    // No control box: the title bar carries no buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    fixClientHeight(this, twips(4545));
    setLoopStopName(QStringLiteral("cmdAILOOPstop"));
    setNameEnterRunsSetting(false);

    // The configuration panel sits 120 twips lower than the frame's.
    moveTwips(configPanel, 120, 2280);
    moveTwips(Label5[1], 240, 2160);
    moveTwips(Label1[7], 240, 2520);
    moveTwips(txtname, 2040, 2520);
    moveTwips(Label1[6], 240, 2880);
    placeTwips(cmbID, 2520, 2880, 1215, 315);
    placeTwips(Label1[5], 240, 3240, 2175, 255);
    Label1[5]->setText(QStringLiteral("COM2's Baudrate:"));
    placeTwips(cmbBaudrate, 2520, 3240, 1215, 315);
    placeTwips(Label1[4], 240, 3600, 2175, 255);
    Label1[4]->setText(QStringLiteral("COM2's Checksum:"));
    placeTwips(cmbChecksum, 2520, 3600, 1215, 315);
    moveTwips(cmdset, 2160, 4080);
    moveTwips(cmdexit, 3120, 4080);
    cmdControl = controls::button(this, "cmdControl", "Extend Control", 120, 4080, 1815, 375);
    // Clicks go through inTurn, and the slots test isClosing again when they run, because the
    // dialog may have begun to close in between.
    connect(cmdControl, &QPushButton::clicked, this, inTurn([this] { ExtendControl(); }));

    // Extend panel.
    extendPanel = new QWidget(this);
    extendPanel->setObjectName(QStringLiteral("extendPanel"));
    // The panel covers the window from 3960 to 9375, so it is 5415 twips wide, and as high as the
    // window's client area.
    placeTwips(extendPanel, kPanelLeft, 0, 9375 - kPanelLeft, 4545);
    // The two coloured frames are created before the labels and fields because later siblings are
    // stacked above earlier ones; created afterwards, they would cover the fields.
    for (auto [l, t, w, h] : {std::array{4080, 360, 5175, 1935}, std::array{4080, 2400, 5175, 1575}}) {
        auto* group = new QFrame(extendPanel);
        group->setStyleSheet(QStringLiteral("background-color: rgb(240, 248, 255)"));
        placeTwips(group, inPanel(l), t, w, h);
    }
    QFont heading = font();
    heading.setPointSizeF(9.75);
    controls::label(extendPanel, "Label5(3)", "Extend Control", inPanel(4080), 120, 2055, 255)->setFont(heading);
    Label5_2 = controls::label(extendPanel, "Label5(2)", "Extend Control", inPanel(4200), 480, 3975, 255);
    Label5_2->setFont(heading);
    controls::label(extendPanel, "Label1(17)", "ID's string:", inPanel(4200), 840, 1455, 255);
    txtIDstring = controls::textBox(extendPanel, "txtIDstring", "ID string", inPanel(5280), 840, 1815, 270);
    // Text typed by the user counts as known from here on. Together with markReported in
    // ExtendControl, this is what requireReported relies on before the ID string is written.
    knownWhenUserSets(txtIDstring);
    controls::label(extendPanel, "Label1(9)", "Baudrate:", inPanel(7200), 840, 975, 255);
    cmbBaudrateset = panelList(extendPanel, "cmbBaudrateset", "baudrate", 8160, 840, 975, 330);
    controls::label(extendPanel, "Label1(10)", "Databit:", inPanel(4200), 1200, 855, 255);
    cmbDatabitset = panelList(extendPanel, "cmbDatabitset", "databit", 5280, 1200, 615, 330);
    controls::label(extendPanel, "Label1(11)", "Parity:", inPanel(6000), 1200, 855, 255);
    cmbParityset = panelList(extendPanel, "cmbParityset", "parity", 6720, 1200, 855, 330);
    controls::label(extendPanel, "Label1(12)", "Stopbit:", inPanel(7680), 1200, 975, 255);
    cmbStopbitset = panelList(extendPanel, "cmbStopbitset", "stopbit", 8520, 1200, 615, 330);
    controls::label(extendPanel, "Label1(8)", "Delimiter:", inPanel(4200), 1560, 975, 255);
    txtDelimiter = controls::textBox(extendPanel, "txtDelimiter", "D", inPanel(5280), 1560, 375, 330);
    controls::label(extendPanel, "Label1(13)", "Note: the delimiter can't be $,~,#,@,%,CR,LF", inPanel(5880), 1560, 3255, 255);
    cmdExtSet = controls::button(extendPanel, "cmdExtSet", "Setting", inPanel(8160), 1920, 975, 255);
    controls::label(extendPanel, "Label1(14)", "Send data test:", inPanel(4200), 2520, 2535, 255)->setFont(heading);
    controls::label(extendPanel, "Label1(15)", "Send:", inPanel(4200), 3000, 735, 255);
    txtSenddata = controls::textBox(extendPanel, "txtSenddata", "send data", inPanel(5040), 3000, 3015, 270);
    cmdSenddata = controls::button(extendPanel, "cmdSenddata", "Send", inPanel(8160), 3000, 975, 255);
    cmdSenddata->setToolTip(QStringLiteral("You can send the left text's data to the Com port to test"));
    controls::label(extendPanel, "Label1(16)", "Receive:", inPanel(4200), 3480, 855, 255);
    lblReceivedata = controls::label(extendPanel, "lblReceivedata", "", inPanel(5040), 3480, 4095, 255);
    lblReceivedata->setFrameShape(QFrame::Box);
    cmdextralexit = controls::button(extendPanel, "cmdextralexit", "Close extend", inPanel(7440), 4080, 1815, 255);

    // The read-buffer group lies right of the widest window: never seen, and
    // so not reachable from the keyboard either.
    cmdReadBuffer = controls::button(this, "cmdReadBuffer", "Read buffer", 10560, 1440, 1575, 255);
    cmdReadBuffer->setToolTip(QStringLiteral("You can read the response from the Com port's device"));
    cmdClearReadbuffer = controls::button(this, "cmdClearReadbuffer", "Clear Form", 10560, 1800, 1575, 255);
    cmdClearReadbuffer->setToolTip(QStringLiteral("Clear the left text"));
    QLabel* bufferLabel = controls::label(this, "Label1(18)", "Read Com port buffer:", 10560, 2160, 2295, 255);
    txtReceiveBuffer = new QTextEdit(this);
    txtReceiveBuffer->setObjectName(QStringLiteral("txtReceiveBuffer"));
    placeTwips(txtReceiveBuffer, 10560, 2400, 3255, 975);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdReadBuffer, cmdClearReadbuffer, bufferLabel, txtReceiveBuffer})
        w->hide();

    connect(cmdExtSet, &QPushButton::clicked, this, inTurn([this] { ExtendedSetting(); }));
    connect(cmdSenddata, &QPushButton::clicked, this, inTurn([this] { SendData(); }));
    connect(cmdextralexit, &QPushButton::clicked, this, stopInTurn([this] { CloseExtend(); }));
    connect(cmdReadBuffer, &QPushButton::clicked, this, inTurn([this] { ReadBuffer(); }));
    connect(cmdClearReadbuffer, &QPushButton::clicked, this, inTurn([this] { ClearReadBuffer(); }));

    LoadDialogLists(4065);
    // The panel stays hidden until setExtended shows it.
    extendPanel->hide();
}

QList<QPushButton*> ZR752N::activationButtons() const { return {cmdexit, cmdControl}; }

// None of the extend panel's values are asked for at this point; ExtendControl reads them when the
// panel is opened.
void ZR752N::activationSteps()
{
    copySelectedModule();
    openPort();
    setConfigurationRead(true);
}

// Width and visibility change together. The narrow window ends at 4020 while the panel starts at
// 3960, so narrowing alone would leave a 60 twip strip of the panel in view.
void ZR752N::setExtended(bool on)
{
    setWindowWidthTwips(on ? 9570 : 4020);
    extendPanel->setVisible(on);
}

// ---------------------------------------------------------------------------
// Replies

ZR752N::Ack ZR752N::ackOf(const QString& reply)
{
    // Only the first character decides. "!01" is an acknowledgement and "?01" a refusal, while an
    // empty text or one that starts with anything else counts as no reply.
    if (reply.startsWith('!'))
        return Ack::Acknowledged;
    if (reply.startsWith('?'))
        return Ack::Refused;
    return Ack::NoReply;
}

// Meant for an outcome where nothing was taken; any value but Refused is told as silence, so it
// must not be called with Acknowledged.
void ZR752N::reportFailure(Ack ack)
{
    if (ack == Ack::Refused)
        Messages::moduleRefused(this);
    else
        tellNoAnswer();
}

// The reads of ExtendControl and the writes of ExtendedSetting both pass through here, so they
// share one timing value. A PortError passes on to the caller.
QString ZR752N::readPanel(const QString& text, const ReplyForm& form)
{
    return exchangeUntilCr(text, form, 500);
}

// ---------------------------------------------------------------------------
// Setting

void ZR752N::BasicSetting()
{
    // The scope is held until the method returns, so it covers the writes, the restoring of the
    // port, the row update and the closing messages.
    ExchangeScope scope(*this);
    if (!scope || isClosing() || !framingKnown())
        return;
    if (!beginSetting(scope))
        return;
    const QString nn = composeNN();
    // The framing in force is noted before the writes, because the second write may change it and
    // the later steps compare the old state with the chosen one.
    const bool presentOn = framing() == Framing::Checksum;
    const bool chosenOn = cmbChecksum->currentIndex() == 1;
    const QString c = chosenOn ? QStringLiteral("1") : QStringLiteral("0");
    const QString rate = cmbBaudrate->currentText();
    // Kept from before the first write: it is both what confirmHeard gets for the checksum step
    // and what the port is put back to at the end.
    const QString presentSettings = host_.port().settings();
    const QString newSettings = lineSettingsFor(rate);
    // The three writes in order; each goes only once the one before it was
    // acknowledged.  `taken` counts the acknowledged ones.
    int taken = 0;
    Ack ack = Ack::NoReply;
    try {
        // A new address moves the converter: that write is not repeated, and
        // an answer lost, late or unclear is settled by where it answers.
        const QString a = protocol::SetConverterAddress(oldID, nn);
        // The acknowledgement is expected from the new address nn, not from oldID. Only when both
        // are equal may the write be asked again, since a converter that has moved would no longer
        // hear the old address.
        Label4->setText(exchangeAfterWait(a, protocol::SetConverterAddressAck(nn), 300, nn == oldID ? AskAgain::Yes : AskAgain::No));
        // Only an empty answer is followed up. With a changed address it is settled by reading
        // back at nn, with an unchanged one by confirming the write; a refusal stands as it is.
        if (Label4->text().isEmpty() && !isClosing())
            Label4->setText(nn != oldID ? readBackConverterAddress(nn) : confirmAddressKept(a));
        ack = ackOf(Label4->text());
        // A dialog that is closing sends no further write, even after an acknowledgement.
        if (ack == Ack::Acknowledged && !isClosing()) {
            ++taken;
            // The converter hears in its new framing at once: a write asked
            // once more in the old one may go unheard.
            const QString k = protocol::SetConverterChecksum(nn, c);
            // Addressed to nn, as the converter has moved by now. For a change from off to on the
            // write goes once and confirmHeard settles a silence; for on to on it may simply be
            // repeated.
            Label4->setText(exchangeAfterWait(k, ReplyForm::ack(), 300, chosenOn == presentOn ? AskAgain::Yes : AskAgain::No));
            if (Label4->text().isEmpty() && !isClosing())
                Label4->setText(chosenOn != presentOn ? confirmHeard(nn, chosenOn, presentSettings, [&] {
                    return exchangeAfterWait(k, ReplyForm::ack(), 300, AskAgain::No);
                })
                                                      : confirmChecksumKept(k));
            ack = ackOf(Label4->text());
        }
        if (ack == Ack::Acknowledged && !isClosing()) {
            ++taken;
            // The baud command already speaks the checksum setting just
            // chosen.  A converter that takes its new rate at once no longer
            // hears the old one: a doubt is settled at the new rate first.
            const QString b = protocol::SetConverterPortBaud(nn, "0", rate);
            // The rate shown in the status label is taken as the present one. Going from 9600 to
            // 19200 counts as a change, so the write is sent once only; 9600 to 9600 may be asked
            // again.
            const bool rateChanges = rate != lblstatus[2]->text();
            auto writeBaud = [&](AskAgain again) {
                // The framing is passed explicitly as chosenOn, because framing() need not yet
                // reflect the checksum setting the converter has just taken.
                return exchangeFramed(b, chosenOn, ReplyForm::ack(), {300, true, again}).answer();
            };
            Label4->setText(writeBaud(rateChanges ? AskAgain::No : AskAgain::Yes));
            // confirmHeard gets the new line settings here, so the port may be left at the new
            // rate; the restore further down depends on presentSettings for that reason.
            if (Label4->text().isEmpty() && rateChanges && !isClosing())
                Label4->setText(confirmHeard(nn, chosenOn, newSettings, [&] { return writeBaud(AskAgain::No); }));
            ack = ackOf(Label4->text());
            if (ack == Ack::Acknowledged)
                ++taken;
        }
    } catch (const PortError&) {
        // A lost port counts as silence for the write under way. The count in taken is kept, so
        // writes acknowledged earlier are still reported and entered in the row.
        ack = Ack::NoReply;
    }
    // The port keeps the row's settings: the next row click sets it from the
    // row.
    try {
        if (host_.port().settings() != presentSettings)
            host_.port().setSettings(presentSettings);
    } catch (const PortError&) {
    }
    if (isClosing())
        return;
    // Once the converter took its new address it answers only there: the row
    // follows it, and every setting it did not take keeps its old text.
    if (taken > 0)
        rewriteTakenRow(taken);
    cmdexit->setEnabled(true);
    // The converter may answer at its new address from now on: the dialog
    // closes whatever the outcome, before the message is shown.
    closeDialog();
    // Three acknowledged writes are full success and none is a plain failure. With one or two the
    // user is told which went through; with an unchanged address the last argument is 1, so the
    // address is not named.
    if (taken == 3)
        Messages::info(this, QStringLiteral("Note!"), kSuccess);
    else if (taken == 0)
        reportFailure(ack);
    else
        // The converter took its address: named only where it changed.
        reportPartial({"address " + ResultRows::addressText(std::max(0, cmbID->currentIndex())), QStringLiteral("checksum setting"),
                       QStringLiteral("baud rate")},
                      taken, ack, nn == oldID ? 1 : 0);
}

void ZR752N::rewriteTakenRow(int taken)
{
    // Without a result row there is nothing to rewrite, and the converter's new state is then told
    // only by the message.
    const int row = resultRow();
    if (row < 0)
        return;
    ResultRows& rows = host_.rows();
    // Both cells are copied before rewriteResultRow replaces them. With taken at 1 the old
    // checksum and old baud rate go back, at 2 only the old baud rate, and at 3 the row keeps all
    // its new values.
    const QString oldChecksum = rows.cell(row, ResultRows::Checksum);
    const QString oldBaud = rows.cell(row, ResultRows::Baudrate);
    rewriteResultRow();
    if (taken < 2)
        rows.setCell(row, ResultRows::Checksum, oldChecksum);
    if (taken < 3)
        rows.setCell(row, ResultRows::Baudrate, oldBaud);
}

// A refusal is shown as an error and silence as a warning, since after silence it is not certain
// whether the last write was heard.
void ZR752N::reportPartial(const QStringList& writes, int taken, Ack ack, int unnamed)
{
    const QString text = partialText(writes, taken, ack, unnamed);
    if (ack == Ack::Refused)
        Messages::error(this, kErrorTitle, text);
    else
        Messages::warning(this, QStringLiteral("Note!"), text);
}

bool ZR752N::framingKnown()
{
    // The checksum status text decides whether a command can be framed at all, so this comes
    // before composing or sending; on false the user has already been told.
    return framingKnownOrTell(this, lblstatus[3]->text(), QStringLiteral("converter's"));
}

// ---------------------------------------------------------------------------
// Extend panel

void ZR752N::fillPanelLists()
{
    // Items are appended, so the lists must be empty on entry. CloseExtend clears them; without
    // that a second opening would show the eight rates twice.
    for (const char* r : kRates)
        cmbBaudrateset->addItem(QString::fromLatin1(r));
    cmbDatabitset->addItems({QStringLiteral("7"), QStringLiteral("8")});
    // The order is part of the protocol: the index itself is sent as the parity digit and read
    // back as one, so None, Even and Odd must stay at 0, 1 and 2.
    cmbParityset->addItems({QStringLiteral("None"), QStringLiteral("Even"), QStringLiteral("Odd")});
    cmbStopbitset->addItems({QStringLiteral("1"), QStringLiteral("2")});
    // Adding items to an empty list selects the first one. Setting -1 undoes this, so a value that
    // cannot be read stays visibly unchosen instead of passing for 1200 or None.
    for (QComboBox* c : {cmbBaudrateset, cmbDatabitset, cmbParityset, cmbStopbitset})
        c->setCurrentIndex(-1);
}

void ZR752N::ExtendControl()
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    // Setting and Extend Control are locked while the panel is open, so a basic setting cannot
    // change the address or framing that the panel's commands use.
    cmdset->setEnabled(false);
    cmdControl->setEnabled(false);
    txtname->setEnabled(false);
    setExtended(true);
    fillPanelLists();

    // A number read: the reply's digits after the address; nothing for a
    // refusal or no reply.
    auto number = [this](const QString& command, const ReplyForm& form) -> QString {
        const QString reply = readPanel(command, form);
        return reply.startsWith('!') ? mid(reply, 4) : QString();
    };
    const ReplyForm digit = ReplyForm::withAddress(QStringLiteral("9"));
    auto select = [](QComboBox* list, const QString& text) {
        // A text that is not in the list leaves it unselected. A reply "!019600" yields "9600",
        // which is index 3 of the rates; an unlisted rate stays at -1 and checkExtendedFields then
        // asks for a choice.
        const int i = list->findText(text, Qt::MatchExactly);
        if (i >= 0)
            list->setCurrentIndex(i);
    };

    if (framingKnown()) {
        try {
            const QString id = readPanel(protocol::ReadConverterId(oldID), ReplyForm::anyText());
            // An ID the converter did not report is unknown: the box shows
            // nothing, and the panel's Setting will not write it.
            txtIDstring->setText(id.startsWith('!') ? mid(id, 4) : QString());
            // An acknowledged but empty ID is marked as reported too, so it may be written back
            // empty.
            markReported(txtIDstring, id.startsWith('!'));
            if (framing() == Framing::Plain)
                WaitMs(500);
            if (isClosing())
                return;
            select(cmbBaudrateset, number(protocol::ReadConverterPortBaud(oldID), protocol::ConverterRateReply()));
            select(cmbDatabitset, number(protocol::ReadConverterDataBits(oldID), digit));
            const QString parity = number(protocol::ReadConverterParity(oldID), digit);
            // Compared as text before the conversion because toInt gives 0 for text that is not a
            // number, which would select None for a failed read. "!012" gives "2" and selects Odd.
            if (parity == QLatin1String("0") || parity == QLatin1String("1") || parity == QLatin1String("2"))
                cmbParityset->setCurrentIndex(parity.toInt());
            select(cmbStopbitset, number(protocol::ReadConverterStopBits(oldID), digit));
            // One character after the address: the delimiter.
            const QString d = readPanel(protocol::ReadConverterDelimiter(oldID), ReplyForm::anyText());
            // The reply must be exactly four characters: "!01;" gives ";". Anything longer,
            // shorter or refused empties the box, and checkDelimiter then stops a setting until
            // one is typed.
            txtDelimiter->setText(d.startsWith('!') && d.size() == 4 ? d.mid(3) : QString());
        } catch (const PortError&) {
            // A port lost midway ends the reads but leaves the panel open; lists not reached stay
            // unselected.
            Messages::cantFindModule(this);
        }
    }
    // Filled in even when nothing could be read. With oldID "01" and the ID string "LAB" the text
    // is "Data from ID: 01(LAB)"; without an ID the brackets are empty.
    txtSenddata->setText("Data from ID: " + oldID + "(" + txtIDstring->text() + ")");
    Label5_2->setText("ID: " + oldID + "'s configurate:");
}

bool ZR752N::checkDelimiter(const QString& d)
{
    // The length is tested first, so d[0] is never reached for an empty text. Space needs its own
    // test.
    if (d.size() != 1 || !isPrintableAscii(d) || protocol::isFrameCharacter(d[0]) || d == QLatin1String(" ")) {
        Messages::error(this, kErrorTitle,
                        QStringLiteral("Sorry! The delimiter must be one printable character other than $,~,#,@,%"));
        return false;
    }
    return true;
}

// The checks run in the order of the fields and end at the first failure, which has then been told
// to the user. ExtendedSetting calls this before it composes any command, so a bad field means
// that nothing is written.
bool ZR752N::checkExtendedFields()
{
    const QString id = txtIDstring->text();
    // The ID goes back only when the converter reported it (an empty one
    // too) or the user typed it: an ID that could not be read would be
    // erased.
    if (!requireReported({txtIDstring},
                         QStringLiteral("Sorry! The converter did not report its ID string, so the Setting would erase "
                                        "it. Please type the ID string, or open the Extend panel again!")))
        return false;
    // An empty ID string goes as it is: the module then has none.
    if (!isPrintableAscii(id)) {
        Messages::error(this, kErrorTitle, QStringLiteral("Sorry! The ID's string must be printable ASCII characters"));
        return false;
    }
    for (QComboBox* c : {cmbBaudrateset, cmbDatabitset, cmbParityset, cmbStopbitset}) {
        if (c->currentIndex() < 0) {
            Messages::error(this, kErrorTitle,
                            QStringLiteral("Sorry! Please choose the baudrate, databit, parity and stopbit first"));
            return false;
        }
    }
    return checkDelimiter(txtDelimiter->text());
}

void ZR752N::ExtendedSetting()
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    if (!framingKnown() || !checkExtendedFields())
        return;
    // The order here must match the names given to reportPartial below, as taken is a position in
    // both. With taken at 2, the ID string and device baud rate went through and the data bits did
    // not. The port argument is "1" here and "0" in BasicSetting.
    const QStringList writes = {
        protocol::SetConverterId(oldID, txtIDstring->text()),
        protocol::SetConverterPortBaud(oldID, "1", cmbBaudrateset->currentText()),
        protocol::SetConverterDataBits(oldID, cmbDatabitset->currentText()),
        protocol::SetConverterParity(oldID, QString::number(cmbParityset->currentIndex())),
        protocol::SetConverterStopBits(oldID, cmbStopbitset->currentText()),
        protocol::SetConverterDelimiter(oldID, txtDelimiter->text()),
    };
    Ack ack = Ack::Acknowledged;
    int taken = 0;
    try {
        for (const QString& w : writes) {
            ack = ackOf(readPanel(w, ReplyForm::ack()));
            // The remaining writes are dropped after a refusal or silence, which keeps the
            // acknowledged ones an unbroken run from the start of the list.
            if (ack != Ack::Acknowledged)
                break;
            ++taken;
        }
    } catch (const PortError&) {
        // The write that met the lost port is not counted; those before it are.
        ack = Ack::NoReply;
    }
    // The panel stays open to try again; what the converter already took is
    // said, so that a failure does not read as if nothing changed.
    if (taken == 0 && ack != Ack::Acknowledged) {
        reportFailure(ack);
        return;
    }
    if (ack != Ack::Acknowledged) {
        reportPartial({QStringLiteral("ID string"), QStringLiteral("device baud rate"), QStringLiteral("data bits"),
                       QStringLiteral("parity"), QStringLiteral("stop bits"), QStringLiteral("delimiter")},
                      taken, ack);
        return;
    }
    // Reached only when all six writes were acknowledged. The message comes first here, with the
    // dialog still open, and only then is it hidden and closed.
    Messages::info(this, QStringLiteral("Note!"), kSuccess);
    hide();
    closeDialog();
}

void ZR752N::SendData()
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope || !framingKnown())
        return;
    const QString data = txtSenddata->text();
    // The delimiter is taken from the box as it stands, which may differ from the one the
    // converter reported, so it is checked again before it goes into the command.
    if (!checkDelimiter(txtDelimiter->text()))
        return;
    if (!isPrintableAscii(data)) {
        Messages::error(this, kErrorTitle, QStringLiteral("Sorry! The data may hold printable ASCII characters only"));
        return;
    }
    try {
        sendFramed(protocol::SendConverterData(txtDelimiter->text(), oldID, data));
        // What comes back is shown as it is, without being sorted by ackOf, so an empty label
        // means that nothing was received.
        lblReceivedata->setText(ReadAfterWait(host_.port(), 300));
    } catch (const PortError&) {
        Messages::cantFindModule(this);
    }
}

void ZR752N::ReadBuffer()
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope || !framingKnown())
        return;
    try {
        // The buffer is shown whole, as it came (its checksum removed).
        sendFramed(protocol::ReadConverterBuffer(oldID));
        const QString r = ReadAfterWait(host_.port(), 300);
        txtReceiveBuffer->setPlainText(framing() == Framing::Checksum ? StripChecksum(r) : r);
    } catch (const PortError&) {
        Messages::cantFindModule(this);
    }
}

void ZR752N::ClearReadBuffer() { txtReceiveBuffer->clear(); }

void ZR752N::CloseExtend()
{
    // While an exchange runs the panel stays as it is: ExtendControl may still be filling these
    // lists.
    if (isBusy())
        return;
    for (QComboBox* c : {cmbBaudrateset, cmbDatabitset, cmbParityset, cmbStopbitset}) {
        // Clearing also drops the selection, so the next opening depends wholly on fresh reads.
        c->clear();
        c->setPlaceholderText(QString());
    }
    // Undoes the lock set by ExtendControl, so a basic setting or a new opening of the panel is
    // possible again.
    cmdset->setEnabled(true);
    cmdControl->setEnabled(true);
    setExtended(false);
}

}  // namespace zr
