#include "mainwindow/MainWindow.h"

#include "catalogue/Text.h"
#include "help/ApplicationNote.h"
#include "help/moduledata.h"
#include "link/Crc16.h"
#include "mainwindow/About.h"
#include "mainwindow/ModbusPanel.h"
#include "mainwindow/ResultFile.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/Terminal.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/Twips.h"
#include "platform/WindowTurn.h"
#include "settings/Host.h"
#include "settings/PortProblem.h"
#include "settings/PortSettingsFile.h"
#include "settings/comset.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTime>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace zr {

namespace {

// The window's client area, twips.
constexpr int kClientWidth = 11025;
constexpr int kClientHeight = 5805;

constexpr int kColumnWidths[7] = {650, 800, 820, 720, 820, 950, 7125};

void place(QWidget* w, int left, int top, int width, int height)
{
    placeTwips(w, left, top, width, height);
}

QLabel* label(QWidget* parent, const QString& text, int left, int top, int width, int height = 255,
              const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(name);
    place(l, left, top, width, height);
    return l;
}

QLabel* stripField(QWidget* parent, const char* name, int left, int top, int width)
{
    QLabel* l = label(parent, {}, left, top, width, 255, name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

// A window chosen again while its showing is still on the stack (open, or
// closed while one of its handlers waits): it only comes to the front.
// Returns whether the window was busy.
template <class W>
bool busyWindow(const QPointer<W>& window)
{
    if (!window || !isShowingModal(*window))
        return false;
    bringToFront(*window);
    return true;
}

// Shows a window that stays loaded while it is only hidden: it is built at
// its first opening and again after it unloaded itself (title bar, or the
// terminal's Exit); hidden, it keeps its state for the next opening.  It is
// deleted only once its showing has returned, so never under one of its own
// handlers (the caller has checked busyWindow first).
template <class W, class... Args>
void showLoaded(QPointer<W>& window, QWidget* parent, Args&... args)
{
    if (!window)
        window = new W(args..., parent);
    showModal(*window);
    if (window && window->unloaded() && !isShowingModal(*window))
        delete window;
}

// A value typed into a box, as a whole number the widgets accept.
int boxValue(const QString& text)
{
    return static_cast<int>(roundToInt(std::clamp(leadingNumber(text), -1e9, 1e9)));
}

}  // namespace

main::main(Host& host, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      host_(host),
      turn_(std::make_unique<WindowTurn>(*this))
{
    setObjectName("main");
    setWindowTitle("6400 Utility");
    buildWindow();
    buildMenus();

    // Start-up, before the window is shown.
    clock_.stop();
    host_.reopen = false;
    writeHeaders();
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, &main::showClock);
}

main::~main() { delete notes_; }

void main::setProgramFolder(const QString& folder) { SetPortSettingsFolder(folder); }

QString main::programFolder() const { return PortSettingsFolder(); }

void main::buildWindow()
{
    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setAutoFillBackground(true);
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, Qt::white);
    client->setPalette(pal);
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    fixClientSize(this, QSize(twips(kClientWidth), twips(kClientHeight)));
    placeWindow(this, WindowPlace::CentredOnScreen);  // when first shown

    cmdStart_ = new QPushButton("Start search", client);
    cmdStart_->setObjectName("cmdStart");
    place(cmdStart_, 120, 120, 1455, 495);
    cmdSTOP_ = new QPushButton("Stop search", client);
    cmdSTOP_->setObjectName("cmdSTOP");
    cmdSTOP_->setEnabled(false);
    place(cmdSTOP_, 1680, 120, 1455, 495);

    label(client, "Start:", 3360, 210, 600);
    txtStartAddress_ = new QLineEdit("0", client);
    txtStartAddress_->setObjectName("txtStartAddress");
    txtStartAddress_->setAlignment(Qt::AlignCenter);
    place(txtStartAddress_, 3960, 150, 735, 345);
    label(client, "End:", 4860, 210, 480);
    txtEndAddress_ = new QLineEdit("255", client);
    txtEndAddress_->setObjectName("txtEndAddress");
    txtEndAddress_->setAlignment(Qt::AlignCenter);
    place(txtEndAddress_, 5340, 150, 735, 345);
    label(client, "(dec)", 6135, 210, 555);

    QLabel* title = label(client, "ZR6400 UTILITY", 6960, 120, 2640, 495, "Label3");
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    title->setFont(big);
    lblTime_ = label(client, {}, 9720, 180, 1185, 375, "lblTime");

    data_ = new QTableView(client);
    data_->setObjectName("data");
    data_->setModel(new ResultRowsModel(host_.rows(), data_));
    data_->verticalHeader()->hide();
    data_->verticalHeader()->setDefaultSectionSize(twips(300));
    data_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    data_->setSelectionMode(QAbstractItemView::SingleSelection);
    data_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    data_->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < 7; ++c)
        data_->setColumnWidth(c, twips(kColumnWidths[c]));
    place(data_, 120, 720, 10785, 3135);
    connect(data_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { data_Click(index.row() + 1, index.column()); });

