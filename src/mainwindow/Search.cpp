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
#include <cstdint>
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

// The longest the Modbus post-send waits for its reply, in ms.
constexpr int kPostSendLimitMs = 500;
// The slice a name command's window is listened to in, for a time-out of
// `limitMs`: short, so that a frame is read soon after it came.
int listeningSlice(int limitMs) { return std::max(1, limitMs / 40); }
// The slice the line is listened to in while it goes quiet: the quiet time
// is counted from a read at most this much after the last frame came.
int quietSlice(int limitMs) { return std::max(1, limitMs / 8); }
// A name is asked once more no sooner than this many time-outs after the
// command before it: every reply of a module late by up to that much has come
// by then, from whichever module at whichever setting.
constexpr int kSettleTimeOuts = 5;
// The longest the line is waited for to go quiet, in time-outs from the end
// of the window: a line that the address's frames never leave quiet settles
// no doubt.
constexpr int kQuietMostTimeOuts = 16;
// The longest one wait on the port lasts before the windows repaint.
constexpr int kRepaintSliceMs = 40;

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
        // Where the waits move the bus's time, the wall's tells nothing of it.
        searchLog_.begin(aa, WaitsAreObserved() ? std::function<long long()>{} : [] { return tickMs(); });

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
        // What the Modbus panel reads meanwhile is its own: the log does not see it.
        searchLog_.read(fromLine(host_.port().input()));
        const std::int64_t start = tickMs();
        modbus_->SendModbus4630(aa);
        searchLog_.unseen(tickMs() - start);
        checkEnding();
    }
    lblChecksum_->setText("Enable");
    if (host_.settings.l2 == u"True")
        probePass(aa, address, rate, true);
    lblChecksum_->setText("Disable");
    probePass(aa, address, rate, false);
}

int main::sendProbeCommand(AddressLog::Kind kind, const QString& command, bool checksum)
{
    // Whatever came before the command is read (and so discarded for it) now.
    SerialPort& port = host_.port();
    searchLog_.read(fromLine(port.input()));
    const int c = searchLog_.sent(kind, checksum);
    port.output(frame(command, checksum));
    return c;
}

void main::listen(int ms)
{
    WaitMs(ms);
    searchLog_.waited(ms);
    searchLog_.read(fromLine(host_.port().input()));
    checkEnding();
}

void main::probePass(const QString& aa, int address, int rate, bool checksum)
{
    using Kind = AddressLog::Kind;
    auto strip = [checksum](const QString& frame) { return StripCr(checksum ? StripChecksum(frame) : frame); };
    const int wait = searchWait(host_.settings.l3);

    const QString nameCommand = protocol::ReadModuleName(aa);
    const int name = sendProbeCommand(Kind::Name, nameCommand, checksum);
    listenInSlices(name, wait, false);
    const QString nameReply = strip(ownName(name, nameCommand, checksum, wait));
    const bool found = answersFor(nameReply, aa);
    // The protocol, asked whether or not a module answered the name.
    const int protocol = sendProbeCommand(Kind::Protocol, protocol::ReadProtocol(aa), checksum);
    listen(wait);
    if (!found)
        return;
    // The module answers in time at this setting: the frame of the protocol
    // reply's form in the window of its protocol command is its own (only a
    // second module at the address could have sent another); a frame of
    // another form there is none (the answer to a name asked once more that
    // came late).
    QString protocolFrame;
    for (const int f : searchLog_.framesAfter(protocol)) {
        if (searchLog_.hasFormOf(f, protocol)) {
            searchLog_.take(f, protocol);
            protocolFrame = searchLog_.text(f);
            break;
        }
    }
    writeRow(address, rate, checksum, nameReply, strip(protocolFrame), aa);
    if (host_.settings.lblCom_Modbus == u"1")
        postSend(aa, checksum);
}

