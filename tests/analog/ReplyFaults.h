#pragma once
// A module whose replies to chosen commands reach the PC with a fault of the
// line: a character lost or one gained at the end of the reply, another
// address's frame first (then the module's own), or a wrong checksum.  The
// module handles the command as usual (its state follows); only what the
// PC receives changes.  The checksum, where the module's is on, is right for
// every frame but the one of the bad checksum: each fault shows alone.
//
//     auto& m = addFaulty<sim::AnalogModule>(b.sim, "6417", checksum);
//     m.faults = {{"$016"}, Fault::Gained};
#include "link/Link.h"
#include "sim/Module.h"
#include "tests/support/SimFixtures.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace faulttest {

enum class Fault { Lost, Gained, ForeignFirst, BadChecksum };

inline const char* faultName(Fault f)
{
    switch (f) {
    case Fault::Lost: return "Lost";
    case Fault::Gained: return "Gained";
    case Fault::ForeignFirst: return "ForeignFirst";
    case Fault::BadChecksum: return "BadChecksum";
    }
    return "";
}

// One fault with the module's checksum off or on.
struct FaultCase {
    Fault fault;
    bool checksum;
};

// Every fault with the checksum off and on; a wrong checksum only where
// there is one.
inline std::vector<FaultCase> faultCases()
{
    std::vector<FaultCase> out;
    for (const bool checksum : {false, true})
        for (const Fault f : {Fault::Lost, Fault::Gained, Fault::ForeignFirst, Fault::BadChecksum})
            if (f != Fault::BadChecksum || checksum)
                out.push_back({f, checksum});
    return out;
}

inline std::string caseName(const FaultCase& c)
{
    return std::string(faultName(c.fault)) + (c.checksum ? "ChecksumOn" : "ChecksumOff");
}

// The cases of a table of readers: each row (its index) with every fault
// case, but another address's frame first only for a row whose reply
// carries the address (its `foreign` reply is not empty): a reply without
// one is not told apart from another module's by it.
using ReaderCase = std::tuple<int, FaultCase>;

template <class Row, std::size_t N>
std::vector<ReaderCase> readerCases(const Row (&rows)[N])
{
    std::vector<ReaderCase> out;
    for (std::size_t i = 0; i < N; ++i)
        for (const FaultCase& c : faultCases())
            if (c.fault != Fault::ForeignFirst || !rows[i].foreign.isEmpty())
                out.emplace_back(int(i), c);
    return out;
}

// The name of a case: "ChannelMask_GainedChecksumOn".
template <class Row, std::size_t N>
std::string readerCaseName(const Row (&rows)[N], const ReaderCase& c)
{
    return std::string(rows[std::get<0>(c)].name) + "_" + caseName(std::get<1>(c));
}

// Whether the fault leaves the module's own reply on the line whole (after
// another address's frame): the reader then has the module's value.
inline bool ownReplyArrives(Fault f) { return f == Fault::ForeignFirst; }

// A frame as a module sends it: the text, its checksum when on, CR.
inline QByteArray frameOf(const QString& text, bool checksum)
{
    return ((checksum ? zr::AddChecksum(text) : text) + '\r').toLatin1();
}

// What reaches the PC of the reply `text` (checksum and CR removed) with the
// fault; `foreign` is the other address's reply for ForeignFirst.
inline QByteArray withFault(const QString& text, Fault f, bool checksum, const QString& foreign)
{
    switch (f) {
    case Fault::Lost: return frameOf(text.chopped(1), checksum);
    case Fault::Gained: return frameOf(text + '0', checksum);
    case Fault::ForeignFirst: return frameOf(foreign, checksum) + frameOf(text, checksum);
    case Fault::BadChecksum: {
        // The sum of one more: two hex digits that are not the text's.
        const QString right = zr::AddChecksum(text).right(2);
        const QString wrong = QString::number((right.toInt(nullptr, 16) + 1) & 0xFF, 16).toUpper().rightJustified(2, '0');
        return (text + wrong + '\r').toLatin1();
    }
    }
    return frameOf(text, checksum);
}

// The faults on a module's replies: the commands whose replies they touch
// (address included, checksum and CR removed: "$016"), the fault, and the
// other address's reply that ForeignFirst puts first.
struct Faults {
    QStringList commands;
    Fault fault = Fault::Lost;
    QString foreign;
};

template <class M>
class Faulty : public M {
public:
    using M::M;
    Faults faults;

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        std::optional<QString> reply = M::handleCommand(text);
        if (reply && faults.commands.contains(text)) {
            const QString own = *reply;
            const Faults f = faults;
            const bool checksum = this->activeChecksum();
            this->setGarbleWith([own, f, checksum](const QByteArray&) {
                return withFault(own, f.fault, checksum, f.foreign);
            });
        } else {
            this->setGarbled(false);
        }
        return reply;
    }
};

// The frames of a transcript ("9600,n,8,1|$01507\r") as texts: without the
// line settings, the CR and, when `checksum`, the checksum ("$01507"); a
// frame whose checksum is not its own keeps it, so that it shows.
inline QStringList sentTexts(const QStringList& transcript, bool checksum)
{
    QStringList out;
    for (const QString& entry : transcript) {
        QString text = entry.section('|', 1);
        text.chop(1);
        if (checksum && text.size() > 2 && zr::AddChecksum(text.chopped(2)) == text)
            text.chop(2);
        out << text;
    }
    return out;
}

// Puts a module of M (address 01, 9600 baud, the checksum as told) whose
// replies can be faulted on the bus, and selects it as its row click would.
template <class M, class... Args>
Faulty<M>& addFaulty(simtest::SimHost& sim, const QString& model, bool checksum, Args&&... args)
{
    auto& m = sim.bus.add(std::make_unique<Faulty<M>>(sim::ModuleSetup{model, 1, 9600, checksum, 0},
                                                      std::forward<Args>(args)...));
    sim.select(m);
    return m;
}

}  // namespace faulttest
