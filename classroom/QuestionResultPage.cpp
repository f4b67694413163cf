/*
 * Shows a self-closing picture of an answer result: the type picks the image, the constructor
 * centres the window over the video and shows it, and a single-shot timer closes it after 3
 * seconds, which also deletes it.
 */
#include "QuestionResultPage.h"

#include <QDebug>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "LiveSpace.h"
#include "kezApp.h"
#include "WindowPlacement.h"

QuestionResultPage::QuestionResultPage(QuestionResultPage::ResultType type, QWidget* parent) : QWidget(parent)
{
    setWindowFlags(WindowPlacement::kOwnedWindow | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(540, 200);

    // Any type other than right or error shows the no-answer picture.
    switch (type) {
    case ResultRight:
        m_strPicPath = QStringLiteral("./image/question/resultRight.png");
        break;
    case ResultError:
        m_strPicPath = QStringLiteral("./image/question/resultError.png");
        break;
    default:
        m_strPicPath = QStringLiteral("./image/question/resultNoAnswer.png");
        break;
    }

    kezApp* app = kezApp::self();
    if (LiveSpace* live = app ? app->m_pLiveSpace.data() : nullptr) {
        // Centred over the video: the part of the live window left of the 360-px chat column.
        const char* signature = "QuestionResultPage::QuestionResultPage(QuestionResultPage::ResultType, QWidget*)";
        qDebug() << signature << live->x() << live->y();
        // Example: a live window at x 100, 1640 wide, gives 100 + (1640 - 360) / 2 - 270 = 470; at
        // y 50, 900 high, 50 + 450 - 100 = 400.
        const int x = live->x() + (live->width() - 360) / 2 - width() / 2;
        const int y = live->y() + live->height() / 2 - height() / 2;
        qDebug() << signature << x << y;
        move(x, y);
    }

    m_pCloseTimer = new QTimer(this);
    m_pCloseTimer->setSingleShot(true);
    m_pCloseTimer->setInterval(3000);
    connect(m_pCloseTimer, &QTimer::timeout, this, &QWidget::close);
    m_pCloseTimer->start();

    show();
    raise();
}

void QuestionResultPage::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The picture is loaded from disk on every paint and drawn unscaled at the top left.
    const QPixmap picture(m_strPicPath);
    painter.drawPixmap(0, 0, picture);
}
