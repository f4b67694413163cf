#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

// The answer panel of an in-class question: two or three letter buttons and
// a submit button; it judges the answer locally and reports it.
class TestOptionWidget : public QWidget
{
    Q_OBJECT
public:
    // The child widgets, named as the panel's form names them.
    struct Form
    {
        QVBoxLayout* verticalLayout = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        QLabel* label_title = nullptr;
        QStackedWidget* stackedWidget = nullptr;
        QWidget* page = nullptr;
        QHBoxLayout* horizontalLayout_3 = nullptr;
        QPushButton* page1_a = nullptr;
        QPushButton* page1_b = nullptr;
        QPushButton* page1_c = nullptr;
        QWidget* page_2 = nullptr;
        QHBoxLayout* horizontalLayout_4 = nullptr;
        QPushButton* page2_a = nullptr;
        QPushButton* page2_b = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        QPushButton* pushbutton_submit = nullptr;

        void setupUi(QWidget* form);
    };

    explicit TestOptionWidget(QWidget* parent = nullptr);
    ~TestOptionWidget() override;

    // The whole "#*#*st" text of a question.
    void setResultData(const QString& text);
    void submitAnswer();
    // Both groups non-exclusive, so every button can be unchecked again.
    void setGroupsNonExclusive();

    bool m_bSubmitted = false;
    bool m_bLastCorrect = false;
    Form* m_pForm = nullptr;
    QButtonGroup* m_pThreeGroup = nullptr;
    QButtonGroup* m_pTwoGroup = nullptr;
    QStringList m_listAnswer;
    QString m_strIndex;
    bool m_bSingleSelect = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void slot_threeGroupBtnClicked(int btnIndex);
    void slot_twoGroupBtnClicked(int btnIndex);

private:
    void slot_submitClicked();
    QStringList chosenLetters() const;
};
