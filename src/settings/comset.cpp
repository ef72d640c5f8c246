/*
 * Builds the port settings dialog in code, fills it from the host's settings mirror and turns its
 * controls back into the 18 file items. The constructor runs buildControls() and then
 * loadFromMirror(), which needs the controls and their signal connections in place. While the
 * dialog is visible, a timer and the edits of the COM list both lead to showDevice(), which asks
 * the host's port about the number from chosenNumber(). OK takes a copy of the state, checks the
 * time-out, settles the question of a gone link, writes the file and only then accepts. The mirror
 * itself is only read here; new values leave the dialog through the file.
 */
#include "settings/comset.h"

#include "catalogue/Text.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "settings/PortSettingsFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

// The list holds COM1 to COM16 in order, so a COM number is the list index plus one.
// loadFromMirror() and chosenNumber() both count on that.
constexpr int ComCount = 16;
// The order ties the boxes to the file: index i is chkBaudrate_[i] and PortSettings::baud[i], so
// index 3 is 9600 in all three. The parity and stop-bit texts below pair with their flags in the
// same way.
const char* const BaudTexts[8] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
const char* const ParityTexts[3] = {"None", "Even", "Odd"};
const char* const StopbitTexts[2] = {"1", "2"};

// A group: its heading, and a white box behind its controls.
QWidget* makeGroup(QWidget* parent, const QString& heading, QLayout* content)
{
    auto* group = new QWidget(parent);
    auto* outer = new QVBoxLayout(group);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    outer->addWidget(new QLabel(heading, group));
    auto* box = new QFrame(group);
    box->setFrameShape(QFrame::StyledPanel);
    // The frame paints the white of its palette only with the background fill switched on.
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, Qt::white);
    box->setPalette(pal);
    // Setting the layout makes the box the parent of the controls in it, although they were
    // created as children of the dialog. The two checksum buttons thereby share one parent, which
    // keeps them exclusive of each other.
    box->setLayout(content);
    outer->addWidget(box);
    outer->addStretch();
    return group;
}

// Only a number that rounds to 1 sets a box; a text of "2" leaves it clear just as "0" does.
bool flagSet(const QString& field) { return zr::roundToInt(zr::leadingNumber(field)) == 1; }
QString flagText(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

// A time-out the dialog accepts: a whole number of milliseconds, digits only.
bool isWholeTimeout(const QString& text)
{
    // Ten digits are enough for 2147483647 and cannot overflow the 64-bit conversion below. The
    // limit counts leading zeros too, so "00000000600" is refused.
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    // Ten digits may still be too large for an int: 2147483648 passes the tests above and is
    // refused here.
    return text.toLongLong() <= std::numeric_limits<int>::max();
}

// A label of one line that shows as much of its text as its width holds
// (the middle left out) and the whole of it as its tip: the device's name
// may be longer than the dialog is wide, and never widens it.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent) : QLabel(parent)
    {
        // With the width hint ignored, a long name cannot push the fixed-size layout wider. The
        // minimum height keeps the row open while the text is empty, so the dialog does not change
        // height as a device comes and goes.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumHeight(fontMetrics().height());
    }
    void setWholeText(const QString& text)
    {
        whole_ = text;
        setToolTip(text);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        // The cut is made from whole_ and not from the text on show, so a label that grows gets
        // the left-out middle back.
        const QString shown = fontMetrics().elidedText(whole_, Qt::ElideMiddle, contentsRect().width());
        // This also runs from resizeEvent(), so the text is set only when it differs and an
        // unchanged cut does not stir the layout again.
        if (shown != text())
            setText(shown);
    }
    QString whole_;
};

// What COM n stands for, in words: "Device: /dev/pts/3 (link COM1)".
QString deviceText(int n, const zr::ComDevice& d)
{
    if (n == 0 || d.device.isEmpty())
        return {};
    const QString com = QString("COM%1").arg(n);
    // A gone link is told before anything else, because d.device then names the device that could
    // take its place, as the question in onOk() shows.
    if (!d.goneLink.isEmpty())
        return QString("Device: the link %1, which has gone").arg(com);
    const QString absent = d.there ? QString() : QString(", not there");
    if (!d.target.isEmpty())
        return QString("Device: %1 (link %2)%3").arg(QDir::toNativeSeparators(d.target), com, absent);
    // From here on there is no link to name. For n = 3, a device "COM3" in any letter case gives
    // "Device: COM3", a path ending in "/COM3" gives "Device: the file COM3", and other names are
    // shown in full.
    if (d.device.compare(com, Qt::CaseInsensitive) == 0)
        return QString("Device: %1%2").arg(com, absent);
    if (QDir::fromNativeSeparators(d.device).endsWith("/" + com))
        return QString("Device: the file %1%2").arg(com, absent);
    return QString("Device: %1%2").arg(QDir::toNativeSeparators(d.device), absent);
}

}  // namespace