    label(client, "Searching Status", 120, 3960, 2400, 255, "Label2");
    auto* strip = new QFrame(client);
    strip->setFrameShape(QFrame::Box);
    place(strip, 120, 4260, 10785, 855);
    strip->lower();
    label(client, "com port", 240, 4380, 1000);
    lblCom_ = stripField(client, "lblCom", 1320, 4380, 600);
    label(client, "address", 2040, 4380, 900);
    lblNO_[0] = stripField(client, "lblNO(0)", 2940, 4380, 600);
    lblNO_[1] = stripField(client, "lblNO(1)", 3600, 4380, 900);
    label(client, "baud rate", 4680, 4380, 1000);
    lblBaudrate_ = stripField(client, "lblBaudrate", 5700, 4380, 900);
    label(client, "Dataformat", 240, 4740, 1000);
    lblDataformatnow_ = stripField(client, "lblDataformatnow", 1320, 4740, 720);
    label(client, "Checksum", 2040, 4740, 900);
    lblChecksum_ = stripField(client, "lblChecksum", 2940, 4740, 900);
    label(client, "timeout", 4680, 4740, 1000);
    l3_ = stripField(client, "l3", 5700, 4740, 900);

    ProgressBar1_ = new QProgressBar(client);
    ProgressBar1_->setObjectName("ProgressBar1");
    ProgressBar1_->setRange(0, 255);
    ProgressBar1_->setValue(0);
    ProgressBar1_->setTextVisible(false);
    place(ProgressBar1_, 120, 5280, 10785, 375);

    // The Modbus send panel is never shown.
    modbus_ = new ModbusPanel(host_, client);
    modbus_->hide();

    connect(cmdStart_, &QPushButton::clicked, this, [this] { turn_->take([this] { startClicked(); }); });
    connect(cmdSTOP_, &QPushButton::clicked, this, &main::cmdSTOP_Click);
    connect(txtStartAddress_, &QLineEdit::textChanged, this, [this] { updateProgressRange(false); });
    connect(txtEndAddress_, &QLineEdit::textChanged, this, [this] { updateProgressRange(true); });
}

void main::buildMenus()
{
    // A menu command waits its turn; Stop never waits.
    auto add = [this](QMenu* menu, const QString& text, const char* name, void (main::*handler)()) {
        QAction* a = menu ? menu->addAction(text) : menuBar()->addAction(text);
        a->setObjectName(name);
        if (handler == &main::cmdSTOP_Click)
            connect(a, &QAction::triggered, this, handler);
        else if (handler == &main::endProgram)
            connect(a, &QAction::triggered, this, &main::endInTurn);
        else
            connect(a, &QAction::triggered, this, [this, handler] { turn_->take([this, handler] { (this->*handler)(); }); });
        return a;
    };
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    add(file, "Open Search Result", "mnuFileOpenSearchResult", &main::mnuFileOpenSearchResult_Click);
    add(file, "Save Search Result", "mnuFileSaveSearchResult", &main::mnuFileSaveSearchResult_Click);
    add(file, "Exit", "mnuFileExit", &main::endProgram);
    add(nullptr, "&COM port", "mnuCOMport", &main::mnuCOMport_Click);
    QMenu* scan = menuBar()->addMenu("&SCAN");
    scan->setObjectName("mnuScan");
    add(scan, "Start", "mnuScanStart", &main::startClicked);
    add(scan, "Stop", "mnuScanStop", &main::cmdSTOP_Click);
    add(nullptr, "&Terminal", "mnuTerminal", &main::mnuTerminal_Click);
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    add(help, "&Online help", "mnuHelpOnline", &main::mnuHelpOnline_Click);
    add(help, "&Module data", "mnuHelpModuleData", &main::mnuHelpModuleData_Click);
    add(help, "Application Note", "mnuHelpApplicationNote", &main::mnuHelpApplicationNote_Click);
    add(help, "&About", "mnuHelpAbout", &main::mnuHelpAbout_Click);
    add(nullptr, "&Exit", "mnuExit", &main::endProgram);
}

void main::writeHeaders()
{
    static const char* const headers[7] = {"Address",  "Name",        "Protocol",   "Baudrate",
                                           "Checksum", "Data format", "Description"};
    for (int c = 0; c < 7; ++c)
        host_.rows().setCell(0, c, headers[c]);
}

bool main::start()
{
    WaitMs(1000);
    clock_.start();
    QDir::setCurrent(programFolder());
    show();
    return activate();
}

