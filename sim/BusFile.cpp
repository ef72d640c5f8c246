#include "sim/BusFile.h"

#include "sim/Factory.h"

#include <QFile>
#include <QRegularExpression>

namespace sim {

namespace {

std::optional<bool> flag(const QString& text, const QStringList& on, const QStringList& off)
{
    const QString t = text.toLower();
    if (on.contains(t))
        return true;
    if (off.contains(t))
        return false;
    return std::nullopt;
}

bool isRate(int baud)
{
    return !baudCodeOf(baud).isEmpty();
}

// A late-reply delay: whole milliseconds, 0 (off) up to a minute.
std::optional<int> lateDelay(const QString& text)
{
    bool ok = false;
    const int ms = text.toInt(&ok);
    if (!ok || ms < 0 || ms > 60000)
        return std::nullopt;
    return ms;
}

// Reply shapes named by "+": newack, proto2, code2, bare, gt, wdt2.
bool shapesOf(const QString& text, ReplyShapes& shapes)
{
    for (const QString& name : text.toLower().split('+')) {
        if (name == "newack")
            shapes.ackFromNewAddress = true;
        else if (name == "proto2")
            shapes.protocolTwoChars = true;
        else if (name == "code2")
            shapes.companyCodeTwoChars = true;
        else if (name == "bare")
            shapes.digitalStateBare = true;
        else if (name == "gt")
            shapes.outputWriteGreater = true;
        else if (name == "wdt2")
            shapes.watchdogTimeTwoDigits = true;
        else
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<BusEntry>> parseBusText(const QString& text, QString* error)
{
    std::vector<BusEntry> entries;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        const qsizetype hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        const QStringList f = line.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts);
        if (f.isEmpty())
            continue;
        auto fail = [&](const QString& why) {
            if (error)
                *error = QString("line %1: %2").arg(i + 1).arg(why);
            return std::nullopt;
        };
        if (f.size() < 5)
            return fail("expected: model address baud checksum protocol");
        BusEntry e;
        e.setup.model = f[0];
        bool ok = false;
        e.setup.address = f[1].startsWith("0x", Qt::CaseInsensitive) ? f[1].mid(2).toInt(&ok, 16) : f[1].toInt(&ok);
        if (!ok || e.setup.address < 0 || e.setup.address > 255)
            return fail("address must be 0..255: " + f[1]);
        e.setup.baud = f[2].toInt(&ok);
        if (!ok || !isRate(e.setup.baud))
            return fail("baud rate must be one of 1200 .. 115200: " + f[2]);
        const std::optional<bool> cs = flag(f[3], {"on", "1", "enable", "true"}, {"off", "0", "disable", "false"});
        if (!cs)
            return fail("checksum must be on or off: " + f[3]);
        e.setup.checksum = *cs;
        const std::optional<bool> mb = flag(f[4], {"modbus", "1"}, {"ascii", "0"});
        if (!mb)
            return fail("protocol must be ascii or modbus: " + f[4]);
        e.setup.protocol = *mb ? 1 : 0;
        for (int k = 5; k < f.size(); ++k) {
            const QString key = f[k].section('=', 0, 0).toLower();
            const QString value = f[k].section('=', 1);
            if (key == "parity" && value.size() == 1 && QString("neo").contains(value.toLower()))
                e.parity = value.toLower()[0].toLatin1();
            else if (key == "code" && !value.isEmpty())
                e.companyCode = value;
            else if (key == "init" && flag(value, {"1", "on"}, {"0", "off"}))
                e.init = *flag(value, {"1", "on"}, {"0", "off"});
            else if (key == "late" && lateDelay(value))
                e.lateMs = *lateDelay(value);
            else if (key == "shape" && shapesOf(value, e.shapes))
                ;
            else
                return fail("unknown option: " + f[k]);
        }
        entries.push_back(e);
    }
    return entries;
}

void populate(Bus& bus, const std::vector<BusEntry>& entries)
{
    for (const BusEntry& e : entries) {
        Module& m = bus.add(makeModule(e.setup));
        if (e.parity)
            m.setParity(*e.parity);
        if (e.companyCode)
            m.setCompanyCode(*e.companyCode);
        m.setInit(e.init);
        m.setLateReply(e.lateMs);
        m.setShapes(e.shapes);
    }
}

bool loadBusFile(const QString& path, Bus& bus, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = path + ": " + file.errorString();
        return false;
    }
    const std::optional<std::vector<BusEntry>> entries = parseBusText(QString::fromUtf8(file.readAll()), error);
    if (!entries) {
        if (error)
            *error = path + ": " + *error;
        return false;
    }
    populate(bus, *entries);
    return true;
}

}  // namespace sim
