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
// Where something at the rate may still answer, a doubted name is asked
// once more no sooner than this many time-outs after the name command it
// doubted.
constexpr int kSettleTimeOuts = 5;
// A reply later than this many time-outs after its command is not waited
// for: it may be taken for a later command's.  Each command of the search
// carries it as the bound of its ask.
constexpr int kLateBoundTimeOuts = 24;
long long lateBoundMs(int wait) { return kLateBoundTimeOuts * static_cast<long long>(std::max(wait, 1)); }
// A doubted name is asked at most this many times; after a Stop, once.
constexpr int kMostAsks = 2;
// The quiet time before a doubted name is asked again, in halves of the
// longest spacing of the address's commands: where something at the rate
// may still answer; and where every command there was answered in time by
// one frame, enough to show that no train of late replies goes on.
constexpr int kQuietSpacingsTimes2 = 7;
constexpr int kTrainSpacingsTimes2 = 3;
// The shortest command the search sends, CR included ("$AAM").
constexpr int kShortestCommandChars = 5;

}  // namespace

bool main::searching() const { return cmdSTOP_->isEnabled(); }

bool main::stopAsked() const { return stopClicks_ > 0; }

bool main::cutShort() const { return stopClicks_ > 1; }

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
        stopClicks_ = 0;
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
        // The search's clock is the line's: where the program's waits are
        // what moves the bus (a simulated line), the wall's tells nothing of it.
        searchLog_.begin(aa, [&port] { return port.lineTimeMs(); });
        searchLog_.atRate(port.lineSettings().baud);
        // What the last search and the windows sent here may still answer.
        searchLog_.recall(host_.lineRecord().mayAnswer(port, aa, port.lineTimeMs(),
                                                       lateBoundMs(searchWait(host_.settings.l3))));
        drafts_.clear();
        answered_.clear();
        // What was sent here goes into the line's record, however the
        // address ends.
        struct Noted {
            main& w;
            ~Noted()
            {
                try {
                    for (const SentCommand& c : w.searchLog_.sentCommands())
                        w.host_.lineRecord().noteSearched(w.host_.port(), c);
                } catch (...) {
                }
            }
        } noted{*this};

        probeAddress(aa, n);
        settleDrafts(aa, n);
        if (stopAsked())
            return;
    }
}

void main::probeAddress(const QString& aa, int n)
{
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
                toSetting(text);
                // Stop during the read-out of a change of rate: no probe
                // has begun at the new setting.
                if (stopAsked())
                    return;
                Search(aa, n, kRates[b]);
                if (stopAsked())
                    return;
            }
        }
    }
}

void main::toSetting(const QString& settings)
{
    SerialPort& port = host_.port();
    const int left = port.lineSettings().baud;
    const LineTiming before = port.lineTiming();
    // What came at the setting left is read as such.
    searchLog_.read(fromLine(port.input()));
    port.setSettings(settings);
    const int baud = port.lineSettings().baud;
    if (baud != left) {
        // What the port hands over as the rate changes came at the rate it
        // left.  It is read out at every change, at an address's first
        // probe too: the bytes of the address before may still be on
        // their way, which the log of this address does not know.
        searchLog_.read(fromLine(port.input()));
        if (before.handOverUs > 0)
            readOutRate(before, port.lineTiming(), baud);
    }
    // (After a read-out the log is at the new rate already.)
    searchLog_.atRate(baud);
    lblBaudrate_->setText(settings.section(',', 0, 0));
    dataFormat_ = settings;
    lblDataformatnow_->setText(settings.section(',', 1));
}

