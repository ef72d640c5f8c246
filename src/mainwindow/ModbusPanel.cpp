/*
 * Lets the user send a Modbus frame and see its reply, with the line edits as the only store of
 * the frame, the time-out and both counters. The button and SendModbus4630 share the member
 * ModbusSend, which passes the texts to the free function of that name and writes the result back
 * into the fields. Failures leave that path as exceptions: the button's handler turns them into a
 * message, while a direct caller has to catch them itself.
 */
#include "mainwindow/ModbusPanel.h"

#include "catalogue/Text.h"
#include "mainwindow/ModbusSend.h"
#include "platform/Messages.h"
#include "platform/SerialPort.h"
#include "settings/Host.h"
#include "settings/PortProblem.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace zr {

namespace {

QLineEdit* field(QWidget* parent, const char* name, const QString& text, bool right = false)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    if (right)
        e->setAlignment(Qt::AlignRight);
    return e;
}

}  // namespace

ModbusPanel::ModbusPanel(Host& host, QWidget* parent) : QWidget(parent), host_(host), port_(host.port())
{
    setObjectName("ModbusPanel");
    txtSendM_ = field(this, "txtSendM", "01 46 30 00");
    txtSendMCRC_[0] = field(this, "txtSendMCRC(0)", {});
    txtSendMCRC_[1] = field(this, "txtSendMCRC(1)", {});
    txtTimeOut_ = field(this, "txtTimeOut", "50", true);
    txtReceive_ = new QPlainTextEdit(this);
    txtReceive_->setObjectName("txtReceive");
    txtReceive_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ok_ = field(this, "ok", "0", true);
    error_ = field(this, "Error", "0", true);
    auto* send = new QPushButton("send", this);
    send->setObjectName("b_Send");
    auto* clear = new QPushButton("clear", this);
    clear->setObjectName("b_Clear");

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Modbus command", this), 0, 0);
    grid->addWidget(txtSendM_, 0, 1, 1, 2);
    grid->addWidget(txtSendMCRC_[0], 0, 3);
    grid->addWidget(txtSendMCRC_[1], 0, 4);
    grid->addWidget(new QLabel("Timeout", this), 1, 0);
    grid->addWidget(txtTimeOut_, 1, 1);
    grid->addWidget(new QLabel("Count", this), 1, 2);
    grid->addWidget(ok_, 1, 3);
    grid->addWidget(new QLabel("Error", this), 1, 4);
    grid->addWidget(error_, 1, 5);
    grid->addWidget(new QLabel(QString::fromUtf8("回傳資料"), this), 2, 0);
    grid->addWidget(txtReceive_, 3, 0, 1, 6);
    grid->addWidget(send, 4, 4);
    grid->addWidget(clear, 4, 5);

    // Caught here because Qt does not support exceptions leaving a slot into its event loop.
    connect(send, &QPushButton::clicked, this, [this] {
        try {
            ModbusSend();
        } catch (const std::exception& e) {
            Messages::show(this, "Error!!", PortProblemText(e, host_.settings), Icon::Warning);
        }
    });
    connect(clear, &QPushButton::clicked, txtReceive_, &QPlainTextEdit::clear);
}

void ModbusPanel::countUp(QLineEdit* counter)
{
    // The field itself is the counter, so a number edited by hand is counted on from.
    const long long n = roundToInt(leadingNumber(counter->text()));
    counter->setText(QString::number(n + 1));
}

void ModbusPanel::ModbusSend()
{
    // The bounds keep the cast to int in range; at 1 ms a step, 600000 is ten minutes.
    const double steps = std::clamp(leadingNumber(txtTimeOut_->text()), 0.0, 600000.0);
    // Inside the class the bare name would find the member, which takes no arguments.
    const ModbusSendResult r = zr::ModbusSend(port_, txtSendM_->text(), static_cast<int>(roundToInt(steps)));
    txtSendMCRC_[0]->setText(r.crc0);
    txtSendMCRC_[1]->setText(r.crc1);
    txtReceive_->setPlainText(r.display);
    // Not reached when the send throws, so a refused frame or a port failure moves neither
    // counter.
    countUp(r.answered ? ok_ : error_);
}

// Replaces the typed frame, and uses the panel's time-out and counters just as a click does.
void ModbusPanel::SendModbus4630(const QString& aa)
{
    txtSendM_->setText(aa + " 46 30 00");
    ModbusSend();
    port_.setInputMode(InputMode::Text);
}

}  // namespace zr
