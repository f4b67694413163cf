#pragma once

#include <QSize>
#include <QWidget>

class ChatItemTextEdit;
class QLabel;
class QSpacerItem;
class QTimer;
class QVBoxLayout;

// One chat row: the sender's name above a text, link or file bubble.
class ChatMessageBoxItem : public QWidget
{
    Q_OBJECT
public:
    ChatMessageBoxItem(int kind, QWidget* parent = nullptr);
    ~ChatMessageBoxItem() override;

    void initData(const QString& name, const QString& text, const int& kind, const bool& isSelf);

    // The text edit's size for a text whose measured width (tags deducted) is w.
    static QSize textBubbleSize(int w);
    // The measured width of a shown text: its width at 16 px, 522 less per emoji tag.
    static int measuredTextWidth(const QString& text);

    // The size of the bubble's row in the list.
    QSize rowSize() const;

    QLabel* headLabel() const { return m_form.pLabelHead; }
    ChatItemTextEdit* textEdit() const { return m_pTextEdit; }
    QTimer* adjustTimer() const { return m_pAdjustTimer; }

signals:
    void signal_adjuestSize(QSize size);

public slots:
    void slot_adjuestTimeout();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Form
    {
        QVBoxLayout* pVerticalLayout = nullptr;
        QLabel* pLabelTime = nullptr;
        QLabel* pLabelHead = nullptr;
        QWidget* pWidget = nullptr;
    };

    void setupForm();
    // The parts are made in the widget that will hold them: moving a styled
    // part into a bubble in the list would polish it once more.
    ChatItemTextEdit* createTextEdit(int textKind, QWidget* parent);
    void setBubbleText(const QString& text);
    void collapseSpacer(bool isSelf);
    void initTextMsg(bool isSelf, const QString& text);
    void initUrlMsg(bool isSelf, const QString& text);
    void initFileMsg(bool isSelf, const QString& text);
    // Sets the edit's height to its document's when they differ; true when it did.
    bool fitTextHeight();
    QSize fittedSize() const;

    Form m_form;
    QSpacerItem* m_pLeftSpacer = nullptr;
    ChatItemTextEdit* m_pTextEdit = nullptr;
    QSpacerItem* m_pRightSpacer = nullptr;
    QString m_strText;
    int m_nKind = 0;
    QTimer* m_pAdjustTimer = nullptr;
    bool m_bSelf = false;
    bool m_bHeightFitted = false;
};
