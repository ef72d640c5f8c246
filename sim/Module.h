#pragma once
// One simulated module on the RS-485 bus.
//
// The Bus hands a module every frame the PC writes at line settings the
// module listens at (its baud rate and parity).  `receive()` does what every
// module of the family does with a frame, in this order:
//   1. a Modbus frame with a valid CRC whose first byte is the address goes to
//      handleModbusFrame() (modules in Modbus protocol only);
//   2. an ASCII frame must end with CR; with the checksum on, its last two
//      characters before the CR must be the checksum of the rest, else it is
//      ignored;
//   3. a module in Modbus protocol ignores ASCII until handleModbusFrame()
//      opened the ASCII window (function 0x46, sub-function 0x30), and closes
//      it again on ~AA2X041;
//   4. isAddressedToMe() picks the frames meant for this module (prefix
//      $ ~ # @ % and its address as two upper-case hex digits);
//   5. handleCommand() answers the command text (checksum and CR removed);
//   6. the reply gets the checksum (when on) and CR, then the fault knobs.
//
// A module family derives from Module, keeps its own state, and overrides
// handleCommand() for its commands, handing everything else to the base:
//
//   std::optional<QString> AnalogModule::handleCommand(const QString& cmd)
//   {
//       if (cmd == "#" + addressField())
//           return ">" + readings();
//       return Module::handleCommand(cmd);
//   }
//
// The base answers the commands every module knows (sim/PROTOCOL.md) and
// refuses anything else with "?AA".  Return std::nullopt for no reply.
#include "platform/SerialPort.h"
#include "sim/LineFaults.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

// How a module is put on the bus.
// The Module constructor also sets, from the model name: the module name (the
// model name), Modbus support (a name holding "M") and the company code
// ("8018" for the per-channel models 6418, 6418M, 6418BL, 6418BM, 6419,
// 6419M; "0000" for every other model).  A family changes them after.
// Where a module may answer in more than one shape, the shape it sends.  Each
// choice is off by default (the first shape of sim/PROTOCOL.md); a test turns
// one on to see that the program reads the other shape as well.
struct ReplyShapes {
    // WriteConfiguration (%AANNTTCCFF), and a converter's SetConverterAddress
    // ($AAANN), acknowledged "!NN", from the new address.
    bool ackFromNewAddress = false;
    // ReadProtocol ($AAP) answered "!AA" + "0" + digit: two characters
    // ending in the digit ("!0101").
    bool protocolTwoChars = false;
    // ReadCompanyCode ($AAIM) answered with the code's first two characters
    // ("!AA80").
    bool companyCodeTwoChars = false;
    // The digital state ($AA6) and the latched inputs ($AAL0, $AAL1) answered
    // "!" and the model's own DO and DI fields alone, without the "00" filler.
    bool digitalStateBare = false;
    // A digital output write (@AA + digits, @AADO..) acknowledged ">".
    bool outputWriteGreater = false;
    // ReadHostWatchdog of the 6412 family answered "!AA" + VV, the time
    // without the enable digit after it.
    bool watchdogTimeTwoDigits = false;
    // ReadConfiguration ($AA2) reports the baud rate and checksum in force
    // (those of the last power-up) where a new rate or checksum is written
    // but waits for the next power-up; off: the ones just written.
    bool rateInForce = false;
    // ReadProtocol ($AAP) reports the protocol in force (that of the last
    // power-up, or of a reset that put the stored one in force) where a new
    // protocol is stored but waits; off: the one just stored.
    bool protocolInForce = false;
    // A reset ($AARS, ~AARB) puts the stored baud rate, checksum and
    // protocol in force as a power-up does, once its reply has gone; off:
    // they wait for the next power-up.
    bool resetInForce = false;
};

struct ModuleSetup {
    QString model = "6417";  // model name, also the module's name at first
    int address = 1;         // 0..255
    int baud = 9600;         // one of the eight rates
    bool checksum = false;   // bit 6 of the data-format byte
    int protocol = 0;        // 0 ASCII, 1 Modbus
};

// Two upper-case hex digits of the low byte ("0A", "FF").
QString hex2(int value);
// The baud code of a rate (9600 -> "06"); "" for a rate without one.
QString baudCodeOf(int baud);
// The rate of a baud code ("06" -> 9600); 0 when unknown.
int baudOfCode(const QString& code);
// Value of a text of hex digits (upper or lower case); nullopt when empty or not hex.
std::optional<int> hexValue(const QString& text);

