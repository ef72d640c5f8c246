#include "mainwindow/Terminal.h"

#include "catalogue/Text.h"
#include "link/Link.h"
#include "mainwindow/ModbusSend.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "settings/PortProblem.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>
#include <exception>

namespace {

const char* const BaudTexts[8] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
constexpr int DefaultBaud = 3;       // 9600
constexpr int AsciiReplyWaitMs = 700;

// A frame of option buttons under its caption.
QGroupBox* optionFrame(QWidget* parent, const QString& caption, std::initializer_list<QWidget*> controls)
{
    auto* frame = new QGroupBox(caption, parent);
    auto* box = new QHBoxLayout(frame);
    for (QWidget* w : controls)
        box->addWidget(w);
    return frame;
}

QRadioButton* option(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// A hidden text box of the Modbus panel copy.
QLineEdit* hiddenBox(QWidget* parent, const QString& name, const QString& text)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setVisible(false);
    return box;
}

// Whether a frame typed as hex byte pairs (blanks anywhere) can be sent as it
// stands: whole pairs of hex digits, no more than a frame holds.  Otherwise
// gives the reason.
bool frameTextUsable(const QString& text, QString* why)
{
    QString digits = text;
    digits.remove(u' ');
    if (!digits.isEmpty() && (!zr::isHexText(digits) || digits.size() % 2 != 0)) {
        *why = "Sorry! Please type the frame as pairs of hex digits, such as 01 04 00 00 00 08.";
        return false;
    }
    if (digits.size() / 2 > zr::ModbusMaxMessageBytes) {
        *why = QString("Sorry! A frame holds at most %1 bytes.").arg(zr::ModbusMaxMessageBytes);
        return false;
    }
    return true;
}

void addOne(QLineEdit* counter)
{
    counter->setText(QString::number(zr::roundToInt(zr::leadingNumber(counter->text())) + 1));
}

void refuse(QWidget* parent, const QString& text) { zr::Messages::show(parent, "Error message!", text, zr::Icon::Error); }

}  // namespace

