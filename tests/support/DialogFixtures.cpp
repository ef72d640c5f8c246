#include "tests/support/DialogFixtures.h"

#include "dialogs/common/ModuleDialog.h"
#include "platform/Clock.h"
#include "platform/WindowTurn.h"
#include "platform/Modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace dlgtest {

bool pumpUntil(const std::function<bool()>& done, int capMs)
{
    const std::int64_t end = zr::tickMs() + capMs;
    while (!done() && zr::tickMs() < end)
        zr::WaitMs(1);
    return done();
}

bool waitActivations(const zr::ModuleDialog& dialog, int count)
{
    return pumpUntil([&] { return dialog.activationCount() >= count; });
}

ModalScript::ModalScript()
    : hook_(std::make_unique<zr::ScopedModalHook>([this](QDialog& d) {
          opened << d.objectName();
          auto it = handlers_.find(d.objectName());
          if (it == handlers_.end()) {
              d.reject();
              return;
          }
          it->second(d);
      }))
{
}

ModalScript::~ModalScript() = default;

ModalScript& ModalScript::on(const QString& objectName, Handler handler)
{
    handlers_[objectName] = std::move(handler);
    return *this;
}

int runDialog(ModalScript& modals, zr::ModuleDialog& dialog, const std::function<void()>& whileOpen)
{
    modals.on(dialog.objectName(), [&](QDialog&) {
        ASSERT_TRUE(waitActivations(dialog, 1)) << "the activation never ended";
        whileOpen();
    });
    return zr::showModal(dialog);
}

QWidget* find(QWidget& root, const QString& name)
{
    auto* w = root.objectName() == name ? &root : root.findChild<QWidget*>(name);
    EXPECT_NE(w, nullptr) << "no control " << name.toStdString();
    return w;
}

void click(QWidget& root, const QString& name)
{
    auto* b = qobject_cast<QAbstractButton*>(find(root, name));
    ASSERT_NE(b, nullptr) << name.toStdString() << " is no button";
    if (b->isVisible())
        QTest::mouseClick(b, Qt::LeftButton);
    else
        b->click();
}

void pressEnter(QWidget& root, const QString& name)
{
    QWidget* w = find(root, name);
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_Return);
}

QString textOf(QWidget& root, const QString& name)
{
    QWidget* w = find(root, name);
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* t = qobject_cast<QTextEdit*>(w))
        return t->toPlainText();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return QString();
}

void setText(QWidget& root, const QString& name, const QString& text)
{
    QWidget* w = find(root, name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setPlainText(text);
    else
        ADD_FAILURE() << name.toStdString() << " takes no text";
}

void choose(QWidget& root, const QString& name, const QString& entry)
{
    auto* c = qobject_cast<QComboBox*>(find(root, name));
    ASSERT_NE(c, nullptr) << name.toStdString() << " is no list";
    const int i = c->findText(entry, Qt::MatchExactly);
    ASSERT_GE(i, 0) << name.toStdString() << " has no entry " << entry.toStdString();
    c->setCurrentIndex(i);
}

bool isEnabled(QWidget& root, const QString& name)
{
    QWidget* w = find(root, name);
    return w && w->isEnabled();
}

void clickLooping(QDialog& dialog, QAbstractButton* button, std::vector<Step> steps, const LoopScript& script)
{
    std::size_t next = 0;
    bool acting = false;
    qint64 deadline = zr::tickMs() + script.stepLimitMs;
    // The context of an action posted to run outside the timer's slot: gone
    // with this call, so that a post the loop never ran is dropped with it.
    QObject pending;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (acting)
            return;
        // The steps are the user's: never in the middle of a wait for the
        // line, where a click waits for the exchange's end.  The step's
        // time runs from the end of such a wait, however long a busy machine
        // made it.
        if (zr::WindowTurn::handlingAny()) {
            if (deadline >= 0)
                deadline = std::max<qint64>(deadline, zr::tickMs() + script.stepLimitMs);
            // Look again at the very next event processing outside the wait:
            // a loop's point between two passes lasts one processing, which
            // a timer that just fired in the pass's last wait would miss.
            if (timer.interval() != 0)
                timer.start(0);
            return;
        }
        if (timer.interval() != 1)
            timer.start(1);
        if (next >= steps.size()) {
            // The script is done: a loop still running a step limit later
            // did not take its last step's end; stop it so the test goes on.
            if (deadline >= 0 && zr::tickMs() > deadline + script.stepLimitMs) {
                ADD_FAILURE() << "the loop did not end after its last step";
                deadline = -1;
                if (auto* stop = dialog.findChild<QPushButton*>(script.loopStop))
                    stop->setEnabled(false);
            }
            return;
        }
        if (zr::tickMs() > deadline) {
            ADD_FAILURE() << "step " << next << " never became ready";
            next = steps.size();
            deadline = -1;
            if (auto* stop = dialog.findChild<QPushButton*>(script.loopStop))
                stop->setEnabled(false);
            return;
        }
        if (!steps[next].ready())
            return;
        acting = true;
        if (script.actionsMayLoop) {
            // The action may itself run a loop: it runs outside this slot so
            // that the timer keeps firing.  A timer of its own, not a queued
            // call: it runs where the user's click would be taken, at the
            // loop's event processing, not in the middle of a pass that
            // waits for the line (which takes queued calls).
            auto* later = new QTimer(&pending);
            later->setSingleShot(true);
            QObject::connect(later, &QTimer::timeout, [&, later, i = next] {
                if (zr::WindowTurn::handlingAny()) {
                    later->start(0);
                    return;
                }
                ++next;
                deadline = zr::tickMs() + script.stepLimitMs;
                acting = false;
                steps[i].act();
            });
            later->start(0);
            return;
        }
        const std::size_t i = next++;
        steps[i].act();
        deadline = zr::tickMs() + script.stepLimitMs;
        acting = false;
    });
    timer.start();
    button->click();
    timer.stop();
    // The loop may end before the timer looks again (a step's action that
    // closes the dialog ends it at once): an action posted but never run, and
    // a step whose wait the loop's end met, act now.
    if (acting) {
        acting = false;
        steps[next++].act();
    }
    while (deadline >= 0 && next < steps.size() && steps[next].ready())
        steps[next++].act();
    EXPECT_EQ(next, steps.size()) << "the loop ended before its script";
}

}  // namespace dlgtest