class Module {
public:
    explicit Module(const ModuleSetup& setup);
    virtual ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // ---- Identity and stored configuration (what the module reports) ----
    const QString& model() const { return model_; }
    int address() const { return address_; }
    void setAddress(int address) { address_ = address & 0xFF; }
    QString addressField() const { return hex2(address_); }   // "0A"
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    // Type code TT as two upper-case hex digits.
    const QString& typeCode() const { return typeCode_; }
    void setTypeCode(const QString& tt) { typeCode_ = tt; }
    // Data-format byte FF; bit 6 is the stored checksum setting.
    int dataFormat() const { return dataFormat_; }
    void setDataFormat(int ff) { dataFormat_ = ff & 0xFF; }
    // Stored baud rate, checksum and protocol: reported at once, put in force
    // by powerCycle().
    int baud() const { return baud_; }
    void setBaud(int baud) { baud_ = baud; }
    bool checksum() const { return (dataFormat_ & 0x40) != 0; }
    void setChecksum(bool on) { dataFormat_ = on ? (dataFormat_ | 0x40) : (dataFormat_ & ~0x40); }
    int protocol() const { return protocol_; }
    void setProtocol(int p) { protocol_ = p; }
    // Parity the module listens at: 'n', 'e' or 'o'.
    char parity() const { return parity_; }
    void setParity(char p) { parity_ = p; }
    // A receiver that ignores parity: the module hears the frames of its rate
    // at every parity and answers them as its own.
    void setHearsEveryParity(bool on) { everyParity_ = on; }
    // What ReadCompanyCode ($AAIM) answers after "!AA", e.g. "8018".
    const QString& companyCode() const { return companyCode_; }
    void setCompanyCode(const QString& code) { companyCode_ = code; }
    // Module status of ReadModuleStatus (~AA0), 0..255; 0x04 = host-watchdog time-out.
    int status() const { return status_; }
    void setStatus(int s) { status_ = s & 0xFF; }
    // Whether SetProtocol may choose Modbus (models whose name holds an "M").
    bool supportsModbus() const { return supportsModbus_; }
    void setSupportsModbus(bool on) { supportsModbus_ = on; }

    // ---- In force since the last power-up ----
    int activeBaud() const { return activeBaud_; }
    bool activeChecksum() const { return activeChecksum_; }
    int activeProtocol() const { return activeProtocol_; }
    // Modbus protocol: whether the ASCII window is open (0x46 frame received).
    bool asciiOpen() const { return asciiOpen_; }

    // ---- INIT terminal and power ----
    bool init() const { return init_; }
    void setInit(bool grounded) { init_ = grounded; }
    // Soft INIT: ~AAT20 followed by ~AAI, on modules whose company code begins
    // with "80"; lasts until the next power-up.
    bool softInit() const { return softInit_; }
    // Whether changes that need INIT are allowed now.
    bool initActive() const { return init_ || softInit_; }
    // Power-up: stored baud, checksum and protocol come in force, the ASCII
    // window and the soft INIT close.  A family resetting its own state
    // overrides and calls Module::powerCycle().
    virtual void powerCycle();

    // ---- Fault knobs ----
    // The module hears nothing and answers nothing (as if unplugged).
    void setNoReply(bool on) { noReply_ = on; }
    // Replies come `ms` after the frame instead of the bus's delay; 0 = off.
    void setLateReply(int ms) { lateMs_ = ms; }
    // Garbled replies: by default the first character is kept and the rest
    // (checksum included) becomes "Z"s of half the length, CR kept; or the
    // given function rewrites the whole reply (checksum and CR included).
    void setGarbled(bool on) { garbled_ = on; }
    void setGarbleWith(std::function<QByteArray(const QByteArray&)> f) { garble_ = std::move(f); garbled_ = bool(garble_); }
    // Replies of another form: the function gets each command text and the
    // reply text the module would send (both without checksum and CR) and
    // returns the text to send in its place, or nullopt to keep it.  The
    // checksum (when on) is computed over the text it returns, so a reply
    // with a character gained or lost still carries its right checksum.
    using ReplyRewrite = std::function<std::optional<QString>(const QString& command, const QString& reply)>;
    void setReplyRewrite(ReplyRewrite f) { rewrite_ = std::move(f); }
    // Replies carry the next address (address + 1) in place of the module's own.
    void setWrongAddress(bool on) { wrongAddress_ = on; }
    // A module with its checksum off stays silent to a frame that ends in a
    // valid checksum of the rest (one it cannot read in its own framing)
    // instead of refusing it; with the checksum on it ignores such frames anyway.
    void setSilentToOtherFraming(bool on) { silentToOtherFraming_ = on; }
    // The shape of the replies that may take more than one (ReplyShapes).
    const ReplyShapes& shapes() const { return shapes_; }
    void setShapes(const ReplyShapes& shapes) { shapes_ = shapes; }
    // The late-reply delay, when that knob is on.
    std::optional<int> replyDelayMs() const;
    // What the line does to the reply to a given command (sim/LineFaults.h):
    // lose it, make it late, let the next reply pass it, put another
    // module's frame before it.  The module acts on the command all the same.
    void addReplyFault(const ReplyFault& fault) { faults_.push_back(fault); }
    void clearReplyFaults() { faults_.clear(); }
    // How many faults added have replies still to take (those of every
    // reply count once), of one kind or of every kind.
    int replyFaultsLeft() const;
    int replyFaultsLeft(ReplyFault::Kind kind) const;
    // How the reply made by the last receive() goes on the line; nullopt
    // when that frame was no command of this module.  The bus takes it.
    std::optional<ReplyTiming> takeReplyTiming() { return std::exchange(timing_, std::nullopt); }

