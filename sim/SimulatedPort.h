#pragma once
// The PC's serial port wired to a simulated bus, for tests.
//
// Every frame written goes to the Bus at the line settings in force and is
// recorded in the transcript as "<settings>|<frame>": "9600,n,8,1|$012\r"
// (the CR as the CR character); a frame holding any byte outside 0x20..0x7E
// other than CR is written in hex: "9600,n,8,1|hex:01 46 30 00 F4 0D".
// Replies are read from the bus as they fall due, each character as a
// receiver at the port's settings when it came makes of it: a reply sent at
// another baud rate reads as garbage, never as its frame, and one that came
// before the settings changed reads as it came, handed over at the port's
// own time after the change (Bus::receiverChanged).  Bytes that fall due
// while the port is closed are lost.
#include "platform/SerialPort.h"
#include "sim/Bus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sim {

class SimulatedPort : public zr::SerialPort {
public:
    explicit SimulatedPort(Bus& bus);

    Bus& bus() { return bus_; }

    void setPortNumber(int n) override;
    int portNumber() const override { return number_; }
    void setSettings(const QString& settings) override;
    QString settings() const override { return settings_; }
    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    void setInputMode(zr::InputMode m) override { mode_ = m; }
    zr::InputMode inputMode() const override { return mode_; }
    int inBufferCount() override;
    QByteArray input() override;
    void output(const QByteArray& bytes) override;
    // Sleeps until the next reply falls due or `ms` have passed (no busy loop);
    // on a bus with the manual clock the bus's time moves on instead, to the
    // moment the next reply falls due when that comes first.
    bool waitForInput(int ms) override;
    // The bus's time (its manual clock when that is on).
    std::int64_t lineTimeMs() const override;
    std::int64_t lineTimeUs() const override;
    // Paced, the line's own timing and exactly the hand-over's latency
    // (none where characters or whole frames are handed over as they come
    // in; a chunk's latency timer); otherwise frames come at once.
    zr::LineTiming lineTiming() const override;

    // One entry per frame written; see above.
    QStringList transcript() const { return transcript_; }
    void clearTranscript() { transcript_.clear(); }
    // The transcript entry of a frame written at these settings.
    static QString transcriptEntry(const QString& settings, const QByteArray& frame);

    // Knobs: the port vanished (every operation throws zr::PortError), or
    // opening fails.
    void setVanished(bool on) { vanished_ = on; }
    void setOpenFails(bool on) { openFails_ = on; }
    // How many times the port was opened.
    int openCount() const { return openCount_; }

private:
    void checkPresent(const char* what) const;
    void checkUsable(const char* what) const;
    void pull();

    Bus& bus_;
    int number_ = 1;
    QString settings_ = "9600,n,8,1";
    bool open_ = false;
    zr::InputMode mode_ = zr::InputMode::Text;
    QByteArray buffer_;
    QStringList transcript_;
    bool vanished_ = false;
    bool openFails_ = false;
    int openCount_ = 0;
};

}  // namespace sim
