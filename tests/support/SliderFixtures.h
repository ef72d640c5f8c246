#pragma once
// Where things stand on a slider by its style, and the mouse buttons the
// style gives a press on the groove, for tests that move sliders as a user
// does: a drag of the handle, a click on the groove that steps or that sets
// the value at the point.
#include <QRect>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace slidertest {

// The slider's style option, for the style's geometry of it.
inline QStyleOptionSlider optionOf(const QSlider& s)
{
    QStyleOptionSlider opt;
    opt.initFrom(&s);
    opt.orientation = s.orientation();
    opt.minimum = s.minimum();
    opt.maximum = s.maximum();
    opt.sliderPosition = s.sliderPosition();
    opt.sliderValue = s.value();
    opt.singleStep = s.singleStep();
    opt.pageStep = s.pageStep();
    opt.tickPosition = s.tickPosition();
    opt.tickInterval = s.tickInterval();
    opt.upsideDown = s.invertedAppearance() != (opt.direction == Qt::RightToLeft);
    if (s.orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    return opt;
}

// Where the handle stands now.
inline QRect handleOf(const QSlider& s)
{
    const QStyleOptionSlider opt = optionOf(s);
    return s.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &s);
}

// Where the handle's centre stands when a horizontal slider shows `value`.
inline QPoint pointOf(const QSlider& s, int value)
{
    const QStyleOptionSlider opt = optionOf(s);
    const QRect handle = handleOf(s);
    const QRect groove = s.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, &s);
    const int span = groove.right() - handle.width() + 1 - groove.x();
    return {groove.x() + QStyle::sliderPositionFromValue(s.minimum(), s.maximum(), value, span, opt.upsideDown)
                + handle.center().x() - handle.x(),
            handle.center().y()};
}

// The first mouse button in `in` and not in `notIn`; NoButton when none is.
inline Qt::MouseButton buttonOf(int in, int notIn = 0)
{
    for (const Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton})
        if ((in & b) && !(notIn & b))
            return b;
    return Qt::NoButton;
}

// The button whose press on the groove steps towards the point, and the one
// whose press sets the point's value; NoButton where the style has none.
inline Qt::MouseButton stepButton(const QSlider& s)
{
    return buttonOf(s.style()->styleHint(QStyle::SH_Slider_PageSetButtons),
                    s.style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons));
}
inline Qt::MouseButton jumpButton(const QSlider& s)
{
    return buttonOf(s.style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons));
}

}  // namespace slidertest
