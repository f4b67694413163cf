/*
 * Builds and drives the answer panel of an in-class question. The constructor lays out the form
 * through Form::setupUi, puts the three letter buttons and the two letter buttons into separate
 * QButtonGroups, and connects their clicks and the submit button. setResultData takes a question
 * command, drops a repeat of the current index, clears both groups, picks the two- or three-button
 * page and shows the panel at the live window's corner. A click enables submit once its group has
 * a checked button. Submit hides the panel, judges the checked letters against the stored answer
 * and posts the result.
 */
#include "TestOptionWidget.h"

#include <QButtonGroup>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ChatWire.h"
#include "LiveSpace.h"
#include "kezApp.h"
#include "WindowDragger.h"
#include "WindowPlacement.h"

namespace {

// Round letter buttons: a 64 px button with a 32 px border radius is drawn as a circle. Pressed
// and checked share the accent colour, so a checked choice stays highlighted after release.
const QString kOptionStyle = QStringLiteral(
    "QPushButton{color:#FFFFFF;font-size:36px;font-family:Microsoft YaHei;background-color:#444547;"
    "border:2px solid #6D7278;border-radius:32px;}"
    "QPushButton:pressed{background-color:#DF5F3F;border:none;}"
    "QPushButton:checked{background-color:#DF5F3F;border:none;}");

// The disabled state greys the button out, which is how the panel shows that nothing is chosen
// yet, since submit stays disabled until a group has a checked button.
const QString kSubmitStyle = QStringLiteral(
    "QPushButton{color:#FFFFFF;font-size:16px;font-family:Microsoft YaHei;border:none;border-radius:16px;"
    "background-color:rgba(223,95,63,1);}"
    "QPushButton:hover{background-color:rgba(223,95,63,0.8);}"
    "QPushButton:pressed{background-color:rgba(223,95,63,0.6);}"
    "QPushButton:disabled{background-color:#444547;}");

// Checkable, so that the group and chosenLetters can read a choice from isChecked.
QPushButton* optionButton(const QString& name, const QString& letter, QWidget* parent)
{
    auto* button = new QPushButton(letter, parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setFixedSize(64, 64);
    button->setStyleSheet(kOptionStyle);
    return button;
}

// True when at least one button of group is checked. An empty group gives false, and exclusive and
// multi-choice groups are handled the same way.
bool anyChecked(const QButtonGroup* group)
{
    const QList<QAbstractButton*> buttons = group->buttons();
    return std::any_of(buttons.begin(), buttons.end(), [](const QAbstractButton* b) { return b->isChecked(); });
}

// Takes the free width, so the title sits at the left and the submit button, between two of these,
// is centred.
QSpacerItem* expandingSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Passing page to the constructor makes this the page's layout. With no margins or spacing, the
// fixed 64 px buttons leave all spare width to the layout.
QHBoxLayout* optionRow(const QString& name, QWidget* page)
{
    auto* row = new QHBoxLayout(page);
    row->setObjectName(name);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

} // namespace

// Builds the panel from top to bottom: a title row, then a stack whose page 0 holds A, B, C and
// whose page 1 holds A, B, then a centred submit row. The bottom margin of 24 keeps the submit
// button off the lower edge.
void TestOptionWidget::Form::setupUi(QWidget* form)
{
    form->setWindowTitle(QStringLiteral("Form"));

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 24);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    label_title = new QLabel(QStringLiteral("     请选择正确答案"), form);
    label_title->setObjectName(QStringLiteral("label_title"));
    label_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The title row is held at 40 px, the height of the band paintEvent draws behind it.
    label_title->setMinimumSize(150, 40);
    label_title->setMaximumHeight(40);
    label_title->setStyleSheet(
        QStringLiteral("color:#FFFFFF;font-size:16px;font-weight:bold;font-family:Microsoft YaHei;"));
    horizontalLayout_2->addWidget(label_title);
    horizontalLayout_2->addItem(expandingSpacer());
    verticalLayout->addLayout(horizontalLayout_2);

    stackedWidget = new QStackedWidget(form);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // Pages start without a parent; addWidget on the stack reparents them.
    page = new QWidget();
    page->setObjectName(QStringLiteral("page"));
    horizontalLayout_3 = optionRow(QStringLiteral("horizontalLayout_3"), page);
    page1_a = optionButton(QStringLiteral("page1_a"), QStringLiteral("A"), page);
    page1_b = optionButton(QStringLiteral("page1_b"), QStringLiteral("B"), page);
    page1_c = optionButton(QStringLiteral("page1_c"), QStringLiteral("C"), page);
    horizontalLayout_3->addWidget(page1_a);
    horizontalLayout_3->addWidget(page1_b);
    horizontalLayout_3->addWidget(page1_c);
    stackedWidget->addWidget(page);
    page_2 = new QWidget();
    page_2->setObjectName(QStringLiteral("page_2"));
    horizontalLayout_4 = optionRow(QStringLiteral("horizontalLayout_4"), page_2);
    page2_a = optionButton(QStringLiteral("page2_a"), QStringLiteral("A"), page_2);
    page2_b = optionButton(QStringLiteral("page2_b"), QStringLiteral("B"), page_2);
    horizontalLayout_4->addWidget(page2_a);
    horizontalLayout_4->addWidget(page2_b);
    stackedWidget->addWidget(page_2);
    verticalLayout->addWidget(stackedWidget);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    pushbutton_submit = new QPushButton(QStringLiteral("提交"), form);
    pushbutton_submit->setObjectName(QStringLiteral("pushbutton_submit"));
    pushbutton_submit->setFixedSize(106, 32);
    pushbutton_submit->setStyleSheet(kSubmitStyle);
    horizontalLayout->addItem(expandingSpacer());
    horizontalLayout->addWidget(pushbutton_submit);
    horizontalLayout->addItem(expandingSpacer());
    verticalLayout->addLayout(horizontalLayout);

    // The three-button page is the default until setResultData chooses a page for each question.
    stackedWidget->setCurrentIndex(0);
}

TestOptionWidget::TestOptionWidget(QWidget* parent) : QWidget(parent)
{
    // Frameless, so the border, radius and title band come only from the style sheet and
    // paintEvent.
    setWindowFlags(WindowPlacement::kOwnedWindow | Qt::FramelessWindowHint);
    new WindowDragger(this);
    setAutoFillBackground(true);
    // WA_StyledBackground lets the #TestOptionWidget rule paint the background, radius and border
    // of this plain QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("TestOptionWidget"));
    setStyleSheet(QStringLiteral(
        "QWidget#TestOptionWidget{background-color:#27292D;border-radius:4px;border:1px solid #6D7278;}"));

    // Form is a plain struct, not a QObject, so the destructor deletes it. The widgets it points
    // to are children of this widget.
    m_pForm = new Form();
    m_pForm->setupUi(this);

    // The ids are given but the slots ignore them; the letters are read back from the buttons by
    // chosenLetters.
    m_pThreeGroup = new QButtonGroup(this);
    m_pThreeGroup->addButton(m_pForm->page1_a, 0);
    m_pThreeGroup->addButton(m_pForm->page1_b, 1);
    m_pThreeGroup->addButton(m_pForm->page1_c, 2);
    m_pTwoGroup = new QButtonGroup(this);
    m_pTwoGroup->addButton(m_pForm->page2_a, 0);
    m_pTwoGroup->addButton(m_pForm->page2_b, 1);
    connect(m_pThreeGroup, &QButtonGroup::idClicked, this, &TestOptionWidget::slot_threeGroupBtnClicked);
    connect(m_pTwoGroup, &QButtonGroup::idClicked, this, &TestOptionWidget::slot_twoGroupBtnClicked);
    connect(m_pForm->pushbutton_submit, &QPushButton::clicked, this, &TestOptionWidget::slot_submitClicked);

    // 500 px wide, matching the band paintEvent draws across the top.
    resize(500, 256);
}

TestOptionWidget::~TestOptionWidget()
{
    delete m_pForm;
}

void TestOptionWidget::setResultData(const QString& text)
{
    ChatWire::QuizPayload payload;
    // A text that does not parse is logged and dropped, leaving the panel and its state untouched.
    if (!ChatWire::parseQuizPayload(text, payload)) {
        qDebug() << "void TestOptionWidget::setResultData(const QString&)"
                 << "json parse error";
        return;
    }
    // Each command arrives up to three times; the index filters the repeats.
    if (payload.strIndex == m_strIndex)
        return;

    m_strIndex = payload.strIndex;
    m_bSingleSelect = payload.bSingleSelect;
    // A new question resets both flags, so a late report reply for the previous question shows no
    // result picture for this one.
    m_bSubmitted = false;
    m_bLastCorrect = false;
    m_listAnswer = payload.listAnswer;

    // Only a count of 2 picks the two-button page (index 1); any other value gets the three-button
    // page.
    m_pForm->stackedWidget->setCurrentIndex(payload.nSelectNum == 2 ? 1 : 0);
    // Submit stays disabled until a click checks a button in the current group.
    m_pForm->pushbutton_submit->setEnabled(false);
    // Unchecking needs non-exclusive groups, whatever the last question left.
    setGroupsNonExclusive();
    // Unchecks the buttons of both pages, so the hidden page also starts clear.
    for (QAbstractButton* button : m_pThreeGroup->buttons() + m_pTwoGroup->buttons())
        button->setChecked(false);
    // Single-choice questions make the groups exclusive, so checking one letter unchecks the
    // other. Multi-choice questions leave them non-exclusive.
    m_pThreeGroup->setExclusive(m_bSingleSelect);
    m_pTwoGroup->setExclusive(m_bSingleSelect);

    // raise() brings a panel that was already shown back above other windows.
    show();
    raise();
    // The panel goes 5 px in from the live window's bottom-right corner, mapped to global
    // coordinates because it is a top-level window. A 1280×720 live window and the 500×256 panel
    // give local (775, 459).
    if (kezApp* app = kezApp::self()) {
        if (LiveSpace* live = app->m_pLiveSpace)
            move(live->mapToGlobal(QPoint(live->width() - width() - 5, live->height() - height() - 5)));
    }
}

void TestOptionWidget::setGroupsNonExclusive()
{
    m_pThreeGroup->setExclusive(false);
    m_pTwoGroup->setExclusive(false);
}

// Reads the checked letters of the page on show, always in A, B, C order whatever the click order:
// clicking C and then A gives [A, C]. Index 1 is the two-button page; any other index reads page
// 0.
QStringList TestOptionWidget::chosenLetters() const
{
    QStringList letters;
    if (m_pForm->stackedWidget->currentIndex() == 1) {
        if (m_pForm->page2_a->isChecked())
            letters << QStringLiteral("A");
        if (m_pForm->page2_b->isChecked())
            letters << QStringLiteral("B");
    } else {
        if (m_pForm->page1_a->isChecked())
            letters << QStringLiteral("A");
        if (m_pForm->page1_b->isChecked())
            letters << QStringLiteral("B");
        if (m_pForm->page1_c->isChecked())
            letters << QStringLiteral("C");
    }
    return letters;
}

void TestOptionWidget::submitAnswer()
{
    // The flags are set before the post, and still set when there is no app, so showAnswerResult
    // can pick the picture when the report's reply arrives.
    m_bSubmitted = true;
    const QStringList answer = chosenLetters();
    const bool correct = ChatWire::isQuizAnswerCorrect(answer, m_listAnswer);
    qDebug() << "void TestOptionWidget::submitAnswer()"
             << "isCorrect:" << correct << "answer:" << answer;
    m_bLastCorrect = correct;

    kezApp* app = kezApp::self();
    if (!app)
        return;
    // Without the live window the lesson entry's record names the lesson.
    const LiveSpace* live = app->m_pLiveSpace;
    app->m_httpBase.postSubmitTestQuestionInfo(live ? live->m_strLessonPackageId : app->m_strLessonPackageId,
                                               live ? live->m_strLessonInfoId : app->m_strLessonInfoId, m_strIndex,
                                               correct, answer);
}

void TestOptionWidget::slot_submitClicked()
{
    // Hides first, so endTestQuestion finds the panel invisible and shows no no-answer picture for
    // an answered question.
    hide();
    submitAnswer();
    setGroupsNonExclusive();
}

void TestOptionWidget::slot_threeGroupBtnClicked(int /*btnIndex*/)
{
    // Checked again on every click, so unchecking the last letter of a multi-choice question
    // disables submit again.
    m_pForm->pushbutton_submit->setEnabled(anyChecked(m_pThreeGroup));
}

void TestOptionWidget::slot_twoGroupBtnClicked(int /*btnIndex*/)
{
    m_pForm->pushbutton_submit->setEnabled(anyChecked(m_pTwoGroup));
}

void TestOptionWidget::paintEvent(QPaintEvent* event)
{
    // The styled background is painted first, then the title band over it. The band is a fixed
    // size rather than taken from width(), so it fits the 500 px width set in the constructor.
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0x6D, 0x72, 0x78));
    painter.setBrush(QColor(0x44, 0x45, 0x47));
    painter.drawRect(QRect(0, 0, 499, 40)); // outline covers x 0..499, y 0..40
}

