#pragma once
// A module's reply to a read as the line may bring it, for the tables of
// reply forms: a character lost, a character gained, another address's frame
// first (then the module's own), or, with the checksum on, a wrong checksum.
//
//     for (const bool checksum : {false, true})
//         for (const faulttest::Fault fault : faulttest::faultsFor(checksum)) {
//             Bench b;
//             auto& neighbour = faulttest::addNeighbour(b.sim.bus, checksum, {{"$0160", "!02+03.000"}});
//             auto& m = ...;  // the module, put on the bus after its neighbour
//             faulttest::apply(m, neighbour, fault, {"$0160"});
//             ...
//         }
#include "link/Link.h"
#include "sim/Bus.h"
#include "sim/Module.h"
#include "tests/support/ForeignReplyFixtures.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace faulttest {

enum class Fault {
    Lost,          // the reply's last character lost (its checksum right)
    Gained,        // a "0" gained after its lead ("!AA", ">"), its checksum right
    ForeignFirst,  // another address's whole frame comes first, then the module's own reply
    BadChecksum,   // the reply as it should be, but its checksum's last digit wrong
};

inline std::vector<Fault> faultsFor(bool checksum)
{
    std::vector<Fault> f{Fault::Lost, Fault::Gained, Fault::ForeignFirst};
    if (checksum)
        f.push_back(Fault::BadChecksum);
    return f;
}

inline const char* faultName(Fault f)
{
    switch (f) {
    case Fault::Lost: return "a character lost";
    case Fault::Gained: return "a character gained";
    case Fault::ForeignFirst: return "another address's frame first";
    case Fault::BadChecksum: return "a wrong checksum";
    }
    return "?";
}

// Whether the module's own reply of its form comes in the end.
inline bool ownReplyComes(Fault f) { return f == Fault::ForeignFirst; }

// Another module on the line (address 02) that answers the commands listed,
// whatever address they carry, with its own frame; on the bus before the
// module under test, its frame comes first.  Silent while `speaking` is off.
class Neighbour : public sim::Module {
public:
    Neighbour(bool checksum, std::map<QString, QString> replies)
        : Module(sim::ModuleSetup{QStringLiteral("6417"), 2, 9600, checksum, 0}), replies_(std::move(replies))
    {
    }
    bool speaking = false;

protected:
    bool isAddressedToMe(const QString& text) const override { return speaking && replies_.count(text) > 0; }
    std::optional<QString> handleCommand(const QString& text) override { return replies_.at(text); }

private:
    std::map<QString, QString> replies_;
};

inline Neighbour& addNeighbour(sim::Bus& bus, bool checksum, std::map<QString, QString> replies)
{
    return bus.add(std::make_unique<Neighbour>(checksum, std::move(replies)));
}

// Makes `module` answer the `reads` as `fault` says; the neighbour speaks
// only for ForeignFirst.  Other commands are answered as usual.
inline void apply(sim::Module& module, Neighbour& neighbour, Fault fault, const QStringList& reads)
{
    neighbour.speaking = fault == Fault::ForeignFirst;
    if (fault == Fault::Lost || fault == Fault::Gained) {
        module.setReplyRewrite([reads, fault](const QString& command, const QString& reply) -> std::optional<QString> {
            if (!reads.contains(command) || reply.startsWith('?'))
                return std::nullopt;
            if (fault == Fault::Lost)
                return reply.chopped(1);
            const int lead = reply.startsWith('>') ? 1 : 3;
            return reply.left(lead) + QLatin1Char('0') + reply.mid(lead);
        });
    }
    if (fault == Fault::BadChecksum) {
        // The rewrite tells which reply is to be spoilt; the garble, which
        // sees the reply with its checksum and CR, spoils it.
        auto spoil = std::make_shared<bool>(false);
        module.setReplyRewrite([reads, spoil](const QString& command, const QString&) -> std::optional<QString> {
            *spoil = reads.contains(command);
            return std::nullopt;
        });
        module.setGarbleWith([spoil](const QByteArray& bytes) {
            QByteArray out = bytes;
            if (*spoil && out.size() >= 3) {
                char& digit = out[out.size() - 2];
                digit = digit == '0' ? '1' : '0';
            }
            *spoil = false;
            return out;
        });
    }
}

// What the window shows of a value, and what the user's action on it sends
// (commands without checksum) and tells in its message boxes.
struct Seen {
    QStringList shown;
    QStringList sent;
    QStringList boxes;
    bool operator==(const Seen&) const = default;
};

inline void PrintTo(const Seen& s, std::ostream* os)
{
    *os << "shown {" << s.shown.join(", ").toStdString() << "} sent {" << s.sent.join(", ").toStdString()
        << "} boxes {" << s.boxes.join(" | ").toStdString() << "}";
}

// The commands of a transcript (checksum removed) that begin with one of
// `prefixes`: the writes of a user's action.
inline QStringList sentWith(const QStringList& transcript, bool checksum, const QStringList& prefixes)
{
    QStringList out;
    for (const QString& c : shapetest::commands(transcript, checksum))
        for (const QString& p : prefixes)
            if (c.startsWith(p)) {
                out << c;
                break;
            }
    return out;
}

// Expected frames: "<FF>" stands for a WriteConfiguration's data format
// byte, whose high digit is the checksum's ("40" on, "00" off).
inline QStringList expectedFrames(const QStringList& frames, bool checksum)
{
    QStringList out;
    for (QString f : frames)
        out << f.replace(QStringLiteral("<FF>"), checksum ? QStringLiteral("40") : QStringLiteral("00"));
    return out;
}

}  // namespace faulttest