void main::readOutRate(const LineTiming& left, const LineTiming& now, int baud)
{
    // The port may hold what came at the rate it left for its hand-over
    // (and a tick of the line's clock): until then a read may bring it.
    // Where the change reaches the line's receiver only later (a
    // pseudo-terminal: a network serial server or bridge passes it on at its
    // own pace), what that receiver still decoded at the rate left, a late
    // reply's last characters, comes up to one hand-over after that.  No
    // reply at the new rate is handed over before the shortest command and
    // a reply's first character have crossed the line: the first command
    // goes out no sooner than lets a read between the two tell them apart,
    // so that nothing of the old rate is taken for a frame at the new one.
    const long long outBy = (left.handOverUs + left.settingsLagUs + 999) / 1000 + 1;
    const long long soonest = now.paced ? (kShortestCommandChars + 1) * now.charUs / 1000 : 0;
    const long long changedAt = searchLog_.now();
    // A link that passes the change on may do so as late as a command and
    // its reply come back (the time-out holds that delay): until then a
    // frame at the new rate may still be a late reply the far line took at
    // the rate left, and is doubted; the ask that settles it comes later.
    const long long lateUntil =
        left.settingsLagUs > 0 ? changedAt + outBy + std::max(searchWait(host_.settings.l3), 0) : -1;
    searchLog_.changedRate(baud, changedAt + outBy, soonest, lateUntil);
    const long long sendFrom = changedAt + outBy + 1 - soonest;
    // Stop pressed meanwhile ends the search here; a read-out for the
    // asks that settle the doubts after a Stop runs whole.
    // The window's events run at least once, so that a Stop can come in
    // at every change.
    const bool stoppedBefore = stopAsked();
    do
        listen(static_cast<int>(std::max<long long>(sendFrom - searchLog_.now(), 0)));
    while (searchLog_.now() < sendFrom && (stoppedBefore || !stopAsked()));
}

void main::Search(const QString& aa, int address, int rate)
{
    if (host_.settings.lblCom_Modbus == u"1")
        modbusPreSend(aa);
    lblChecksum_->setText("Enable");
    if (host_.settings.l2 == u"True")
        probePass(aa, address, rate, true);
    lblChecksum_->setText("Disable");
    probePass(aa, address, rate, false);
}

int main::sendProbeCommand(AddressLog::Kind kind, const QString& command, bool checksum, int limitMs)
{
    // Whatever came before the command is read (and so discarded for it) now.
    SerialPort& port = host_.port();
    searchLog_.read(fromLine(port.input()));
    const int c = searchLog_.sent(kind, checksum, limitMs, lateBoundMs(searchWait(host_.settings.l3)));
    port.output(frame(command, checksum));
    return c;
}

void main::listen(int ms)
{
    // A read is due as the port's hand-over of the rate it left ends.
    if (const long long due = searchLog_.readOutDue(); due >= 0)
        ms = static_cast<int>(std::clamp<long long>(due - searchLog_.now(), 0, std::max(ms, 0)));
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

    const int name = sendProbeCommand(Kind::Name, protocol::ReadModuleName(aa), checksum, wait);
    listenInSlices(name, wait);
    bool doubted = false;
    const QString ownFrame = ownName(name, wait, doubted);
    const QString nameReply = strip(ownFrame);
    const bool found = answersFor(nameReply, aa);
    // The frames of the name reply's form shown in time, for a doubt.
    const QStringList inTime = searchLog_.formsInTime(name, wait);
    // The protocol, asked whether or not a module answered the name.
    const int protocol = sendProbeCommand(Kind::Protocol, protocol::ReadProtocol(aa), checksum, wait);
    listenInSlices(protocol, wait);
    if (!found && !doubted)
        return;
    // Where the module answers in time at this setting, the frame of the
    // protocol reply's form in the window of its protocol command is its own
    // (only a second module at the address could have sent another); a frame
    // of another form there is none.
    int protocolFrame = -1;
    for (const int f : searchLog_.framesAfter(protocol)) {
        if (searchLog_.hasFormOf(f, protocol)) {
            protocolFrame = f;
            break;
        }
    }
    const QString protocolReply = protocolFrame < 0 ? QString() : strip(searchLog_.text(protocolFrame));
    if (doubted) {
        // Settled once the address's other probes are done.
        drafts_.push_back({rate, dataFormat_, checksum, name, inTime, protocolReply, rowCount_});
        return;
    }
    if (protocolFrame >= 0)
        searchLog_.take(protocolFrame, protocol);
    answered_.push_back({rate, dataFormat_.section(',', 1, 1), checksum, ownFrame});
    putRow(rowCount_ + 1, address, rate, checksum, nameReply, protocolReply, aa);
    if (host_.settings.lblCom_Modbus == u"1")
        postSend(aa, checksum);
}

QString main::ownName(int name, int wait, bool& doubted)
{
    // The first frame in the window that came in time and that no earlier
    // command at the rate, within the bound on lateness of its ask, could
    // have given is the module's own reply.
    for (const int f : searchLog_.framesAfter(name)) {
        if (!searchLog_.text(f).startsWith(u'!'))
            continue;
        if (searchLog_.inTime(f, name, wait) && !searchLog_.doubted(f, name)) {
            searchLog_.take(f, name);
            return searchLog_.text(f);
        }
        // A frame that may be a late reply, or that may have come after the
        // time-out: neither taken nor dropped.
        doubted = true;
    }
    return {};
}

