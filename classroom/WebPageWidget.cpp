#include "WebPageWidget.h"

#include <QDebug>

WebPageWidget::WebPageWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WebPageWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#WebPageWidget{background-color:#FFFFFF;}"));
}

WebPageWidget::~WebPageWidget() = default;

void WebPageWidget::initWebView() {}

void WebPageWidget::loadTamblePage(const QString& command)
{
    qDebug() << "WebPageWidget::loadTamblePage" << command.size();
}

void WebPageWidget::closeTamblePage() {}

void WebPageWidget::submitTambleWork() {}

void WebPageWidget::refreshPage() {}
