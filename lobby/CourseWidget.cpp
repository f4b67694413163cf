/*
 * Builds one lesson card from a LessonCardInfo. The card is a fixed 808x270 panel inset 16 px from
 * the top and holds a picture box, a text column with the main teacher, a state button and four
 * material tiles. The state button's label, colours and object name follow liveType, and clicking
 * it runs enterLesson, which chooses an action from the stored copy m_info. The picture is fetched
 * asynchronously with the member manager and request, and slot_replyFinished hands the reply to
 * LobbyLook::applyPictureReply to fill m_picLabel.
 */
#include "CourseWidget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "CourseInnerBtn.h"
#include "LobbyLook.h"
#include "TeacherInfoWidget.h"
#include "ToastWidget.h"
#include "kezApp.h"

namespace {

// The strings are static literals. The three colours are inserted as CSS values into the button's
// style sheet.
struct StateLook
{
    const char* text;
    const char* color;
    const char* background;
    const char* border;
};

// liveType 1 gives the enter look, 2 the playback look and 3 the live look; 0 and any unknown
// value get the waiting look.
StateLook stateLook(int liveType)
{
    switch (liveType) {
    case 1:
        return {"进入教室", "#3A5EAA", "#FFFFFF", "#3A5EAA"};
    case 2:
        return {"观看回放", "#FFFFFF", "#DF5F3F", "#DF5F3F"};
    case 3:
        return {"直播中", "#3A5EAA", "#FFFFFF", "#3A5EAA"};
    default:
        return {"等待直播", "#FFFFFF", "#929292", "#929292"};
    }
}

} // namespace

CourseWidget::CourseWidget(const LessonCardInfo& info, QWidget* parent) : QWidget(parent), m_info(info)
{
    auto* panel = new QWidget(this);
    LobbyLook::makePanel(panel, QStringLiteral("CourseWidget"), QStringLiteral("#FFFFFF"));
    panel->setFixedSize(808, 270);
    auto* own = new QVBoxLayout(this);
    own->setContentsMargins(0, 16, 0, 0);
    own->setSpacing(0);
    own->addWidget(panel, 0, Qt::AlignHCenter);

    QWidget* picBox = LobbyLook::pictureBox(&m_picLabel, QSize(230, 129), panel);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    QLabel* name = LobbyLook::textLabel(
        info.name, QStringLiteral("color:#000000;font-size:16px;font-weight:600;font-family:Microsoft YaHei;"), panel);
    name->setObjectName(QStringLiteral("lessonName"));
    text->addWidget(name);
    text->addSpacing(2);
    QLabel* package = LobbyLook::textLabel(
        info.lessonPackageName,
        QStringLiteral("color:rgba(0,0,0,0.45);font-size:13px;font-weight:400;font-family:Microsoft YaHei;"), panel);
    package->setObjectName(QStringLiteral("packageName"));
    text->addWidget(package);
    text->addSpacing(8);
    QLabel* time = LobbyLook::textLabel(
        QStringLiteral("上课时间：") + info.lessonTimeDate + QLatin1Char(' ') + info.lessonTime,
        QStringLiteral("color:#3A5EAA;font-size:13px;font-weight:400;font-family:Microsoft YaHei;"), panel);
    time->setObjectName(QStringLiteral("lessonTime"));
    text->addWidget(time);
    text->addStretch();
    text->addWidget(new TeacherInfoWidget(info.mainTeacherHeadUrl, info.mainTeacher, QStringLiteral("主讲老师"), panel));

    const StateLook look = stateLook(info.liveType);
    // look.text is a narrow literal, so it is decoded as UTF-8 to produce the Chinese label.
    m_pStateBtn = new QPushButton(QString::fromUtf8(look.text), panel);
    // Ready and live lessons keep the name the entry tests look for.
    m_pStateBtn->setObjectName(info.liveType == 1 || info.liveType == 3 ? QStringLiteral("enterButton")
                                                                        : QStringLiteral("stateButton"));
    m_pStateBtn->setFixedSize(104, 32);
    m_pStateBtn->setCursor(Qt::PointingHandCursor);
    // %1 to %3 take the text colour, background and border. For example, liveType 2 gives white
    // text on #DF5F3F with a #DF5F3F border.
    m_pStateBtn->setStyleSheet(QStringLiteral("QPushButton{color:%1;background-color:%2;border:1px solid;border-color:%3;"
                                              "border-radius:4px;font-size:14px;font-weight:450;"
                                              "font-family:Microsoft YaHei;}")
                                   .arg(QLatin1String(look.color), QLatin1String(look.background),
                                        QLatin1String(look.border)));
    connect(m_pStateBtn, &QPushButton::clicked, this, &CourseWidget::enterLesson);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(10, 10, 10, 10);
    top->setSpacing(0);
    top->addSpacing(9);
    top->addWidget(picBox);
    top->addSpacing(20);
    top->addLayout(text);
    top->addStretch();
    top->addWidget(m_pStateBtn);
    top->addSpacing(15);

    auto* tiles = new QHBoxLayout;
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(6);
    tiles->addStretch();
    const QStringList titles{QStringLiteral("课前预习"), QStringLiteral("课程资料"), QStringLiteral("课后习题"),
                             QStringLiteral("课后创意制作")};
    // Tile i receives index i together with its title and the card info, so the order of titles
    // fixes which index each tile is given.
    for (int i = 0; i < titles.size(); ++i)
        tiles->addWidget(new CourseInnerBtn(i, titles.at(i), info, panel));
    tiles->addStretch();

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addLayout(top);
    column->addSpacing(5);
    column->addLayout(tiles);
    column->addSpacing(17);

    // The fetch starts only after m_picLabel has been placed in the layout. The card passes itself
    // so the reply can come back to it.
    LobbyLook::startPictureFetch(this, m_networkManager, m_request, info.lessonPackageUrl);
}

CourseWidget::~CourseWidget() = default;

void CourseWidget::slot_replyFinished(QNetworkReply* reply)
{
    LobbyLook::applyPictureReply(&m_picLabel, reply);
}

// 0 shows a toast; 1 and 3 both open the live space; 2 opens playback from mixUrl. Any other value
// shows the waiting look on the button but does nothing when clicked.
void CourseWidget::enterLesson()
{
    kezApp* app = kezApp::self();
    switch (m_info.liveType) {
    case 0:
        ToastWidget::instance()->showToast(QStringLiteral("未到直播时间，请稍等。"), 4);
        break;
    case 1:
    case 3:
        app->openLiveSpace(m_info.id, m_info.name, m_info.lessonPackageName, m_info.packageId, m_info.lessonTool, true);
        break;
    case 2:
        app->openLivePlayback(m_info.id, m_info.packageId, m_info.mixUrl, m_info.name, m_info.lessonPackageName);
        break;
    default:
        break;
    }
}
