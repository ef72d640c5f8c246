#pragma once
// The search result file: one line of tagged fields per result row.
//
//   [Address]:10[A] [Name]:6417 [Protocol]:ASCII [Baudrate]:9600 [Checksum]:Disable
//   [Dataformat]:n,8,1 [Description]:12/16 bit AI(diff*8) module      (one line, CR LF)
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace zr {

using ResultRecord = std::array<QString, 7>;  // the seven columns of a result row

// The tags in the order of the columns.
extern const std::array<const char*, 7> ResultFileTags;

// One line as Save writes it, without its CR LF: every cell but Description
// trimmed, the line trimmed and one final CR removed.
QString resultFileLine(const ResultRecord& cells);

// Writes the rows as a whole new file (a temporary file renamed into place),
// so that a failed save leaves the old file as it was.  false and *error on
// failure.
bool writeResultFile(const QString& path, const std::vector<ResultRecord>& rows, QString* error);

// The file's lines, each followed by CR LF (a line ends at CR LF, CR or LF);
// nothing when the file cannot be read.
std::optional<QString> readResultFileText(const QString& path);

struct ResultFileContents {
    std::vector<ResultRecord> records;  // the complete records, in order
    bool complete = false;              // false: a tag was missing, or more than maxRecords
};

// Takes the records from a text read by readResultFileText.  Reading ends at
// the first record that lacks a tag or lies beyond maxRecords; the records
// before it are kept.  Values lose the blanks and line ends around them.
ResultFileContents parseResultText(const QString& text, int maxRecords);

// Choosing the file: the program shows a file dialog; tests install a
// chooser that returns the path (an empty path is a cancel).
enum class FileDialogMode { Open, Save };
using ResultFileChooser = std::function<QString(FileDialogMode mode, const QString& folder)>;

QString chooseResultFile(QWidget* parent, FileDialogMode mode, const QString& folder);

class ScopedResultFileChooser {
public:
    explicit ScopedResultFileChooser(ResultFileChooser chooser);
    ~ScopedResultFileChooser();
    ScopedResultFileChooser(const ScopedResultFileChooser&) = delete;
    ScopedResultFileChooser& operator=(const ScopedResultFileChooser&) = delete;

private:
    ResultFileChooser previous_;
};

}  // namespace zr
