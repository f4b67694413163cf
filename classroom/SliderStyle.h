#pragma once

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

// The style option a slider lays itself out and hit-tests presses with, so
// that others see its handle where the slider itself does.
inline QStyleOptionSlider sliderStyleOption(const QSlider* slider)
{
    struct Access : QSlider {
        // A pointer to the protected member, formed through a derived class.
        static void init(const QSlider* from, QStyleOptionSlider* option) { (from->*&Access::initStyleOption)(option); }
    };
    QStyleOptionSlider option;
    Access::init(slider, &option);
    return option;
}

// Where a slider's style lays out its handle, in the slider's coordinates.
inline QRect sliderHandleRect(const QSlider* slider, const QStyleOptionSlider& option)
{
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

inline QRect sliderHandleRect(const QSlider* slider)
{
    return sliderHandleRect(slider, sliderStyleOption(slider));
}

// The value at which a slider puts its handle's centre on pos: the slider's
// own mapping for a drag, over its groove less the handle's length. Plain
// pos / width would leave the handle short of the pointer near the far end.
inline int sliderValueAt(const QSlider* slider, const QPoint& pos)
{
    const QStyleOptionSlider option = sliderStyleOption(slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle = sliderHandleRect(slider, option);
    const bool horizontal = slider->orientation() == Qt::Horizontal;
    const QPoint centre = pos - (handle.center() - handle.topLeft());
    const int length = horizontal ? handle.width() : handle.height();
    const int first = horizontal ? groove.x() : groove.y();
    const int last = (horizontal ? groove.right() : groove.bottom()) - length + 1;
    return QStyle::sliderValueFromPosition(slider->minimum(), slider->maximum(),
                                           (horizontal ? centre.x() : centre.y()) - first, last - first,
                                           option.upsideDown);
}
