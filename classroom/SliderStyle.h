#pragma once

#include <QSlider>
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
