#pragma once
// The simulated addressable RS-232 to RS-485 converters (7521, 7522, 7523,
// 7527 and their D variants).
//
// A converter is a module of its own: it answers "$" commands at its address
// on the bus side (port 0) and passes data to the device on its RS-232 side
// (port 1).  Unlike the modules, a new address and a new checksum setting
// take effect at once (the reply to the checksum command still uses the old
// one); a new bus-side baud rate takes effect at the next power-up.  A frame
// that begins with the delimiter and the address carries data for the
// device: the device's answer comes back on the bus unchanged (no checksum).
// See sim/PROTOCOL.md for every command.
#include "sim/Module.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace sim {

class ConverterModule : public Module {
public:
    explicit ConverterModule(const ModuleSetup& setup);

    // Checksum on the bus side, in force at once.
    bool converterChecksum() const { return checksum_; }
    void setConverterChecksum(bool on) { checksum_ = on; }

    const QString& idString() const { return id_; }
    void setIdString(const QString& id) { id_ = id; }
    // Device side (port 1).
    int deviceBaud() const { return deviceBaud_; }
    void setDeviceBaud(int baud) { deviceBaud_ = baud; }
    int dataBits() const { return dataBits_; }
    void setDataBits(int bits) { dataBits_ = bits; }
    int parityCode() const { return parityCode_; }  // 0 none, 1 even, 2 odd
    void setParityCode(int p) { parityCode_ = p; }
    int stopBits() const { return stopBits_; }
    void setStopBits(int s) { stopBits_ = s; }
    const QString& delimiter() const { return delimiter_; }
    void setDelimiter(const QString& d) { delimiter_ = d; }

    // A converter that puts a new bus-side baud rate in force at once (its
    // reply still goes out as the command came); off: at the next power-up.
    void setBaudInForceAtOnce(bool on) { baudAtOnce_ = on; }

    // Data passed to the device by the send frames, in order.
    const QStringList& sentToDevice() const { return sent_; }
    // What the device answers to data; by default it echoes the data.
    void setDeviceResponse(std::optional<QString> text) { response_ = std::move(text); }
    // What the device sent that the converter keeps until "$AAU" reads it.
    const QString& buffer() const { return buffer_; }
    void setBuffer(const QString& text) { buffer_ = text; }

protected:
    std::optional<QString> handleCommand(const QString& text) override;
    bool isAddressedToMe(const QString& text) const override;

private:
    // The frame text without its checksum (checksum on), nullopt when the
    // checksum is missing or wrong.
    std::optional<QString> bare(const QString& text) const;
    std::optional<QString> command(const QString& text);

    bool checksum_ = false;
    QString id_;
    int deviceBaud_ = 9600;
    int dataBits_ = 8;
    int parityCode_ = 0;
    int stopBits_ = 1;
    QString delimiter_ = ":";
    QStringList sent_;
    std::optional<QString> response_;
    QString buffer_;
    bool baudAtOnce_ = false;
};

// The converter of `setup.model` when it is one of the eight, else nullptr.
std::unique_ptr<Module> makeConverterModule(const ModuleSetup& setup);

}  // namespace sim
