#include "LessonCreativityWidget.h"

LessonCreativityWidget::LessonCreativityWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Kezora"));
}

LessonCreativityWidget::~LessonCreativityWidget() = default;

void LessonCreativityWidget::setData(int kind, const QString& pictureUrl, const QString& pageUrl)
{
    m_nKind = kind;
    m_strPictureUrl = pictureUrl;
    m_strPageUrl = pageUrl;
}