void main::showError(const std::exception& e)
{
    Messages::show(this, "Error!!", PortProblemText(e, host_.settings), Icon::Warning);
}

bool main::activate()
{
    BuildCrcTables();

    PortSettings read;
    QString error;
    switch (ReadPortSettings(PortSettingsPath(), read, &error)) {
    case ReadResult::NotFound:
        Messages::show(this, "Error!!", "File \"comset.ini\" is not found. Program terminates!", Icon::Warning);
        endProgram();
        return false;
    case ReadResult::Failed: {
        host_.settings.unread = error;
        host_.settings.nothingRead = !settingsRead_;
        // The mirror and the port stay as they were; but a port that no
        // reading of the file has chosen yet (the port's own default) is
        // none: nothing opens until the file names a port.
        SerialPort& port = host_.port();
        if (!settingsRead_) {
            try {
                if (port.isOpen())
                    port.close();
                port.setPortNumber(0);
            } catch (const PortError&) {
                // 0 is refused, and leaves no port chosen
            }
        }
        Messages::show(this, "Error!!", UnreadSettingsText(error, port.portNumber() != 0), Icon::Warning);
        return true;
    }
    case ReadResult::Ok:
        break;
    }
    settingsRead_ = true;
    host_.settings = read;
    l3_->setText(read.l3);

    SerialPort& port = host_.port();
    // A search in progress goes on with the port it has open.
    const bool keepOpen = searching() && port.isOpen();
    try {
        if (!keepOpen && port.isOpen())
            port.close();
        lblCom_->setText(read.l1);
        if (!keepOpen) {
            // An item without a number reads as 0, which the port refuses as
            // it refuses any number outside 1..16: then no port is chosen and
            // nothing opens until a number the port takes is read.
            const double com = PortSettingValue(read.l1);
            const int number = std::abs(com) <= 1e6 ? static_cast<int>(roundToInt(com)) : 0;
            const int before = port.portNumber();
            // COM n keeps the device it was chosen as (a link that went is
            // not there, never /dev/ttyS<n-1>) until the user chooses the
            // port again in the settings dialog: then none is chosen first,
            // so that the number names its device afresh.
            if (portChosen_) {
                portChosen_ = false;
                try {
                    port.setPortNumber(0);
                } catch (const PortError&) {
                    // 0 is refused, and leaves no port chosen
                }
            }
            port.setPortNumber(number);
            // Another port is another bus: its rows may name other modules.
            if (port.portNumber() != before)
                forgetKeptDialogs();
        }
        if (host_.reopen) {
            if (!port.isOpen())
                port.open();
            host_.reopen = false;
        }
    } catch (const std::exception& e) {
        showError(e);
    }
    return true;
}

void main::startClicked()
{
    // While a search runs, or with no port chosen (the port tells why), the
    // click is the search's own.
    if (cmdStart_->isEnabled() && !searchBusy_ && !ending_ && host_.port().portNumber() != 0 && !searchCanProbe())
        return;
    cmdStart_Click();
}

bool main::searchCanProbe()
{
    auto anyTicked = [](const auto& flags) {
        return std::any_of(std::begin(flags), std::end(flags),
                           [](const QString& flag) { return PortSettingValue(flag) == 1; });
    };
    const PortSettings& s = host_.settings;
    const char* missing = !anyTicked(s.baud)         ? "baud rate"
                          : !anyTicked(s.lblParity)  ? "parity"
                          : !anyTicked(s.lblStopbit) ? "stop bit"
                                                     : nullptr;
    if (!missing)
        return true;
    Messages::show(this, "Error message!",
                   QString("Sorry! The search has nothing to probe: no %1 is ticked in the \"COM port\" menu. Tick "
                           "the ones to search, then start the search again.")
                       .arg(missing),
                   Icon::Warning);
    return false;
}

void main::showClock() { lblTime_->setText(QTime::currentTime().toString("HH:mm:ss")); }

void main::updateProgressRange(bool endChanged)
{
    const int start = boxValue(txtStartAddress_->text());
    const int end = boxValue(txtEndAddress_->text());
    if (end <= start)
        return;
    if (endChanged)
        ProgressBar1_->setMaximum(end);
    else
        ProgressBar1_->setMinimum(start);
}

void main::mnuCOMport_Click()
{
    if (searching()) {
        Messages::show(this, "Error message!", "Sorry! Please stop search first!  ", Icon::Warning);
        return;
    }
    if (busyWindow(comset_))
        return;
    host_.reopen = true;
    if (!comset_) {
        comset_ = new comset(host_, this);
        // OK chooses the port, even the number it had; but a number whose
        // link has gone and that the user kept on it keeps its device, and
        // is not opened now: the dialog's question has told that it is
        // gone.
        connect(comset_, &QDialog::accepted, this, [this] {
            portChosen_ = !comset_->keepsGoneLink();
            if (!portChosen_)
                host_.reopen = false;
        });
    }
    showLoaded(comset_, this, host_);
    activate();
}