    // ---- On the line ----
    // Whether a frame written at these settings reaches the module: baud rate
    // in force and parity (unless it hears every parity); data and stop bits
    // are not compared.
    virtual bool listensAt(const zr::LineSettings& line) const;
    // One frame from the PC; the reply's bytes (checksum and CR included), or
    // nullopt for no reply.
    std::optional<QByteArray> receive(const QByteArray& frame);
    // The bus has taken the reply to the last frame (or its silence): a
    // reset that puts the stored settings in force (resetInForce) does so
    // now.
    void replyGone();
    // Every command text this module handled (checksum and CR removed).
    const QStringList& handled() const { return handled_; }
    void clearHandled() { handled_.clear(); }

protected:
    // ---- Extension points for the families ----
    // Answers one command addressed to this module: `text` is the frame
    // without checksum and CR ("$012").  Return the reply without checksum and
    // CR ("!010D0600"), or nullopt for no reply.  The base answers the common
    // commands and refuses the rest with "?AA".
    virtual std::optional<QString> handleCommand(const QString& text);
    // Whether an ASCII frame (checksum and CR removed) is meant for this
    // module.  Default: a prefix of "$~#@%" and the module's address as two
    // upper-case hex digits.
    virtual bool isAddressedToMe(const QString& text) const;
    // A Modbus frame with a valid CRC addressed to this module, while it is in
    // Modbus protocol.  Default: function 0x46 with 0x30 0x00 opens the ASCII
    // window and is echoed; anything else gets no reply.
    virtual std::optional<QByteArray> handleModbusFrame(const QByteArray& frame);
    // Whether WriteConfiguration may set this type code.  Default: any two hex digits.
    virtual bool acceptsTypeCode(const QString& tt) const;

    // ---- Helpers for the families ----
    QString ack() const { return "!" + addressField(); }     // "!AA"
    QString refuse() const { return "?" + addressField(); }  // "?AA"
    // The acknowledgement of a digital output write: "!AA", or ">" (ReplyShapes).
    QString outputAck() const { return shapes_.outputWriteGreater ? QString(">") : ack(); }
    // The command's characters after prefix and address (from the 4th on).
    static QString body(const QString& text) { return text.mid(3); }
    // The common commands, each answered as the base does.
    std::optional<QString> readConfiguration();
    // What ReadConfiguration reports as CC ("00" for a rate without a code)
    // and FF: the stored rate and byte, or with ReplyShapes::rateInForce the
    // rate and checksum bit in force.
    QString reportedBaudCode() const;
    int reportedDataFormat() const;
    std::optional<QString> writeConfiguration(const QString& text);
    std::optional<QString> setProtocolCommand(const QString& digit);

private:
    std::optional<QString> asciiText(const QByteArray& frame) const;
    QByteArray finish(QString reply) const;
    // The reply's faults: another frame first, lost, its timing.
    std::optional<QByteArray> onTheLine(const QString& command, QByteArray bytes);

    QString model_;
    int address_ = 1;
    QString name_;
    QString typeCode_ = "00";
    int dataFormat_ = 0;
    int baud_ = 9600;
    int protocol_ = 0;
    char parity_ = 'n';
    bool everyParity_ = false;
    QString companyCode_ = "0000";
    int status_ = 0;
    bool supportsModbus_ = false;

    int activeBaud_ = 9600;
    bool activeChecksum_ = false;
    int activeProtocol_ = 0;
    bool asciiOpen_ = false;

    bool init_ = false;
    bool softInit_ = false;
    bool softInitArmed_ = false;
    bool resetDue_ = false;

    bool noReply_ = false;
    int lateMs_ = 0;
    bool garbled_ = false;
    std::function<QByteArray(const QByteArray&)> garble_;
    ReplyRewrite rewrite_;
    bool wrongAddress_ = false;
    bool silentToOtherFraming_ = false;
    ReplyShapes shapes_;
    std::vector<ReplyFault> faults_;
    std::optional<ReplyTiming> timing_;

    QStringList handled_;
};

}  // namespace sim
