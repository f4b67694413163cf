#include "LivePlayback.h"

LivePlayback::LivePlayback(int /*mode*/, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
}

LivePlayback::~LivePlayback() = default;
