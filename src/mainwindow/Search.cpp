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
// The slice a name asked once more is listened to in, for a time-out of
// `limitMs`: short beside the slack its answer is judged with.
int confirmingSlice(int limitMs) { return std::max(1, limitMs / 40); }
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
    // A module hears both stop bits: the rate and parity name where it listens.
    const int c = searchLog_.sent(kind, dataFormat_.section(',', 0, 1), checksum);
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
    listen(wait);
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
    // The first frame in the window that no earlier unanswered command could
    // have given is the module's own reply.
    std::vector<int> doubtedFrames;
    for (const int f : searchLog_.framesAfter(name)) {
        if (!searchLog_.text(f).startsWith(u'!'))
            continue;
        if (!searchLog_.doubted(f, name)) {
            searchLog_.take(f, name);
            return searchLog_.text(f);
        }
        doubtedFrames.push_back(f);
    }
    if (doubtedFrames.empty())
        return {};
    // Each doubted frame may still be the module's own: the name is asked
    // once more at once.  The frame that comes back counts unless one late
    // module could have given it in both windows.
    QStringList expected;
    for (const int f : doubtedFrames)
        expected << searchLog_.text(f);
    auto doubtedLike = [&](int frame) {
        return *std::find_if(doubtedFrames.begin(), doubtedFrames.end(),
                             [&](int f) { return searchLog_.text(f) == searchLog_.text(frame); });
    };
    // Asks the name once more; the first of `wanted` that comes back, or -1.
    auto askAgain = [&](const QStringList& wanted, int& asked) {
        asked = sendProbeCommand(AddressLog::Kind::Name, command, checksum);
        return confirmingFrame(asked, wanted, wait);
    };
    int firstFor = name;  // the command of the frame to confirm
    int secondFor = -1;   // and of its confirmation
    int first = -1;
    int second = askAgain(expected, secondFor);
    if (second >= 0) {
        first = doubtedLike(second);
    } else {
        // None came back: a module may lose one reply.  The name is asked
        // again, and a frame that comes back is confirmed in its turn by
        // asking once more at once (the window before, where the reply was
        // missing, pairs with no window of this one).
        first = askAgain(expected, firstFor);
        if (first < 0)
            return {};
        second = askAgain({searchLog_.text(first)}, secondFor);
        if (second < 0)
            return {};
    }
    // On the search's clock a reply falls where it is due but for the
    // clock's whole milliseconds; on the wall's, a late module's delay and
    // the line's and the adapter's may waver by a fifth of the time-out.
    const int waitsSlack = std::max(2, wait / 20);
    const int wallSlack = std::max(4, wait / 5);
    // Where one late module at some setting could still have given both
    // frames, the name is asked once more, after a pause that no two of that
    // setting's unanswered commands stand apart by: the late module has no
    // reply that falls where the answer of a module answering in time does.
    // An ask that brings nothing is asked once more (a reply may be lost).
    std::vector<std::pair<int, int>> more;  // the frames of those asks, and their commands
    int lastAsked = secondFor;
    for (int asks = 0;; ++asks) {
        std::vector<AddressLog::LateSource> sources;
        if (!searchLog_.lateModuleCouldGive(first, second, waitsSlack, wallSlack, &sources))
            break;
        if (asks == 2 || (asks == 1 && !more.empty()))
            return {};
        // Two frames of the late module stand apart by the time between
        // their commands, give or take the slack of both clocks and the
        // slices the answers were read in.
        const int margin = wallSlack + 2 * waitsSlack + confirmingSlice(wait) + 1;
        for (int i = 0; i < 8; ++i) {
            const long long pause = searchLog_.pauseToAskAgain(lastAsked, sources, margin);
            if (pause <= 0)
                break;
            listen(static_cast<int>(std::min<long long>(pause, std::max(wait, 1) * 4LL)));
        }
        int asked = -1;
        const int frame = askAgain({searchLog_.text(first)}, asked);
        if (frame >= 0) {
            more.emplace_back(frame, asked);
            lastAsked = asked;
        }
    }
    searchLog_.take(first, firstFor);
    searchLog_.take(second, secondFor);
    for (const auto& [frame, command] : more)
        searchLog_.take(frame, command);
    if (firstFor != name)
        searchLog_.take(doubtedLike(first), name);
    return searchLog_.text(first);
}

int main::confirmingFrame(int command, const QStringList& expected, int limitMs)
{
    // Short slices until an expected frame has come, so that when it came is
    // known within a slice (the doubt is settled by when it came), with the
    // windows' events processed as in the probe's other waits.  The whole
    // lasts the time-out from the command by the clock: the wall's, or where
    // the waits are what moves the bus, theirs; a slice that overran is not
    // added to the next.
    const int limit = std::max(limitMs, 0);
    const int slice = confirmingSlice(limit);
    const bool byWaits = WaitsAreObserved();
    const std::int64_t startWall = tickMs();
    const long long startWaits = searchLog_.now();
    while (true) {
        const long long elapsed = byWaits ? searchLog_.now() - startWaits : tickMs() - startWall;
        const long long left = limit - elapsed;
        listen(limit == 0 ? limitMs : static_cast<int>(std::clamp<long long>(left, 0, slice)));
        for (const int f : searchLog_.framesAfter(command)) {
            if (expected.contains(searchLog_.text(f))) {
                searchLog_.closeWindow();
                return f;
            }
        }
        const long long now = byWaits ? searchLog_.now() - startWaits : tickMs() - startWall;
        if (now >= limit) {
            searchLog_.closeWindow();
            return -1;
        }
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