Terminal::Terminal(zr::Host& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      host_(host)
{
    setObjectName("Terminal");
    setWindowTitle("Terminal");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    buildControls();
}

void Terminal::buildControls()
{
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    auto* heading = new QLabel("Send Data to 6400 series", this);
    heading->setObjectName("Label3");
    grid->addWidget(heading, 0, 0, 1, 2);

    auto* commandLabel = new QLabel("Command:", this);
    commandLabel->setObjectName("Label1(0)");
    txtSend_ = new QLineEdit(this);
    txtSend_->setObjectName("txtSend");
    auto* responseLabel = new QLabel("Response:", this);
    responseLabel->setObjectName("Label2");
    txtReceive_ = new QLineEdit(this);
    txtReceive_->setObjectName("txtReceive");
    txtReceive_->setReadOnly(true);
    QPalette grey = txtReceive_->palette();
    grey.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    txtReceive_->setPalette(grey);
    txtMsg_ = new QPlainTextEdit(this);
    txtMsg_->setObjectName("txtMsg");
    txtMsg_->setReadOnly(true);
    txtMsg_->setMinimumSize(360, 200);

    auto* left = new QGridLayout;
    left->addWidget(commandLabel, 0, 0);
    left->addWidget(txtSend_, 0, 1);
    left->addWidget(responseLabel, 1, 0);
    left->addWidget(txtReceive_, 1, 1);
    left->addWidget(txtMsg_, 2, 0, 1, 2);
    grid->addLayout(left, 1, 0);

    // Module Config: baud rate, protocol, parity, checksum, top to bottom.
    auto* config = new QGroupBox("Module Config:", this);
    QFont bold = config->font();
    bold.setBold(true);
    config->setFont(bold);
    auto* configBox = new QVBoxLayout(config);

    cmbBaudrate_ = new QComboBox(this);
    cmbBaudrate_->setObjectName("cmbBaudrate");
    cmbBaudrate_->setEditable(true);
    cmbBaudrate_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* b : BaudTexts)
        cmbBaudrate_->addItem(b);
    cmbBaudrate_->setCurrentIndex(DefaultBaud);
    configBox->addWidget(optionFrame(this, "Baud Rate:", {cmbBaudrate_}));

    optModbusOff_ = option(this, "optModbusOff", "ASCII");
    optModbusOn_ = option(this, "optModbusOn", "Modbus");
    optModbusOff_->setChecked(true);
    configBox->addWidget(optionFrame(this, "Protocol:", {optModbusOff_, optModbusOn_}));

    optNone_ = option(this, "optNone", "None");
    optEven_ = option(this, "optEven", "Even");
    optOdd_ = option(this, "optOdd", "Odd");
    optNone_->setChecked(true);
    configBox->addWidget(optionFrame(this, "Parity Check:", {optNone_, optEven_, optOdd_}));

    optCheckyes_ = option(this, "optCheckyes", "Yes");
    optCheckno_ = option(this, "optCheckno", "No");
    optCheckno_->setChecked(true);
    configBox->addWidget(optionFrame(this, "Check Sum:", {optCheckyes_, optCheckno_}));
    // Only the outer frame's caption is bold: the four frames inside it, their
    // captions and their controls keep the window's weight.  (A font that sets
    // no weight of its own would inherit the frame's bold.)
    QFont normal = font();
    normal.setBold(false);
    for (QWidget* w : config->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setFont(normal);
    grid->addWidget(config, 1, 1);

    Command1_ = new QPushButton("&Run", this);
    Command1_->setObjectName("Command1");
    Command2_ = new QPushButton("&Exit", this);
    Command2_->setObjectName("Command2");
    // Enter in the command box runs the exchange once: no button is a default.
    for (QPushButton* b : {Command1_, Command2_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1_);
    buttons->addWidget(Command2_);
    grid->addLayout(buttons, 2, 0, 1, 2);

    txtTimeOut_ = hiddenBox(this, "txtTimeOut", "50");
    txtSendMCRC_[0] = hiddenBox(this, "txtSendMCRC(0)", "");
    txtSendMCRC_[1] = hiddenBox(this, "txtSendMCRC(1)", "");
    ok_ = hiddenBox(this, "ok", "0");
    Error_ = hiddenBox(this, "Error", "0");

    connect(Command1_, &QPushButton::clicked, this, &Terminal::run);
    connect(txtSend_, &QLineEdit::returnPressed, this, &Terminal::run);
    connect(Command2_, &QPushButton::clicked, this, &Terminal::reject);
    connect(txtSend_, &QLineEdit::textChanged, this, &Terminal::toCapitals);
    txtSend_->setFocus();
}

QString Terminal::lineSettings() const
{
    const int i = cmbBaudrate_->currentIndex();
    if (i < 0 || cmbBaudrate_->itemText(i) != cmbBaudrate_->currentText())
        return {};
    const char parity = optEven_->isChecked() ? 'e' : optOdd_->isChecked() ? 'o' : 'n';
    return QString("%1,%2,8,1").arg(cmbBaudrate_->itemText(i)).arg(QChar(parity));
}

bool Terminal::activate()
{
    zr::SerialPort& port = host_.port();
    try {
        if (!port.isOpen())
            port.open();
        activationFailed_ = false;
        return true;
    } catch (const zr::PortError& e) {
        activationFailed_ = true;
        // The terminal hides at once, never on the screen (its box shows
        // before it does): the "COM port" menu is in reach again.
        zr::Messages::show(this, "Error!!", zr::PortProblemText(e, host_.settings), zr::Icon::Warning);
        // Hidden, not unloaded: the next opening finds the log and choices as they were.
        zr::hideAsItOpens(*this);
        return false;
    }
}

void Terminal::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        activate();
}

void Terminal::run()
{
    if (busy_)
        return;  // one exchange at a time
    const QString typed = txtSend_->text();
    if (!zr::isPrintableAscii(typed)) {
        refuse(this, "Sorry! The command may hold printable ASCII characters only.");
        return;
    }
    const bool modbus = optModbusOn_->isChecked();
    QString why;
    if (modbus && !frameTextUsable(typed, &why)) {
        refuse(this, why);
        return;
    }

    busy_ = true;
    zr::SerialPort& port = host_.port();
    try {
        // Closed since the terminal opened it (its device went, and may be
        // back): the exchange opens it again, as whoever needs it next does.
        if (!port.isOpen())
            port.open();
        if (modbus)
            exchangeModbus(typed);
        else
            exchangeAscii(typed);
        appendLog(typed, txtReceive_->text());
    } catch (const std::exception& e) {  // the port failed or vanished
        try {
            port.setInputMode(zr::InputMode::Text);
        } catch (const std::exception&) {
        }
        // The "COM port" menu is out of reach while the terminal stands open.
        zr::Messages::show(this, "Error!!",
                           zr::PortProblemText(e, host_.settings, zr::PortProblemPlace::Terminal),
                           zr::Icon::Warning);
    }
    busy_ = false;
}

void Terminal::exchangeAscii(const QString& typed)
{
    zr::SerialPort& port = host_.port();
    port.setInputMode(zr::InputMode::Text);
    const QString settings = lineSettings();
    if (!settings.isEmpty())
        port.setSettings(settings);
    // The checksum covers exactly the characters sent.
    zr::sendCommand(port, zr::trimSpaces(typed), optCheckyes_->isChecked());
    zr::WaitMs(AsciiReplyWaitMs);
    const QString reply = zr::fromLine(port.input());
    txtReceive_->setText(reply.isEmpty() ? QStringLiteral("No Response!") : reply);
}

void Terminal::exchangeModbus(const QString& frameText)
{
    zr::SerialPort& port = host_.port();
    const QString settings = lineSettings();
    if (!settings.isEmpty())
        port.setSettings(settings);
    const zr::ModbusSendResult r =
        zr::ModbusSend(port, frameText, int(zr::roundToInt(zr::leadingNumber(txtTimeOut_->text()))));
    txtSendMCRC_[0]->setText(r.crc0);
    txtSendMCRC_[1]->setText(r.crc1);
    txtReceive_->setText(r.display);
    addOne(r.answered ? ok_ : Error_);
    port.setInputMode(zr::InputMode::Text);
}

void Terminal::appendLog(const QString& typed, const QString& reply)
{
    const QString entry = "--> " + typed + "\r\n" + reply + "\r\n";
    log_ += entry;
    QString shown = entry;
    shown.replace("\r\n", "\n");
    shown.replace('\r', '\n');
    QTextCursor cursor(txtMsg_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown);
    txtMsg_->moveCursor(QTextCursor::End);
    txtMsg_->ensureCursorVisible();
}

void Terminal::toCapitals(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    if (upper == text)
        return;
    const int pos = txtSend_->cursorPosition();
    txtSend_->setText(upper);
    txtSend_->setCursorPosition(pos);
}

void Terminal::reject()
{
    unloaded_ = true;
    QDialog::reject();
}

void Terminal::keyPressEvent(QKeyEvent* event)
{
    // Esc does not close the terminal; Exit and the title bar do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
