/*
 * Shows one short notice at a time in a single frameless, translucent tool window, created on
 * first request and deleted by a post routine while the application object still exists. showToast
 * sizes the box, picture label and text label by kind. It then centres the box over whichever main
 * window the application object holds and restarts a single 2000 ms timer that hides it. Repeated
 * notices reuse the same widget, so only the last countdown counts. paintEvent supplies the
 * visible background, since the window itself is transparent.
 */
#include "ToastWidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include "CourseListWidget.h"
#include "LivePlayback.h"
#include "LiveSpace.h"
#include "kezApp.h"

namespace {
// Guarded pointer: it reads as null once the widget is deleted, so instance() makes a new one
// instead of returning a dangling address.
QPointer<ToastWidget> s_toast;
}

ToastWidget* ToastWidget::instance()
{
    if (!s_toast) {
        s_toast = new ToastWidget();
        // A static widget would outlive the application object; delete it
        // while the application still exists instead.
        qAddPostRoutine(&ToastWidget::destroyInstance);
    }
    return s_toast.data();
}

void ToastWidget::destroyInstance()
{
    // Deleting through the guarded pointer's value does nothing when it is already null.
    delete s_toast.data();
}

ToastWidget::ToastWidget() : QWidget(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("TestToastWidget"));
}

ToastWidget::~ToastWidget() = default;

// Kinds 0 to 3 show fixed texts and ignore text; any other kind shows text in a box sized to fit
// it. The two labels are made on the first call and reused afterwards.
void ToastWidget::showToast(const QString& text, int kind)
{
    if (!m_pTextLabel) {
        m_pTextLabel = new QLabel(this);
        m_pTextLabel->setAlignment(Qt::AlignCenter);
        m_pTextLabel->setStyleSheet(QStringLiteral(
            "QLabel{background-color:transparent;border:0px solid; border-radius:0px;font-size:26px;"
            "font-family:Microsoft YaHei;color:#FFFFFF;}"));
    }
    if (!m_pPictureLabel)
        m_pPictureLabel = new QLabel(this);

    switch (kind) {
    case 0:
        setFixedSize(321, 96);
        m_pPictureLabel->setStyleSheet(QStringLiteral("border-image:url(./image/testsmile.png);"));
        m_pPictureLabel->setGeometry(46, 34, 32, 32);
        m_pPictureLabel->show();
        m_pTextLabel->setGeometry(94, 31, 185, 35);
        m_pTextLabel->setText(QStringLiteral("恭喜你，答对了"));
        break;
    case 1:
    case 2:
        setFixedSize(321, 96);
        m_pPictureLabel->setStyleSheet(QStringLiteral("border-image:url(./image/testcry.png);"));
        m_pPictureLabel->setGeometry(32, 34, 32, 32);
        m_pPictureLabel->show();
        m_pTextLabel->setGeometry(81, 31, 210, 35);
        // Kinds 1 and 2 share the picture and layout and differ only in the fixed text.
        m_pTextLabel->setText(kind == 1 ? QStringLiteral("答错啦，下次加油") : QStringLiteral("未答题，下次加油"));
        break;
    case 3:
        setFixedSize(240, 96);
        m_pPictureLabel->hide();
        m_pTextLabel->setGeometry(0, 0, 240, 96);
        m_pTextLabel->setText(QStringLiteral("推题结束"));
        break;
    default: {
        QFont font(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(26);
        // The text is measured with the same 26 px font the label's style sheet sets, and 84 px is
        // added: a 200 px text gives a 284 by 96 box, and the label spans all of it.
        const int textWidth = QFontMetrics(font).boundingRect(text).width();
        setFixedSize(textWidth + 84, 96);
        m_pPictureLabel->hide();
        m_pTextLabel->setGeometry(0, 0, width(), 96);
        m_pTextLabel->setText(text);
        break;
    }
    }
    m_pTextLabel->show();

    kezApp* app = kezApp::self();
    QWidget* anchor = nullptr;
    bool besideSidePanel = false;
    // The windows are tried in order (live space, then playback, then course list), and the first
    // that exists is the anchor; with none, the box is not moved.
    if (app) {
        if (app->m_pLiveSpace) {
            anchor = app->m_pLiveSpace.data();
            besideSidePanel = true;
        } else if (app->m_pLivePlayback) {
            anchor = app->m_pLivePlayback.data();
            besideSidePanel = true;
        } else if (app->m_pCourseListWidget) {
            anchor = app->m_pCourseListWidget.data();
        }
    }
    if (anchor) {
        const QPoint pos = anchor->pos();
        const int w = width();
        const int h = height();
        // Beside a side panel the box is centred on the anchor's width less 360 px. For example,
        // with the anchor at (100, 50), 1280 by 720, and a 321 by 96 box: x = 100 + 460 - 160 =
        // 400 and y = 50 + 360 - 48 = 362.
        const int x = besideSidePanel ? pos.x() + (anchor->width() - 360) / 2 - w / 2 : pos.x() + anchor->width() / 2 - w / 2;
        const int y = pos.y() + anchor->height() / 2 - h / 2;
        move(x, y);
        qDebug() << "ToastWidget::showToast" << pos << text;
    } else {
        qDebug() << "ToastWidget::showToast" << text;
    }

    show();
    raise();

    if (!m_pHideTimer) {
        // Single-shot: once the notice is hidden there is nothing to do.
        m_pHideTimer = new QTimer(this);
        m_pHideTimer->setInterval(2000);
        m_pHideTimer->setSingleShot(true);
        connect(m_pHideTimer, &QTimer::timeout, this, &QWidget::hide);
    }
    // Stopping first restarts the countdown, so a notice shown 1.5 s after the previous one still
    // stays up for its full 2 s.
    m_pHideTimer->stop();
    m_pHideTimer->start(2000);
}

void ToastWidget::paintEvent(QPaintEvent* /*event*/)
{
    // Draws a black rounded box at 204 of 255 opacity behind the labels; the translucent window
    // attribute leaves the area outside the rounded corners see-through.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 0, 0, 204));
    painter.setBrush(QColor(0, 0, 0, 204));
    painter.drawRoundedRect(rect(), 8, 8, Qt::AbsoluteSize);
}
