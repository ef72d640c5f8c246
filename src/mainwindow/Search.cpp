// The bus search of the main window: the address loop over the enabled line
// settings, the probe of one address, the result rows and the end steps.
#include "mainwindow/MainWindow.h"

#include "catalogue/Catalogue.h"
#include "catalogue/Text.h"
#include "link/Link.h"
#include "mainwindow/Dispatch.h"
#include "mainwindow/ModbusPanel.h"
#include "mainwindow/SearchReplies.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "protocol/Common.h"
#include "settings/Host.h"
#include "settings/PortSettingsFile.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <stdexcept>

namespace zr {

namespace {

constexpr int kRates[8] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr char kParity[3] = {'n', 'e', 'o'};

// Thrown when the program ends during a search: the search stops where it stands.
struct SearchAbandoned {};

// A flag is set when its number is 1.
bool flagSet(const QString& flag) { return PortSettingValue(flag) == 1; }

// The wait after each command of a probe, in ms.
int searchWait(const QString& timeout)
{
    return static_cast<int>(roundToInt(std::clamp(PortSettingValue(timeout), -1e9, 1e9)));
}

// The Modbus post-send: closes the ASCII window of a module in Modbus protocol.
QString Send2X041(const QString& aa) { return "~" + aa + "2X041"; }

// Whether a reply is a module's answer carrying the probed address.
bool answersFor(const QString& reply, const QString& aa)
{
    return charAt(reply, 1) == u"!" && mid(reply, 2, 2) == aa;
}

// Reads until a frame of `aa` has come or `limitMs` has passed (the Modbus
// post-send's read: no window events); everything read.
QString readUntilFrameOf(SerialPort& port, const QString& aa, int limitMs)
{
    const QDeadlineTimer limit(std::max(limitMs, 0), Qt::PreciseTimer);
    QString acc;
    do {
        acc += ReadUntil(port, QStringLiteral("\r"), int(std::max<qint64>(limit.remainingTime(), 0)));
        if (!framesOf(acc, aa).isEmpty())
            break;
    } while (!limit.hasExpired());
    return acc;
}

}  // namespace

bool main::searching() const { return cmdSTOP_->isEnabled(); }

void main::setSearching(bool on)
{
    cmdSTOP_->setEnabled(on);
    host_.searchRunning = on;
}

void main::checkEnding() const
{
    if (ending_)
        throw SearchAbandoned{};
}

void main::cmdStart_Click()
{
    if (!cmdStart_->isEnabled() || searchBusy_ || ending_)
        return;
    searchBusy_ = true;
    bool started = false;
    try {
        SerialPort& port = host_.port();
        port.setInputMode(InputMode::Text);
        if (!port.isOpen())
            port.open();

        host_.rows().clear();
        writeHeaders();
        rowCount_ = 0;
        // The rows will name the modules found now.
        forgetKeptDialogs();

        // The range is fixed here: what is typed into the boxes meanwhile
        // does not move it.
        const double start = leadingNumber(txtStartAddress_->text());
        const double end = leadingNumber(txtEndAddress_->text());
        if (start > 255 || end > 255) {
            Messages::show(this, {}, "The Start/End adress can't over 255");
        } else if (end < start) {
            Messages::show(this, {}, "The Start address must less then End adress!");
        } else {
            setSearching(true);
            started = true;
            const int first = static_cast<int>(std::max<long long>(0, roundToInt(start)));
            const int last = static_cast<int>(roundToInt(end));
            runAddressLoop(first, last);
        }
    } catch (const SearchAbandoned&) {
        searchBusy_ = false;
        return;
    } catch (const std::exception& e) {
        if (!ending_)
            showError(e);
    }
    if (started && !ending_)
        endSteps();
    searchBusy_ = false;
}

void main::runAddressLoop(int first, int last)
{
    SerialPort& port = host_.port();
    for (int n = first; n <= last; ++n) {
        cmdStart_->setText("Searching....");
        cmdStart_->setEnabled(false);
        lblNO_[0]->setText(QString::number(n));
        lblNO_[1]->setText("hex " + QString::number(n, 16).toUpper());
        // The bar would repaint at once, between the probes; held back, it is
        // painted with the other changes inside the probe's first wait.
        ProgressBar1_->setUpdatesEnabled(false);
        ProgressBar1_->setValue(n);
        ProgressBar1_->setUpdatesEnabled(true);
        const QString aa = hexAddress(n);
        searchLog_.clear();

        for (int b = 0; b < 8; ++b) {
            if (!flagSet(host_.settings.baud[b]))
                continue;
            for (int p = 0; p < 3; ++p) {
                for (int s = 0; s < 2; ++s) {
                    const bool paritySet = flagSet(host_.settings.lblParity[p]);
                    const bool stopSet = flagSet(host_.settings.lblStopbit[s]);
                    if (!paritySet || !stopSet)
                        continue;
                    const QString text = QString("%1,%2,8,%3").arg(kRates[b]).arg(QChar(kParity[p])).arg(s + 1);
                    port.setSettings(text);
                    lblBaudrate_->setText(QString::number(kRates[b]));
                    dataFormat_ = text;
                    lblDataformatnow_->setText(text.section(',', 1));
                    Search(aa, n, kRates[b]);
                    if (!searching())
                        return;
                }
            }
        }
        if (!searching())
            return;
    }
}

void main::Search(const QString& aa, int address, int rate)
{
    if (host_.settings.lblCom_Modbus == u"1") {
        modbus_->SendModbus4630(aa);
        checkEnding();
    }
    lblChecksum_->setText("Enable");
    if (host_.settings.l2 == u"True")
        probePass(aa, address, rate, true);
    lblChecksum_->setText("Disable");
    probePass(aa, address, rate, false);
}

void main::probePass(const QString& aa, int address, int rate, bool checksum)
{
    using Kind = AddressLog::Kind;
    SerialPort& port = host_.port();
    // A module hears both stop bits: the rate and parity name where it listens.
    const QString setting = dataFormat_.section(',', 0, 1);
    auto strip = [checksum](const QString& frame) { return StripCr(checksum ? StripChecksum(frame) : frame); };

    // The module's reply to `command` of this kind: the first frame of the
    // address in its window.  A frame that may be the late reply of an
    // earlier unanswered command of its kind is confirmed by sending the
    // command once more at once: it counts when the same frame comes back
    // within the time-out.  "" when no reply of the module's own came.
    auto ownReply = [&](Kind kind, const QString& command, bool mayAskAgain) {
        const int wait = searchWait(host_.settings.l3);
        const QStringList frames = framesOf(ExchangeAfterWait(port, command, checksum, wait), aa);
        checkEnding();
        QString frame = frames.value(0);
        if (!frame.isEmpty() && searchLog_.doubted(kind, checksum, frame)) {
            QStringList candidates;
            for (const QString& f : frames)
                if (f.startsWith(u'!') && searchLog_.mayConfirm(kind, setting, checksum, f))
                    candidates << f;
            frame.clear();
            if (mayAskAgain && !candidates.isEmpty()) {
                frame = confirmingFrame(command, checksum, aa, candidates, wait);
                if (frame.isEmpty())
                    searchLog_.confirmationFailed(kind, setting, checksum);
                searchLog_.record(kind, setting, checksum, !frame.isEmpty());
            }
        }
        searchLog_.record(kind, setting, checksum, !frame.isEmpty());
        return frame;
    };

    const QString nameFrame = ownReply(Kind::Name, protocol::ReadModuleName(aa), true);
    const QString nameReply = strip(nameFrame);
    const bool found = answersFor(nameReply, aa);
    // The protocol, asked whether or not a module answered the name; asked
    // once more only for the row of a module that did.
    const QString protocolFrame = ownReply(Kind::Protocol, protocol::ReadProtocol(aa), found);
    if (!found)
        return;
    writeRow(address, rate, checksum, nameReply, strip(protocolFrame), aa);
    if (host_.settings.lblCom_Modbus == u"1") {
        sendCommand(port, Send2X041(aa), checksum);
        readUntilFrameOf(port, aa, 500);
    }
}

QString main::confirmingFrame(const QString& command, bool checksum, const QString& aa, const QStringList& expected,
                              int limitMs)
{
    // The time-out counts from the moment the command went out; the windows'
    // events are processed as in the probe's other waits.
    SerialPort& port = host_.port();
    sendCommand(port, command, checksum);
    WaitMs(limitMs);
    const QStringList frames = framesOf(fromLine(port.input()), aa);
    checkEnding();
    for (const QString& f : frames)
        if (expected.contains(f))
            return f;
    return {};
}

void main::writeRow(int address, int rate, bool checksum, const QString& nameReply, const QString& protocolReply,
                    const QString& aa)
{
    if (rowCount_ >= ResultRows::Rows - 1)
        throw std::runtime_error("Invalid row value: the result list holds 255 modules");
    const int row = ++rowCount_;
    const bool modbus = answersFor(protocolReply, aa) && protocolReply.endsWith(u'1');
    QString description = ModelDescription(nameReply);
    if (description.isEmpty())
        description = "Unknow";
    ResultRows& rows = host_.rows();
    rows.setCell(row, ResultRows::Address, ResultRows::addressText(address));
    rows.setCell(row, ResultRows::Name, mid(nameReply, 4, 6));
    rows.setCell(row, ResultRows::Protocol, modbus ? "Modbus" : "ASCII");
    rows.setCell(row, ResultRows::Baudrate, QString::number(rate));
    rows.setCell(row, ResultRows::Checksum, checksum ? "Enable" : "Disable");
    rows.setCell(row, ResultRows::DataFormat, dataFormat_.section(',', 1));
    rows.setCell(row, ResultRows::Description, description);
}

void main::endSteps()
{
    setSearching(false);
    cmdStart_->setText("Start search");
    rowBuffer_ = rowCount_;
    WaitMs(750);
    if (ending_)
        return;
    data_->setEnabled(true);
    // Only now can a new search start: enabled earlier, a click during the
    // wait above would be swallowed.
    cmdStart_->setEnabled(true);
}

void main::cmdSTOP_Click()
{
    if (!searching())
        return;
    data_->setEnabled(false);
    setSearching(false);
    cmdStart_->setText("Start search");
    rowBuffer_ = rowCount_;
}

}  // namespace zr
