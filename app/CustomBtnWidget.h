#pragma once

#include <QWidget>

class QFrame;
class QLabel;

// Picture-and-text navigation button (type 0) or text tab with an
// underline (types 1-3). Selection is set by the owner.
class CustomBtnWidget : public QWidget
{
    Q_OBJECT
public:
    CustomBtnWidget(const QString& pictureStyle, int width, int height, const QString& text, int type,
                    QWidget* parent = nullptr);
    ~CustomBtnWidget() override;

    void setSelected(bool selected);

    QLabel* textLabel() const { return m_pTextLabel; }
    QFrame* underline() const { return m_pUnderline; }

signals:
    void signal_click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_pTextLabel = nullptr;
    QFrame* m_pUnderline = nullptr;
    int m_nType = 0;
};
