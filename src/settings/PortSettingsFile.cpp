/*
 * Reads the port settings file into a PortSettings and writes one back. Both directions go through
 * items(), which ties each place in the file to a member. Reading splits the bytes into texts,
 * checks their number and the last value, and only then hands over the result; writing formats the
 * items one per line. The path comes from the folder set by SetPortSettingsFolder, or else from
 * the program's own folder.
 */
#include "settings/PortSettingsFile.h"

#include "catalogue/Text.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cmath>
#include <limits>

namespace zr {

namespace {

// The 18 items in file order, as references into one PortSettings.
std::array<QString*, PortSettingsItemCount> items(PortSettings& s)
{
    // This order is the file format: l3 stands before l2, and lblCom_Modbus must stay last because
    // the reader checks the last item as that number. The pointers hold only as long as `s` lives.
    return {&s.l1,           &s.l3,           &s.l2,           &s.baud[0],      &s.baud[1],
            &s.baud[2],      &s.baud[3],      &s.baud[4],      &s.baud[5],      &s.baud[6],
            &s.baud[7],      &s.lblParity[0], &s.lblParity[1], &s.lblParity[2], &s.lblStopbit[0],
            &s.lblStopbit[1], &s.lblCom_ASCII, &s.lblCom_Modbus};
}

QString& folderSetting()
{
    static QString folder;
    return folder;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits the file into items by the reading rules; stops after `max` items.
QStringList splitItems(const QByteArray& data, int max)
{
    QStringList out;
    qsizetype pos = 0;
    const qsizetype n = data.size();
    while (pos < n && out.size() < max) {
        QByteArray item;
        // Quotes are dropped wherever they stand and do not protect a comma: "a,b" in quotes gives
        // two items.
        while (pos < n && data[pos] != ',' && data[pos] != '\r' && data[pos] != '\n') {
            if (data[pos] != '"')
                item += data[pos];
            ++pos;
        }
        if (pos < n) {  // the delimiter: a comma, CR LF, CR or LF
            // CR LF counts as one delimiter; taken as two, it would add an empty item after each
            // line and shift the later settings.
            if (data[pos] == '\r' && pos + 1 < n && data[pos + 1] == '\n')
                ++pos;
            ++pos;
        }
        qsizetype b = 0;
        qsizetype e = item.size();
        while (b < e && isBlank(item[b]))
            ++b;
        // Trimming comes after the quotes are gone, so blanks inside them go too, as does the sign
        // blank that integerItem writes.
        while (e > b && isBlank(item[e - 1]))
            --e;
        out << QString::fromLatin1(item.mid(b, e - b));
    }
    return out;
}

// An integer item: its leading number rounded, with the blank of the sign.
QString integerItem(const QString& text)
{
    // 9600 becomes " 9600", while -1 stays "-1".
    const long long v = roundToInt(leadingNumber(text));
    return v < 0 ? QString::number(v) : QStringLiteral(" ") + QString::number(v);
}

}  // namespace

ReadResult ReadPortSettings(const QString& path, PortSettings& out, QString* error)
{
    if (!QFileInfo::exists(path))
        return ReadResult::NotFound;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return ReadResult::Failed;
    }
    const QByteArray data = file.readAll();
    // The error is taken before close(), which resets the error string.
    const bool readError = file.error() != QFileDevice::NoError;
    const QString readErrorText = file.errorString();
    file.close();
    if (readError) {
        if (error)
            *error = readErrorText;
        return ReadResult::Failed;
    }

    const QStringList read = splitItems(data, PortSettingsItemCount);
    if (read.size() < PortSettingsItemCount) {
        if (error)
            *error = QString::fromLatin1(PortSettingsTooShort);
        return ReadResult::Failed;
    }
    const double modbus = read.last().isEmpty() ? 0.0 : leadingNumber(read.last());
    // Tested before rounding, so that an infinite or too large value is reported as an overflow
    // and never converted.
    if (!std::isfinite(modbus) || std::fabs(modbus) > std::numeric_limits<int>::max()) {
        if (error)
            *error = QString::fromLatin1(PortSettingsOverflow);
        return ReadResult::Failed;
    }

    // Filled apart from `out`, so a failed reading leaves the caller's settings as they were.
    // Success replaces the whole struct, which also resets `unread` and `nothingRead`.
    PortSettings s;
    auto fields = items(s);
    for (int i = 0; i < PortSettingsItemCount - 1; ++i)
        *fields[i] = read[i];
    s.lblCom_Modbus = QString::number(roundToInt(modbus));
    out = s;
    return ReadResult::Ok;
}

double PortSettingValue(const QString& item) { return leadingNumber(item); }

QByteArray FormatPortSettings(const PortSettings& settings)
{
    PortSettings s = settings;
    const auto fields = items(s);
    QByteArray text;
    for (int i = 0; i < PortSettingsItemCount; ++i) {
        // Told apart by address, not content, so the pointers must lead into this same copy `s`.
        const QString& item = *fields[i];
        // The time-out and the checksum option are written as they stand.
        const bool asText = fields[i] == &s.l3 || fields[i] == &s.l2;
        text += (asText ? item : integerItem(item)).toLatin1();
        text += "\r\n";
    }
    return text;
}

bool WritePortSettings(const QString& path, const PortSettings& settings, QString* error)
{
    return writeFileWhole(path, FormatPortSettings(settings), error);
}

void SetPortSettingsFolder(const QString& folder) { folderSetting() = folder; }

QString PortSettingsFolder()
{
    // An empty folder setting selects the program's folder, which needs the application object to
    // exist.
    return folderSetting().isEmpty() ? QCoreApplication::applicationDirPath() : folderSetting();
}

QString PortSettingsPath() { return QDir(PortSettingsFolder()).filePath(QString::fromLatin1(PortSettingsFileName)); }

}  // namespace zr
