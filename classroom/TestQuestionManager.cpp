#include "TestQuestionManager.h"

#include <QDebug>

#include "LiveSpace.h"
#include "QuestionResultPage.h"
#include "TestOptionWidget.h"
#include "kezApp.h"

namespace {

LiveSpace* liveWindow()
{
    kezApp* app = kezApp::self();
    return app ? app->m_pLiveSpace.data() : nullptr;
}

} // namespace

TestQuestionManager::TestQuestionManager(QObject* parent) : QObject(parent) {}

TestQuestionManager::~TestQuestionManager()
{
    delete m_pTestOptionWidget.data();
}

void TestQuestionManager::showTestOptionWidget(const QString& cmd)
{
    qDebug() << "void TestQuestionManager::showTestOptionWidget(const QString&)" << cmd;
    LiveSpace* live = liveWindow();
    if (!m_pTestOptionWidget)
        m_pTestOptionWidget = new TestOptionWidget(live);
    m_pTestOptionWidget->setResultData(cmd);
    // Back as it was: a maximised window stays maximised, so the panel
    // placed at its corner a moment ago stays at its corner.
    if (live && live->isMinimized())
        live->setWindowState((live->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
}

void TestQuestionManager::endTestQuestion()
{
    qDebug() << "void TestQuestionManager::endTestQuestion()";
    // After a submit the panel is already hidden; the report's reply shows the result.
    if (!m_pTestOptionWidget || !m_pTestOptionWidget->isVisible())
        return;
    m_pTestOptionWidget->hide();
    m_pTestOptionWidget->setGroupsNonExclusive();
    new QuestionResultPage(QuestionResultPage::ResultNoAnswer, liveWindow());
}

void TestQuestionManager::showAnswerResult()
{
    if (!m_pTestOptionWidget)
        return;
    // A reply that comes after the next question arrived belongs to no shown
    // question: its result would be judged by the new question's state.
    if (m_pTestOptionWidget->m_bSubmitted)
        new QuestionResultPage(m_pTestOptionWidget->m_bLastCorrect ? QuestionResultPage::ResultRight
                                                                   : QuestionResultPage::ResultError,
                               liveWindow());
    m_pTestOptionWidget->setGroupsNonExclusive();
}