QString main::ownName(int name, const QString& command, bool checksum, int wait)
{
    // The first frame in the window that came in time and that no earlier
    // unanswered command could have given is the module's own reply.
    std::vector<int> doubted;
    for (const int f : searchLog_.framesAfter(name)) {
        if (!searchLog_.text(f).startsWith(u'!'))
            continue;
        if (searchLog_.inTime(f, name, wait) && !searchLog_.doubted(f, name)) {
            searchLog_.take(f, name);
            return searchLog_.text(f);
        }
        doubted.push_back(f);
    }
    if (doubted.empty())
        return {};
    // A frame that may be a late reply, or that may have come after the
    // time-out: the line is let go quiet, so that every late reply on its
    // way has come, and the name is asked once more.  Its answer, in time by
    // the clock, is the module's own; without one the doubt stays and
    // nothing is listed here.
    if (!letLineGoQuiet(name, wait))
        return {};
    const int asked = sendProbeCommand(AddressLog::Kind::Name, command, checksum);
    const int answer = listenInSlices(asked, wait, true);
    if (answer < 0)
        return {};
    searchLog_.take(answer, asked);
    // The module answers in time here: a frame like its answer in the first
    // window was its reply to the first name command, which leaves none of
    // it to come.
    for (const int f : doubted) {
        if (searchLog_.text(f) == searchLog_.text(answer)) {
            searchLog_.take(f, name);
            break;
        }
    }
    return searchLog_.text(answer);
}

bool main::letLineGoQuiet(int command, int wait)
{
    // Until every reply to the commands sent so far that a module late by up
    // to kSettleTimeOuts time-outs gives has come, counted from `command`
    // (the last one sent), and no frame of the address has come for a whole
    // time-out (so that a late module's replies that are still coming in
    // turn keep it waiting); listened to in slices, so that the time-out is
    // counted from the read that brought the last frame.
    const long long limit = std::max(wait, 0);
    const long long from = searchLog_.now();
    const long long settled = searchLog_.sentAt(command) + kSettleTimeOuts * limit;
    const long long most = from + kQuietMostTimeOuts * std::max<long long>(limit, 1);
    while (true) {
        const long long now = searchLog_.now();
        const long long left = std::max({from + limit, searchLog_.lastHeard() + limit, settled}) - now;
        if (left <= 0)
            return true;
        if (now >= most)
            return false;
        listen(static_cast<int>(std::min<long long>(left, quietSlice(static_cast<int>(limit)))));
    }
}

int main::listenInSlices(int command, int limitMs, bool untilAnswer)
{
    // Short slices, so that when a frame came is known within a slice, with
    // the windows' events processed as in the probe's other waits.  The
    // whole lasts the time-out from the moment the command went out by the
    // search's clock; a slice that overran is not added to the next.
    const int limit = std::max(limitMs, 0);
    const int slice = listeningSlice(limit);
    const long long start = searchLog_.sentAt(command);
    while (true) {
        const long long left = limit - (searchLog_.now() - start);
        listen(limit == 0 ? limitMs : static_cast<int>(std::clamp<long long>(left, 0, slice)));
        if (untilAnswer) {
            // The first answer counts only when the read that brought it was
            // done within the time-out.
            for (const int f : searchLog_.framesAfter(command)) {
                if (searchLog_.text(f).startsWith(u'!'))
                    return searchLog_.inTime(f, command, limit) ? f : -1;
            }
        }
        if (searchLog_.now() - start >= limit)
            return -1;
    }
}

void main::postSend(const QString& aa, bool checksum)
{
    // Read until a frame of the address comes or the limit passes; the
    // windows repaint meanwhile, no other event is handled.
    SerialPort& port = host_.port();
    const int c = sendProbeCommand(AddressLog::Kind::PostSend, Send2X041(aa), checksum);
    const QDeadlineTimer limit(kPostSendLimitMs, Qt::PreciseTimer);
    std::int64_t last = tickMs();
    while (true) {
        const std::int64_t t = tickMs();
        searchLog_.waited(t - last);
        last = t;
        searchLog_.read(fromLine(port.input()));
        const std::vector<int> frames = searchLog_.framesAfter(c);
        if (!frames.empty()) {
            if (searchLog_.hasFormOf(frames.front(), c))
                searchLog_.take(frames.front(), c);
            return;
        }
        const qint64 left = limit.remainingTime();
        if (left <= 0)
            return;
        PaintWindows();
        port.waitForInput(int(std::min<qint64>(left, kRepaintSliceMs)));
    }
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
