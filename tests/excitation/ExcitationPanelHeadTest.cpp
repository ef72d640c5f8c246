// The head of the excitation dialogs' Extend panel, above the tabs: the
// 6416P, with its one input, shows neither a channel label nor a second copy
// of the reading there; the 6416 and 6416D show the channel the module
// measures.  The reading itself shows on the "Analog I/O" tab, once.
#include "tests/alarm/AlarmBench.h"

#include <QLineEdit>

using namespace alarmtest;

namespace {

// The texts of the labels and text boxes the user sees in the window.
QStringList seenTexts(QWidget& d)
{
    QStringList out;
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            out << l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            out << e->text();
    }
    return out;
}

bool seen(QWidget& d, const QString& name) { return child<QWidget>(d, name)->isVisible(); }

TEST(ExcitationPanelHead, OnlyTheTwoChannelDialogsNameAChannelAboveTheTabs)
{
    struct {
        QString model;
        int channel;
        QString channelLabel;  // "" when none shows
    } cases[] = {
        {"6416P", 0, ""},
        {"6416", 1, "Analog Input Channel 1 :"},
        {"6416D", 0, "Analog Input Channel 0 :"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model);
        excitationOf(m).setChannel(c.channel);
        auto d = openAlarm(b, c.model, true);
        // Each opening of the panel looks the same, also after Close extend.
        for (int opening = 0; opening < 2; ++opening) {
            SCOPED_TRACE(opening);
            bool label = true, list = false, copy = true;
            QString reading, copied, labelText;
            QStringList texts;
            b.whileDetecting(
                *d,
                [&] {
                    label = seen(*d, "lblAIChannel");
                    labelText = text(*d, "lblAIChannel");
                    copy = seen(*d, "Text2");
                    copied = text(*d, "Text2");
                    reading = text(*d, "txtAI");
                    if (c.model != "6416P")
                        list = seen(*d, "cmbAIChannel");
                    texts = seenTexts(*d);
                    EXPECT_TRUE(seen(*d, "txtAI"));
                },
                2);
            EXPECT_EQ(label, !c.channelLabel.isEmpty());
            if (!c.channelLabel.isEmpty()) {
                EXPECT_EQ(labelText, c.channelLabel);
            }
            EXPECT_EQ(list, c.model != "6416P");
            EXPECT_EQ(texts.filter("Analog Input Channel").size(), c.channelLabel.isEmpty() ? 0 : 1);
            // The copy is kept up to date, out of sight; the reading shows once.
            EXPECT_FALSE(copy);
            EXPECT_FALSE(reading.isEmpty());
            EXPECT_EQ(copied, reading);
            EXPECT_EQ(texts.count(reading), 1);
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

}  // namespace