void main::modbusPreSend(const QString& aa)
{
    // What the Modbus panel reads meanwhile is its own: the log does not see it.
    searchLog_.read(fromLine(host_.port().input()));
    const std::int64_t start = tickMs();
    modbus_->SendModbus4630(aa);
    searchLog_.unseen(tickMs() - start);
    checkEnding();
}

void main::settleDrafts(const QString& aa, int address)
{
    std::vector<Draft> drafts;
    drafts.swap(drafts_);
    if (drafts.empty())
        return;
    const int wait = searchWait(host_.settings.l3);
    int inserted = 0;
    // The names asked again at the address so far.
    AskedAgain asked;
    // The drafts answered in time: where a module answers at one stop bit
    // it answers at the other (a receiver does not look past the first stop
    // bit), so a draft at the other stop bit whose window showed in time
    // the frame it answered with holds its reply.
    auto answeredBeside = [this](const Draft& d) -> QString {
        for (const Answered& a : answered_)
            if (a.rate == d.rate && a.checksum == d.checksum && a.parity == d.settings.section(',', 1, 1) &&
                d.inTime.contains(a.frame))
                return a.frame;
        return {};
    };
    for (const Draft& d : drafts) {
        toSetting(d.settings);
        QString answer = answeredBeside(d);
        lblChecksum_->setText(d.checksum ? "Enable" : "Disable");
        // After a Stop each doubt is settled by one ask.
        for (int ask = 0; answer.isEmpty() && ask < (stopAsked() ? 1 : kMostAsks); ++ask) {
            if (!waitBeforeAsk(d, asked, wait, ask > 0))
                break;
            if (host_.settings.lblCom_Modbus == u"1")
                modbusPreSend(aa);
            const int name = sendProbeCommand(AddressLog::Kind::Name, protocol::ReadModuleName(aa), d.checksum, wait);
            listenInSlices(name, wait, true);
            if (asked.first < 0)
                asked.first = name;
            asked.last = name;
            answer = inTimeAnswer(name, wait);
        }
        if (cutShort())
            return;
        if (answer.isEmpty())
            continue;
        answered_.push_back({d.rate, d.settings.section(',', 1, 1), d.checksum, answer});
        const QString nameReply = StripCr(d.checksum ? StripChecksum(answer) : answer);
        putRow(d.rowsBefore + inserted + 1, address, d.rate, d.checksum, nameReply, d.protocolReply, aa);
        ++inserted;
        if (host_.settings.lblCom_Modbus == u"1")
            postSend(aa, d.checksum);
    }
}

QString main::inTimeAnswer(int asked, int wait)
{
    // The frames of the name reply's form read within the time-out of the
    // ask: one answer (frames alike count as one), else none.
    const QStringList heard = searchLog_.formsInTime(asked, wait);
    if (heard.size() != 1)
        return {};
    // A frame from a read that may also have brought what came at the rate
    // the port left is doubted, as at the first probe: asked again.
    for (const int f : searchLog_.framesAfter(asked))
        if (searchLog_.hasFormOf(f, asked) && searchLog_.inTime(f, asked, wait) && searchLog_.mixesRates(f))
            return {};
    for (const int f : searchLog_.framesAfter(asked)) {
        if (searchLog_.text(f) == heard.front()) {
            searchLog_.take(f, asked);
            break;
        }
    }
    return heard.front();
}

bool main::waitBeforeAsk(const Draft& d, const AskedAgain& asked, int wait, bool askedBefore)
{
    // Listened to in slices, so that a frame heard meanwhile moves the quiet
    // line on from the read that brought it.
    const long long limit = std::max(wait, 1);
    while (!cutShort() && !(askedBefore && stopAsked())) {
        // After a Stop each doubt is settled by one ask, and Stop search is
        // at hand again to cut that short.
        if (stopAsked() && !searching())
            setSearching(true);
        const long long now = searchLog_.now();
        const long long due = askDue(d, asked, wait);
        if (now >= due)
            return true;
        listen(static_cast<int>(std::min<long long>(due - now, quietSlice(static_cast<int>(limit)))));
    }
    return false;
}