comset::comset(zr::Host& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      host_(host)
{
    setObjectName("comset");
    setWindowTitle("Com port setting");
    zr::placeWindow(this, zr::WindowPlace::CentredOnOwner);  // over the main window
    buildControls();
    loadFromMirror();
}

void comset::buildControls()
{
    auto* grid = new QGridLayout(this);
    // The dialog follows the layout's size hint and cannot be resized by hand.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Com to Search
    cmbCOM_ = new QComboBox(this);
    cmbCOM_->setObjectName("cmbCOM");
    cmbCOM_->setEditable(true);
    // Typed text must not become a list item, since an extra item would get a COM number from its
    // index.
    cmbCOM_->setInsertPolicy(QComboBox::NoInsert);
    auto* comBox = new QHBoxLayout;
    comBox->addWidget(cmbCOM_);
    grid->addWidget(makeGroup(this, "Com to Search", comBox), 0, 0);

    // Time Out Setting
    txtTimeout_ = new QLineEdit("600", this);
    txtTimeout_->setObjectName("txtTimeout");
    auto* timeoutBox = new QHBoxLayout;
    timeoutBox->addWidget(txtTimeout_);
    timeoutBox->addWidget(new QLabel("ms", this));
    grid->addWidget(makeGroup(this, "Time Out Setting", timeoutBox), 0, 1);

    // Checksum option
    auto* checksumBox = new QHBoxLayout;
    const char* const checksumTexts[2] = {"yes", "no"};
    for (int i = 0; i < 2; ++i) {
        optCHECKSUM_[i] = new QRadioButton(checksumTexts[i], this);
        optCHECKSUM_[i]->setObjectName(QString("optCHECKSUM(%1)").arg(i));
        checksumBox->addWidget(optCHECKSUM_[i]);
    }
    // The values set in this function are the design state, which stays on show when
    // loadFromMirror() finds that nothing was read.
    optCHECKSUM_[1]->setChecked(true);
    grid->addWidget(makeGroup(this, "Checksum option:", checksumBox), 0, 2);

    // Baudrate select
    auto* baudBox = new QGridLayout;
    for (int i = 0; i < 8; ++i) {
        chkBaudrate_[i] = new QCheckBox(BaudTexts[i], this);
        chkBaudrate_[i]->setObjectName(QString("chkBaudrate(%1)").arg(i));
        baudBox->addWidget(chkBaudrate_[i], i / 4, i % 4);
    }
    chkBaudrate_[3]->setChecked(true);
    grid->addWidget(makeGroup(this, "Baudrate select", baudBox), 1, 0, 1, 3);

    // Parity, stop bits, protocol
    auto* parityBox = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        chkParity_[i] = new QCheckBox(ParityTexts[i], this);
        chkParity_[i]->setObjectName(QString("chkParity(%1)").arg(i));
        parityBox->addWidget(chkParity_[i]);
    }
    grid->addWidget(makeGroup(this, "Parity:", parityBox), 2, 0);

    auto* stopBox = new QVBoxLayout;
    for (int i = 0; i < 2; ++i) {
        chkStopbit_[i] = new QCheckBox(StopbitTexts[i], this);
        chkStopbit_[i]->setObjectName(QString("chkStopbit(%1)").arg(i));
        stopBox->addWidget(chkStopbit_[i]);
    }
    grid->addWidget(makeGroup(this, "Stop bit:", stopBox), 2, 1);

    chkASCII_ = new QCheckBox("ASCII command", this);
    chkASCII_->setObjectName("chkASCII");
    chkASCII_->setChecked(true);
    // The user cannot change this box; only loadFromMirror() does, and state() still writes
    // whatever it shows.
    chkASCII_->setEnabled(false);
    chkModbus_ = new QCheckBox("Modbus-RTU", this);
    chkModbus_->setObjectName("chkModbus");
    auto* protocolBox = new QVBoxLayout;
    protocolBox->addWidget(chkASCII_);
    protocolBox->addWidget(chkModbus_);
    grid->addWidget(makeGroup(this, "Protocol option:", protocolBox), 2, 2);

    // The device the chosen number stands for, looked at again while the
    // dialog is open: a link comes and goes with its adapter or simulator.
    lblDevice_ = new ElidedLabel(this);
    lblDevice_->setObjectName("lblDevice");
    grid->addWidget(lblDevice_, 3, 0, 1, 3);
    // The timer is only prepared here; showEvent() starts it and hideEvent() stops it.
    deviceLook_ = new QTimer(this);
    deviceLook_->setInterval(1000);
    connect(deviceLook_, &QTimer::timeout, this, &comset::showDevice);
    // Both signals are needed: typing over the shown item can change the text while the index
    // stays the same.
    connect(cmbCOM_, &QComboBox::currentIndexChanged, this, &comset::showDevice);
    connect(cmbCOM_, &QComboBox::editTextChanged, this, &comset::showDevice);

    Command1_ = new QPushButton("&OK", this);
    Command1_->setObjectName("Command1");
    Command2_ = new QPushButton("&Cancel", this);
    Command2_->setObjectName("Command2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1_);
    buttons->addWidget(Command2_);
    grid->addLayout(buttons, 4, 0, 1, 3);

    connect(Command1_, &QPushButton::clicked, this, &comset::onOk);
    connect(Command2_, &QPushButton::clicked, this, &QDialog::reject);

    // Tab order; the first stop also takes the focus at the first opening.
    QWidget* order[] = {cmbCOM_,         Command1_,       Command2_,       txtTimeout_,     optCHECKSUM_[0],
                        optCHECKSUM_[1], chkBaudrate_[0], chkBaudrate_[1], chkBaudrate_[2], chkBaudrate_[3],
                        chkBaudrate_[4], chkBaudrate_[5], chkBaudrate_[6], chkBaudrate_[7], chkParity_[0],
                        chkParity_[1],   chkParity_[2],   chkStopbit_[0],  chkStopbit_[1],  chkModbus_};
    // Each call links one pair, so the array order becomes the whole chain. chkASCII_ is left out
    // because a disabled box takes no focus.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    cmbCOM_->setFocus();
}

void comset::loadFromMirror()
{
    const zr::PortSettings& m = host_.settings;

    // The first item added to an empty list becomes the current one, which would show COM1 as
    // chosen, so each path below sets the index itself. The signals are already connected, so
    // showDevice() can run during the filling and needs lblDevice_ to exist.
    for (int i = 1; i <= ComCount; ++i)
        cmbCOM_->addItem(QString("COM%1").arg(i));
    if (m.nothingRead) {
        // The file gave nothing yet: the controls keep their design state
        // (600 ms, 9600, ...), not the zeros of an empty mirror.
        cmbCOM_->setCurrentIndex(-1);
        cmbCOM_->setEditText("COM");
        return;
    }
    // A number outside the list, such as the 0 that state() gives for no choice, shows as a plain
    // "COM" and counts as not chosen.
    const long long com = zr::roundToInt(zr::leadingNumber(m.l1));
    if (com >= 1 && com <= ComCount) {
        cmbCOM_->setCurrentIndex(int(com) - 1);
    } else {
        cmbCOM_->setCurrentIndex(-1);
        cmbCOM_->setEditText("COM");
    }

    // Any other text leaves "no" checked, as buildControls() set it.
    if (m.l2 == "True")
        optCHECKSUM_[0]->setChecked(true);

    // A whole number is shown without a fraction or exponent. A value of 600.5 is shown as it is,
    // and OK then refuses it until the user corrects it.
    const double timeout = zr::leadingNumber(m.l3);
    txtTimeout_->setText(timeout == double(zr::roundToInt(timeout)) && std::abs(timeout) < 1e15
                             ? QString::number(zr::roundToInt(timeout))
                             : QString::number(timeout, 'g', 15));

    for (int i = 0; i < 8; ++i)
        chkBaudrate_[i]->setChecked(flagSet(m.baud[i]));
    for (int i = 0; i < 3; ++i)
        chkParity_[i]->setChecked(flagSet(m.lblParity[i]));
    for (int i = 0; i < 2; ++i)
        chkStopbit_[i]->setChecked(flagSet(m.lblStopbit[i]));
    chkASCII_->setChecked(flagSet(m.lblCom_ASCII));
    chkModbus_->setChecked(flagSet(m.lblCom_Modbus));
}

int comset::chosenNumber() const
{
    // A COM port counts as chosen only when the box shows one of the list's items.
    const int index = cmbCOM_->currentIndex();
    // The index alone is not enough. With index 2 and the text "COM3" the result is 3; if the text
    // has been edited to "COM3x" while the index is still 2, the result is 0.
    const bool chosen = index >= 0 && cmbCOM_->itemText(index) == cmbCOM_->currentText();
    return chosen ? index + 1 : 0;
}

void comset::showDevice()
{
    const int n = chosenNumber();
    // The port is asked only for a real choice; the empty device of number 0 gives an empty label.
    const zr::ComDevice d = n == 0 ? zr::ComDevice{} : host_.port().comDevice(n);
    // The cast holds because buildControls() creates this label as an ElidedLabel, a class known
    // only in this source file.
    static_cast<ElidedLabel*>(lblDevice_)->setWholeText(deviceText(n, d));
    // The tips below must follow setWholeText(), which puts the label's own text in the tip. That
    // text remains when there is neither a gone link nor a target.
    if (!d.goneLink.isEmpty())
        lblDevice_->setToolTip(QString("COM%1 is the link %2, which has gone: nothing is sent until it is back")
                                   .arg(n)
                                   .arg(QDir::toNativeSeparators(d.goneLink)));
    else if (!d.target.isEmpty())
        lblDevice_->setToolTip(
            QString("%1 leads to %2").arg(QDir::toNativeSeparators(d.device), QDir::toNativeSeparators(d.target)));
}

void comset::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The label is right at once instead of after the timer's first second.
    showDevice();
    deviceLook_->start();
}

