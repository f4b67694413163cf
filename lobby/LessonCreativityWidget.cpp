/*
 * Shows the after-class homework in a frameless, application-modal 900 x 683 window built in code.
 * It has a title strip with a close button, a grey strip holding the picture, and a bottom strip
 * with "去完成". setData stores the page link and starts the picture fetch, and the reply reaches
 * slot_replyFinished, which puts the picture on the label. "去完成" opens the link and closes the
 * window, which is then deleted.
 */
#include "LessonCreativityWidget.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkReply>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "LobbyLook.h"
#include "WindowPlacement.h"

namespace {

// Full-width strip of the window. The three heights, 48 + 555 + 80, add up to the window's 683 px,
// so the column has no spare room.
QWidget* fixedStrip(const QString& name, int height, const QString& style, QWidget* parent)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(name);
    strip->setFixedSize(900, height);
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(style);
    return strip;
}

} // namespace

LessonCreativityWidget::LessonCreativityWidget(QWidget* parent) : QWidget(parent), m_pUi(new LessonCreativityWidgetUi)
{
    setObjectName(QStringLiteral("LessonCreativityWidget"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(900, 683);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowFlags(WindowPlacement::kModalWindow | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);

    const QString white = QStringLiteral("QWidget{background-color:rgba(255,255,255,1);}");
    LessonCreativityWidgetUi& ui = *m_pUi;

    ui.title_widget = fixedStrip(QStringLiteral("title_widget"), 48, white, this);
    ui.close_Button = new QPushButton(ui.title_widget);
    ui.close_Button->setObjectName(QStringLiteral("close_Button"));
    // x = 860 leaves the 24 px button 16 px from the right edge of the 900 px strip.
    ui.close_Button->setGeometry(860, 10, 24, 24);
    ui.close_Button->setStyleSheet(QStringLiteral("QPushButton{border-image:url(./image/customTitleBarClose.png);}"));
    ui.title_label = LobbyLook::textLabel(
        QStringLiteral("作业题目"), QStringLiteral("QLabel{color:#000000;font-size:16px;font-family:Microsoft YaHei;};"),
        ui.title_widget);
    ui.title_label->setObjectName(QStringLiteral("title_label"));
    // 418 + 64 / 2 = 450, the middle of the 900 px strip, so the centred title sits mid-window.
    ui.title_label->setGeometry(418, 13, 64, 21);
    ui.title_label->setAlignment(Qt::AlignCenter);

    ui.content_widget =
        fixedStrip(QStringLiteral("content_widget"), 555, QStringLiteral("QWidget{background-color:rgba(233,233,233,1);}"), this);
    ui.pic_label = new QLabel(ui.content_widget);
    ui.pic_label->setObjectName(QStringLiteral("pic_label"));
    // No picture until the homework's arrives: the grey strip shows through.
    ui.pic_label->setScaledContents(true);
    auto* row = new QHBoxLayout(ui.content_widget);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The 80 px spacings on both sides give the picture 900 − 160 = 740 px of width and the full
    // 555 px of height, which scaled contents fill.
    row->addSpacing(80);
    row->addWidget(ui.pic_label, 1);
    row->addSpacing(80);

    ui.bottom_widget = fixedStrip(QStringLiteral("bottom_widget"), 80, white, this);
    ui.finish_Button = new QPushButton(QStringLiteral("去完成"), ui.bottom_widget);
    ui.finish_Button->setObjectName(QStringLiteral("finish_Button"));
    // 386 + 128 / 2 = 450, which centres the button in the strip.
    ui.finish_Button->setGeometry(386, 24, 128, 32);
    ui.finish_Button->setCursor(Qt::PointingHandCursor);
    ui.finish_Button->setStyleSheet(QStringLiteral(
        "QPushButton{color:#FFFFFF;background-color:#3A5EAA;border:1px solid #3A5EAA;border-radius:4px;"
        "font-size:14px;font-weight:400;font-family:Microsoft YaHei;}"
        "QPushButton:hover{color:rgba(255,255,255,0.8);}"
        "QPushButton:pressed{color:rgba(255,255,255,0.5);}"));

    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ui.title_widget);
    column->addWidget(ui.content_widget);
    column->addWidget(ui.bottom_widget);

    connect(ui.close_Button, &QPushButton::clicked, this, &QWidget::close);
    connect(ui.finish_Button, &QPushButton::clicked, this, &LessonCreativityWidget::slot_goCreativityPage);
}

LessonCreativityWidget::~LessonCreativityWidget()
{
    // The manager outlives this part of the object; a reply ending now must not reach the form.
    m_networkManager.disconnect(this);
    delete m_pUi;
}

void LessonCreativityWidget::setData(int type, const QString& pictureUrl, const QString& pageUrl)
{
    qDebug() << "LessonCreativityWidget::setData type:" << type << "picture:" << pictureUrl;
    m_strPageUrl = pageUrl;
    // Nothing is fetched when the address is empty or not http(s), and the grey strip then stays
    // as it is.
    LobbyLook::startPictureFetch(this, m_networkManager, m_request, pictureUrl);
}

void LessonCreativityWidget::slot_replyFinished(QNetworkReply* reply)
{
    // A failed or non-picture reply leaves the label unchanged; the reply is deleted in either
    // case.
    LobbyLook::applyPictureReply(m_pUi->pic_label, reply);
}

void LessonCreativityWidget::slot_goCreativityPage()
{
    // An empty link opens nothing, but the window still closes and, being delete-on-close, is
    // destroyed.
    if (!m_strPageUrl.isEmpty())
        LobbyLook::openWebLink(m_strPageUrl);
    close();
}