long long main::askDue(const Draft& d, const AskedAgain& asked, int wait) const
{
    const long long limit = std::max(wait, 1);
    const int baud = d.rate;
    // The last command's window is over, and no frame has come at the rate
    // for a while after the last one: a late module answers what it heard
    // as far apart as it went out, so its train of late replies shows by
    // then; or no command at the rate can answer any more.
    // The spacing of the probes' commands: a name asked again is waited
    // for on its own (below).
    const long long spacing = std::max(limit, searchLog_.longestSpacing(asked.first));
    // (The answers taken to the names asked again are no part of a train.)
    const long long heard = searchLog_.lastHeardAt(baud, asked.first);
    const bool oneByOne = searchLog_.answeredOneByOne(baud);
    const long long quiet = heard < 0 ? 0 : heard + spacing * (oneByOne ? kTrainSpacingsTimes2 : kQuietSpacingsTimes2) / 2;
    long long due = std::max(searchLog_.lastSentAt() + limit, std::min(quiet, searchLog_.quietFor(baud)));
    if (!oneByOne) {
        // Something at the rate may still answer: also every reply of a
        // module late by a few time-outs to the commands before the doubted
        // name has come (the quiet time above is long enough for a train
        // to have passed whole).
        due = std::max(due, std::min(searchLog_.sentAt(d.name) + kSettleTimeOuts * limit, searchLog_.quietFor(baud)));
    }
    // No ask while a frame at the rate may still be the rate left's: its
    // answer would be doubted as well.
    if (searchLog_.rate() == baud)
        due = std::max(due, searchLog_.lateUntil());
    const int lastAsk = asked.last;
    if (lastAsk >= 0 && searchLog_.rateOf(lastAsk) == baud) {
        // The name asked last may still be answered, by its module or a
        // second one at the address: until that answer can no longer come,
        // so that it never meets this ask's window.  Where one frame came
        // after it and no window at the rate held a second, its module's
        // answer has come.
        std::vector<int> after;
        for (const int f : searchLog_.framesAfter(lastAsk))
            if (searchLog_.rateOfFrame(f) == baud)
                after.push_back(f);
        const bool answered = after.size() == 1 && !searchLog_.secondFrame(baud);
        due = std::max(due, answered ? searchLog_.cameAt(after.front())
                                     : searchLog_.sentAt(lastAsk) + lateBoundMs(wait));
    }
    return due;
}

void main::listenInSlices(int command, int limitMs, bool untilAnswer)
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
        if (searchLog_.now() - start >= limit)
            return;
        if (untilAnswer) {
            for (const int f : searchLog_.framesAfter(command))
                if (searchLog_.hasFormOf(f, command))
                    return;
        }
    }
}

void main::postSend(const QString& aa, bool checksum)
{
    // Read until a frame of the address comes or the limit passes by the
    // search's clock; the windows repaint meanwhile, no other event is
    // handled.
    SerialPort& port = host_.port();
    const int c = sendProbeCommand(AddressLog::Kind::PostSend, Send2X041(aa), checksum, kPostSendLimitMs);
    const long long limit = searchLog_.sentAt(c) + kPostSendLimitMs;
    while (true) {
        searchLog_.read(fromLine(port.input()));
        const std::vector<int> frames = searchLog_.framesAfter(c);
        if (!frames.empty()) {
            if (searchLog_.hasFormOf(frames.front(), c))
                searchLog_.take(frames.front(), c);
            return;
        }
        const long long left = limit - searchLog_.now();
        if (left <= 0)
            return;
        PaintWindows();
        port.waitForInput(int(std::min<long long>(left, WaitSliceMs)));
    }
}

void main::putRow(int row, int address, int rate, bool checksum, const QString& nameReply,
                  const QString& protocolReply, const QString& aa)
{
    if (rowCount_ >= ResultRows::Rows - 1)
        throw std::runtime_error("Invalid row value: the result list holds 255 modules");
    ResultRows& rows = host_.rows();
    // The rows from `row` on move down one.
    for (int r = rowCount_; r >= row; --r)
        for (int c = 0; c < ResultRows::Cols; ++c)
            rows.setCell(r + 1, c, rows.cell(r, c));
    ++rowCount_;
    const bool modbus = answersFor(protocolReply, aa) && protocolReply.endsWith(u'1');
    QString description = ModelDescription(nameReply);
    if (description.isEmpty())
        description = "Unknow";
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
    ++stopClicks_;
    data_->setEnabled(false);
    setSearching(false);
    cmdStart_->setText("Start search");
    rowBuffer_ = rowCount_;
}

}  // namespace zr