void main::mnuTerminal_Click()
{
    if (busyWindow(terminal_))
        return;
    host_.reopen = true;
    showLoaded(terminal_, this, host_);
    // A port the terminal could not open has been told there: the activation
    // does not try it again only to tell the same failure twice.
    if (terminal_ && terminal_->activationFailed())
        host_.reopen = false;
    activate();
}

void main::mnuHelpOnline_Click()
{
    // The help file goes to the desktop's program for its type; nothing is run here.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(programFolder()).absoluteFilePath("ZR6400.chm")));
}

void main::mnuHelpModuleData_Click()
{
    if (busyWindow(moduledata_))
        return;
    host_.reopen = true;
    // Exit only hides it; closed by its title bar it is built afresh next time.
    showLoaded(moduledata_, this);
    activate();
}

void main::mnuHelpApplicationNote_Click()
{
    host_.reopen = true;
    if (!notes_) {
        notes_ = new ApplicationNote();
        connect(notes_, &ApplicationNote::closing, this, &main::notesClosing, Qt::QueuedConnection);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &main::followFocus, Qt::UniqueConnection);
    }
    notes_->show();
    notes_->raise();
    notes_->activateWindow();
}

void main::followFocus(QWindow* now)
{
    if (!now || ending_)
        return;
    if (notes_ && now == notes_->windowHandle()) {
        fromNotes_ = true;
    } else if (now == windowHandle() && fromNotes_) {
        fromNotes_ = false;
        returnFromNotes();
    }
}

void main::notesClosing(bool wasActive)
{
    // Closing the viewer while it is the active window returns to this one,
    // whichever window the desktop activates next.
    if (wasActive && fromNotes_ && !ending_) {
        fromNotes_ = false;
        returnFromNotes();
    }
}

void main::returnFromNotes()
{
    // A row click's waits let window events through: the activation closes
    // and reopens the port, so it never runs inside the click's exchange.
    // The click runs it once its own exchange is over.
    if (clickBusy_) {
        notesActivationOwed_ = true;
        return;
    }
    activate();
}

void main::mnuHelpAbout_Click()
{
    if (busyWindow(about_))
        return;
    host_.reopen = true;
    if (!about_)
        about_ = new about(this);
    showModal(*about_);
    activate();
}

void main::endProgram()
{
    if (ending_)
        return;
    ending_ = true;
    clock_.stop();
    setSearching(false);
    hide();
    // The module dialogs kept loaded end with the program; one that is
    // showing goes once its showing has returned (the row click).
    endKeptDialogs();
    emit programEnded();
}

bool main::endInTurn()
{
    if (pausing_) {
        endProgram();
        return false;
    }
    // What waits for the exchange goes with the window.
    if (turn_->inWait())
        turn_->drop();
    if (!turn_->take([this] { endProgram(); }))
        return false;
    closeWaits_ = true;
    return true;
}

void main::closeEvent(QCloseEvent* event)
{
    if (endInTurn())
        event->ignore();
    else
        event->accept();
}

void main::mnuFileSaveSearchResult_Click()
{
    const QString path = chooseResultFile(this, FileDialogMode::Save, programFolder());
    if (path.isEmpty())
        return;
    std::vector<ResultRecord> rows;
    for (int r = 1; r <= rowBuffer_; ++r) {
        ResultRecord record;
        for (int c = 0; c < 7; ++c)
            record[c] = host_.rows().cell(r, c);
        rows.push_back(record);
    }
    QString error;
    if (!writeResultFile(path, rows, &error))
        Messages::show(this, "Error!!", QString("The search result was not saved to \"%1\": %2").arg(path, error),
                       Icon::Warning);
}

void main::mnuFileOpenSearchResult_Click()
{
    const QString path = chooseResultFile(this, FileDialogMode::Open, programFolder());
    if (path.isEmpty())
        return;
    host_.rows().clear();
    writeHeaders();
    rowBuffer_ = 0;
    // The rows will name the modules of the file.
    forgetKeptDialogs();
    const std::optional<QString> text = readResultFileText(path);
    if (!text)
        return;
    const ResultFileContents contents = parseResultText(*text, ResultRows::Rows - 1);
    int row = 0;
    for (const ResultRecord& record : contents.records) {
        ++row;
        for (int c = 0; c < 7; ++c)
            host_.rows().setCell(row, c, record[c]);
    }
    rowBuffer_ = row;
}

}  // namespace zr
