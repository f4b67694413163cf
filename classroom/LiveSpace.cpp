#include "LiveSpace.h"

LiveSpace::LiveSpace(int /*mode*/, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
}

LiveSpace::~LiveSpace() = default;
