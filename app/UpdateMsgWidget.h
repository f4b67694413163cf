#pragma once

#include <QStringList>
#include <QWidget>

class QPushButton;

// The update notes dialog: the offered version's notes and the start button.
class UpdateMsgWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateMsgWidget(const QStringList& lines, QWidget* parent = nullptr);

    QPushButton* updateButton() const { return m_pUpdateBtn; }
    QPushButton* closeButton() const { return m_pCloseBtn; }

signals:
    void signal_startUpdate();
    void signal_close();

private:
    QPushButton* m_pUpdateBtn = nullptr;
    QPushButton* m_pCloseBtn = nullptr;
};
