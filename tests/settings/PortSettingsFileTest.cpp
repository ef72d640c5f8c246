// comset.ini: reading by its rules, writing, and the two together.
#include "settings/PortSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// COM3, 600 ms, no checksum, 9600 and 19200, parity None, 1 stop bit, ASCII, no Modbus.
const QByteArray kFileExample = " 3\r\n600\r\nFalse\r\n 0\r\n 0\r\n 0\r\n 1\r\n 1\r\n 0\r\n 0\r\n 0\r\n"
                           " 1\r\n 0\r\n 0\r\n 1\r\n 0\r\n 1\r\n 0\r\n";

// The mirror that reading kFileExample must give. The blank before each number is gone, and the 18
// lines land as l1, l3, l2, eight baud flags, three parity flags, two stop bit flags, then ASCII
// and Modbus.
zr::PortSettings exampleMirror()
{
    zr::PortSettings s;
    s.l1 = "3";
    s.l3 = "600";
    s.l2 = "False";
    s.baud = {"0", "0", "0", "1", "1", "0", "0", "0"};
    s.lblParity = {"1", "0", "0"};
    s.lblStopbit = {"1", "0"};
    s.lblCom_ASCII = "1";
    s.lblCom_Modbus = "0";
    return s;
}

// A mirror that no file read can produce, to see that a failed read stores nothing.
zr::PortSettings untouched()
{
    zr::PortSettings s;
    // The first and the last item are marked, so a read that stored from either end before it
    // failed would show.
    s.l1 = "untouched";
    s.lblCom_Modbus = "untouched";
    return s;
}

QByteArray replaceLine(QByteArray file, int line, const QByteArray& text)
{
    QList<QByteArray> lines = file.split('\n');
    lines[line - 1] = text + "\r";
    return lines.join('\n');
}

// One file's bytes and what reading them must give. Where the result is Failed, the expected
// mirror is untouched().
struct ReadCase {
    const char* name;
    QByteArray file;
    zr::ReadResult result;
    zr::PortSettings expected;  // the mirror after the read
};

