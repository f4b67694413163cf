#pragma once

#include <QString>
#include <QWidget>

// The after-class homework window. Placeholder until the window is built: it
// keeps what the homework reply gave it.
class LessonCreativityWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LessonCreativityWidget(QWidget* parent = nullptr);
    ~LessonCreativityWidget() override;

    void setData(int kind, const QString& pictureUrl, const QString& pageUrl);

    int m_nKind = 0;
    QString m_strPictureUrl;
    QString m_strPageUrl;
};
