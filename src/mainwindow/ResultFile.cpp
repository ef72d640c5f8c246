/*
 * Writes search results as one tagged line per row, reads such text back into records and asks for
 * the file's path. Writer and parser share ResultFileTags, whose order is that of a record's
 * cells. For reading, readResultFileText first brings all line ends to one form, then
 * parseResultText finds the values by their tags alone, so line breaks do not delimit records. A
 * ScopedResultFileChooser replaces the dialogs through the function held in chooser().
 */
#include "mainwindow/ResultFile.h"

#include "link/Link.h"
#include "mainwindow/Dispatch.h"
#include "platform/Files.h"

#include <QFile>
#include <QFileDialog>

namespace zr {

const std::array<const char*, 7> ResultFileTags = {
    "[Address]:", "[Name]:", "[Protocol]:", "[Baudrate]:", "[Checksum]:", "[Dataformat]:", "[Description]:",
};

namespace {

ResultFileChooser& chooser()
{
    static ResultFileChooser c;
    return c;
}

const QString kFilter = "Text File (*.txt)";

bool isBlankOrLineEnd(QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; }

// Strips the separators the writer adds between cells and after the last one; blanks inside a
// value stay, and a value of nothing else becomes empty.
QString cleanValue(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlankOrLineEnd(text[first]))
        ++first;
    while (last > first && isBlankOrLineEnd(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

}  // namespace

QString resultFileLine(const ResultRecord& cells)
{
    QString line;
    for (int c = 0; c < 6; ++c)
        line += QLatin1StringView(ResultFileTags[c]) + trimSpaces(cells[c]) + u' ';
    line += QLatin1StringView(ResultFileTags[6]) + cells[6];
    return StripCr(trimSpaces(line));
}

bool writeResultFile(const QString& path, const std::vector<ResultRecord>& rows, QString* error)
{
    QByteArray bytes;
    for (const ResultRecord& row : rows)
        bytes += toLine(resultFileLine(row) + "\r\n");
    return writeFileWhole(path, bytes, error);
}

std::optional<QString> readResultFileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll returns no failure of its own, so a read that broke off shows only here.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const QString raw = fromLine(bytes);

    QString text;
    text.reserve(raw.size() + raw.size() / 8);
    qsizetype i = 0;
    while (i < raw.size()) {
        qsizetype end = i;
        while (end < raw.size() && raw[end] != u'\r' && raw[end] != u'\n')
            ++end;
        text += QStringView(raw).mid(i, end - i);
        text += u"\r\n";
        // CR LF is one line end; taken as two it would add an empty line. For "a\r\nb" end moves
        // from 1 to 2, and the next line starts at 3.
        if (end < raw.size() && raw[end] == u'\r' && end + 1 < raw.size() && raw[end + 1] == u'\n')
            ++end;
        i = end + 1;
    }
    return text;
}

ResultFileContents parseResultText(const QString& text, int maxRecords)
{
    ResultFileContents out;
    const QLatin1StringView addressTag(ResultFileTags[0]);
    qsizetype at = text.indexOf(addressTag);
    while (at >= 0) {
        ResultRecord record;
        qsizetype valueStart = at + addressTag.size();
        for (int c = 1; c < 7; ++c) {
            const QLatin1StringView tag(ResultFileTags[c]);
            const qsizetype next = text.indexOf(tag, valueStart);
            // A record cut off before its last tag is dropped; the ones before it are still
            // returned.
            if (next < 0)
                return out;
            // The text ahead of tag c belongs to cell c - 1: what lies between [Address]: and
            // [Name]: goes to record[0].
            record[c - 1] = cleanValue(text.mid(valueStart, next - valueStart));
            valueStart = next + tag.size();
        }
        const qsizetype nextRecord = text.indexOf(addressTag, valueStart);
        const qsizetype end = nextRecord < 0 ? text.size() : nextRecord;
        record[6] = cleanValue(text.mid(valueStart, end - valueStart));
        // Tested only once a further record has been read, so a text of exactly maxRecords records
        // still counts as complete.
        if (static_cast<int>(out.records.size()) >= maxRecords)
            return out;
        out.records.push_back(record);
        at = nextRecord;
    }
    out.complete = !out.records.empty();
    return out;
}

QString chooseResultFile(QWidget* parent, FileDialogMode mode, const QString& folder)
{
    if (chooser())
        return chooser()(mode, folder);
    if (mode == FileDialogMode::Save)
        return QFileDialog::getSaveFileName(parent, "Save Search Result", folder, kFilter);
    return QFileDialog::getOpenFileName(parent, "Open Search Result", folder, kFilter);
}

ScopedResultFileChooser::ScopedResultFileChooser(ResultFileChooser c) : previous_(chooser())
{
    chooser() = std::move(c);
}

// Nested choosers must end in reverse order of creation, since each puts back the function it
// found.
ScopedResultFileChooser::~ScopedResultFileChooser() { chooser() = std::move(previous_); }

}  // namespace zr