// Names the case in test listings (instead of a dump of its bytes).
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadPortSettingsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadPortSettingsTest, StoresAllEighteenItemsOrNothing)
{
    const ReadCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("comset.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.file);
    // Closing flushes the bytes to disk before the reader opens the same path.
    f.close();

    // Starting from the marked mirror serves both outcomes: a good read must replace the marks, a
    // failed one must leave them.
    zr::PortSettings mirror = untouched();
    QString error;
    EXPECT_EQ(zr::ReadPortSettings(path, mirror, &error), c.result);
    EXPECT_EQ(mirror.l1, c.expected.l1);
    EXPECT_EQ(mirror.l3, c.expected.l3);
    EXPECT_EQ(mirror.l2, c.expected.l2);
    EXPECT_EQ(mirror.baud, c.expected.baud);
    EXPECT_EQ(mirror.lblParity, c.expected.lblParity);
    EXPECT_EQ(mirror.lblStopbit, c.expected.lblStopbit);
    EXPECT_EQ(mirror.lblCom_ASCII, c.expected.lblCom_ASCII);
    EXPECT_EQ(mirror.lblCom_Modbus, c.expected.lblCom_Modbus);
    if (c.result == zr::ReadResult::Failed) {
        EXPECT_FALSE(error.isEmpty());
    }
}

// Changes a fresh copy of the example, so a case states only the items in which it differs.
zr::PortSettings with(std::function<void(zr::PortSettings&)> change)
{
    zr::PortSettings s = exampleMirror();
    change(s);
    return s;
}

const ReadCase ReadCases[] = {
    {"Example", kFileExample, zr::ReadResult::Ok, exampleMirror()},
    {"TwentyLinesReadsEighteen", kFileExample + "garbage\r\n 7,8\r\n", zr::ReadResult::Ok, exampleMirror()},
    {"LastLineWithoutLineEnd", kFileExample.chopped(2), zr::ReadResult::Ok, exampleMirror()},
    {"LineFeedsOnly", QByteArray(kFileExample).replace("\r\n", "\n"), zr::ReadResult::Ok, exampleMirror()},
    {"SeventeenLinesFail", kFileExample.left(kFileExample.lastIndexOf(" 0\r\n")), zr::ReadResult::Failed, untouched()},
    {"EmptyFileFails", "", zr::ReadResult::Failed, untouched()},
    {"TimeoutWrittenElsewhereAsText", replaceLine(kFileExample, 2, "abc"), zr::ReadResult::Ok,
     with([](auto& s) { s.l3 = "abc"; })},
    {"LowerCaseTrueStaysAsRead", replaceLine(kFileExample, 3, "true"), zr::ReadResult::Ok,
     with([](auto& s) { s.l2 = "true"; })},
    {"BlanksAroundItemsDropped", replaceLine(kFileExample, 2, "  600 \t"), zr::ReadResult::Ok, exampleMirror()},
    {"DoubleQuotesDropped", replaceLine(kFileExample, 2, "\"600\""), zr::ReadResult::Ok, exampleMirror()},
    // A comma ends an item: the time-out line gives two items, and every later
    // item moves up by one (the last line is not read).
    {"CommaSplitsAnItem", replaceLine(kFileExample, 2, "6,00"), zr::ReadResult::Ok,
     with([](auto& s) {
         s.l3 = "6";
         s.l2 = "00";
         s.baud = {"False", "0", "0", "0", "1", "1", "0", "0"};
         s.lblParity = {"0", "1", "0"};
         s.lblStopbit = {"0", "1"};
         s.lblCom_ASCII = "0";
         s.lblCom_Modbus = "1";
     })},
    {"EmptyLinesAreEmptyItems", replaceLine(replaceLine(kFileExample, 2, ""), 18, ""), zr::ReadResult::Ok,
     with([](auto& s) { s.l3 = ""; })},
    {"TimeoutWithUnitKeptAsRead", replaceLine(kFileExample, 2, "20ms"), zr::ReadResult::Ok,
     with([](auto& s) { s.l3 = "20ms"; })},
    {"ComNumberWithBlanksAround", replaceLine(kFileExample, 1, " 1 "), zr::ReadResult::Ok,
     with([](auto& s) { s.l1 = "1"; })},
    {"ModbusFlagReadAsInteger", replaceLine(kFileExample, 18, " 1 "), zr::ReadResult::Ok,
     with([](auto& s) { s.lblCom_Modbus = "1"; })},
    {"ModbusFlagWithoutNumberIsZero", replaceLine(kFileExample, 18, "x"), zr::ReadResult::Ok, exampleMirror()},
    {"ModbusFlagBeyondIntegersFails", replaceLine(kFileExample, 18, "99999999999"), zr::ReadResult::Failed,
     untouched()},
};

// Blanks before the number are skipped and text after it is ignored, so "20ms" is 20. An item that
// does not begin with a number, such as "ms20" or an empty one, is 0.
TEST(PortSettingValue, AnItemIsItsLeadingDecimalNumber)
{
    const struct {
        const char* item;
        double value;
    } cases[] = {
        {"600", 600}, {"20ms", 20}, {" 1 ", 1}, {"1", 1}, {"", 0}, {"abc", 0}, {"ms20", 0},
        {"2.5", 2.5}, {"-3", -3}, {" 0", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zr::PortSettingValue(c.item), c.value) << c.item;
}

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, ReadPortSettingsTest, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPortSettings, MissingFileIsNotFoundAndStoresNothing)
{
    QTemporaryDir dir;
    zr::PortSettings mirror = untouched();
    QString error;
    // A missing file has a result of its own, apart from Failed.
    EXPECT_EQ(zr::ReadPortSettings(QDir(dir.path()).filePath("comset.ini"), mirror, &error),
              zr::ReadResult::NotFound);
    EXPECT_EQ(mirror.l1, "untouched");
}

TEST(ReadPortSettings, UnreadableFileFailsWithTheSystemsText)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("comset.ini");
    ASSERT_TRUE(QDir(dir.path()).mkdir("comset.ini"));  // a folder cannot be read as a file
    zr::PortSettings mirror = untouched();
    QString error;
    // The path exists here, so the answer must be Failed and not NotFound.
    EXPECT_EQ(zr::ReadPortSettings(path, mirror, &error), zr::ReadResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(mirror.l1, "untouched");
}

TEST(WritePortSettings, WritesTheItemsAsTheReaderExpectsThem)
{
    // Compared byte for byte: the writer must put back the blank before the numbers, which the
    // mirror does not hold, but none before the time-out and "False".
    EXPECT_EQ(zr::FormatPortSettings(exampleMirror()), kFileExample);

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("comset.ini");
    QString error;
    ASSERT_TRUE(zr::WritePortSettings(path, exampleMirror(), &error)) << error.toStdString();
    zr::PortSettings back;
    ASSERT_EQ(zr::ReadPortSettings(path, back, &error), zr::ReadResult::Ok);
    // Formatting the mirror read back compares all its items in one step.
    EXPECT_EQ(zr::FormatPortSettings(back), kFileExample);
    EXPECT_EQ(back.l1, "3");
    EXPECT_EQ(back.lblStopbit[0], "1");
}

TEST(WritePortSettings, FailureIsReported)
{
    QTemporaryDir dir;
    QString error;
    // The folder "missing" does not exist, and the writer must report that instead of creating it.
    EXPECT_FALSE(zr::WritePortSettings(QDir(dir.path()).filePath("missing/comset.ini"), exampleMirror(), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
