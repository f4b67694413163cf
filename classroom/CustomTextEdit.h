#pragma once

#include <QTextEdit>

// The chat input: Return sends the live window's chat instead of breaking the line.
class CustomTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
