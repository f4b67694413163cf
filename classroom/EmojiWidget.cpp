#include "EmojiWidget.h"

EmojiWidget::EmojiWidget(QWidget* parent) : QWidget(parent) {}

EmojiWidget::~EmojiWidget() = default;
