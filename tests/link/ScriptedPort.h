#pragma once
// A serial port whose input arrives in scripted pieces: whatever is `waiting`
// is taken by the next input(); each waitForInput() that finds nothing
// waiting delivers the next piece, and with no piece left it sleeps out its
// time and reports nothing.  It counts reads and waits and records writes.
#include "platform/SerialPort.h"

#include <QByteArrayList>
#include <chrono>
#include <deque>
#include <thread>

class ScriptedPort : public zr::SerialPort {
public:
    struct Piece {
        QByteArray bytes;
        bool atEndOfWait = false;  // arrives only once the wait has run out
    };

    QByteArray waiting;
    std::deque<Piece> pieces;
    QByteArrayList written;
    int reads = 0;
    int waits = 0;
    bool vanished = false;

    void setPortNumber(int n) override { number_ = n; }
    int portNumber() const override { return number_; }
    void setSettings(const QString& s) override { settings_ = s; }
    QString settings() const override { return settings_; }
    void open() override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void setInputMode(zr::InputMode m) override { mode_ = m; }
    zr::InputMode inputMode() const override { return mode_; }
    int inBufferCount() override { return int(waiting.size()); }

    QByteArray input() override
    {
        check();
        ++reads;
        QByteArray out;
        out.swap(waiting);
        return out;
    }

    void output(const QByteArray& bytes) override
    {
        check();
        written.append(bytes);
    }

    bool waitForInput(int ms) override
    {
        check();
        ++waits;
        if (!waiting.isEmpty())
            return true;
        if (pieces.empty()) {
            sleep(ms);
            return false;
        }
        const Piece p = pieces.front();
        pieces.pop_front();
        if (p.atEndOfWait)
            sleep(ms);
        waiting += p.bytes;
        return true;
    }

private:
    // The port's own wait, as a real port blocks while nothing comes: what
    // the reads under test are measured against, not a wait of the test's.
    static void sleep(int ms)
    {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void check() const
    {
        if (vanished)
            throw zr::PortError("The serial port is no longer available");
    }

    int number_ = 1;
    QString settings_ = "9600,n,8,1";
    bool open_ = true;
    zr::InputMode mode_ = zr::InputMode::Text;
};