void comset::hideEvent(QHideEvent* event)
{
    // The dialog object outlives its hiding, so a running timer would go on asking the port every
    // second.
    deviceLook_->stop();
    QDialog::hideEvent(event);
}

zr::PortSettings comset::state() const
{
    zr::PortSettings s;
    // No choice is written as 0, which loadFromMirror() shows as "COM" again.
    s.l1 = QString::number(chosenNumber());
    s.l3 = txtTimeout_->text().trimmed();
    s.l2 = optCHECKSUM_[0]->isChecked() ? "True" : "False";
    for (int i = 0; i < 8; ++i)
        s.baud[i] = flagText(chkBaudrate_[i]);
    for (int i = 0; i < 3; ++i)
        s.lblParity[i] = flagText(chkParity_[i]);
    for (int i = 0; i < 2; ++i)
        s.lblStopbit[i] = flagText(chkStopbit_[i]);
    s.lblCom_ASCII = flagText(chkASCII_);
    s.lblCom_Modbus = flagText(chkModbus_);
    return s;
}

void comset::onOk()
{
    const zr::PortSettings s = state();
    // The time-out is checked first, so a refused entry neither raises the link question nor
    // touches the file.
    if (!isWholeTimeout(s.l3)) {
        zr::Messages::show(this, "Error message!",
                           "Sorry! The time out must be a whole number of ms (0 ~ 2147483647), please fix it.",
                           zr::Icon::Error);
        txtTimeout_->setFocus();
        txtTimeout_->selectAll();
        return;
    }
    // The number in use, chosen as a link that has gone since: another
    // device takes its place only when the user says so.
    keepsGoneLink_ = false;
    if (const int n = chosenNumber(); n != 0) {
        const zr::ComDevice d = host_.port().comDevice(n);
        if (!d.goneLink.isEmpty()) {
            // The number is filled in first, for every COM%1; the two paths then go in together,
            // so a percent sign in one is not taken for a place marker. "No" is the default
            // button, so Enter keeps the link.
            const QMessageBox::StandardButton answer = zr::Messages::show(
                this, "Note!",
                QString("COM%1 is the link %2, which has gone (its adapter was unplugged, or the simulator that "
                        "made it ended). COM%1 stays that link if you keep it: nothing is sent until the link is "
                        "back.\n\nTake %3 as COM%1 instead?")
                    .arg(n)
                    .arg(QDir::toNativeSeparators(d.goneLink), QDir::toNativeSeparators(d.device)),
                zr::Icon::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            // This is set before the file is written. If the writing fails, the dialog stays open
            // and the next OK clears the answer and asks again.
            keepsGoneLink_ = answer != QMessageBox::Yes;
            showDevice();
        }
    }
    QString error;
    // On failure the dialog stays open with its entries, so an accepted result means that the file
    // was written.
    if (!zr::WritePortSettings(zr::PortSettingsPath(), s, &error)) {
        zr::Messages::show(this, "Error!!", QString("Cannot write %1: %2").arg(zr::PortSettingsPath(), error),
                           zr::Icon::Warning);
        return;
    }
    accept();
}

void comset::closeEvent(QCloseEvent* event)
{
    // Set before the base class handles the event, so that code run by the resulting rejection
    // already sees unloaded() as true.
    unloaded_ = true;
    QDialog::closeEvent(event);
}
