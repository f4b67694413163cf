#pragma once

#include <QWidget>

// The creative-work page of a live lesson. The embedded page comes with the
// creative-work issue; the live window already drives it through these calls.
class WebPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WebPageWidget(QWidget* parent = nullptr);
    ~WebPageWidget() override;

    void initWebView();
    void loadTamblePage(const QString& command);
    void closeTamblePage();
    void submitTambleWork();
    void refreshPage();

signals:
    void signal_loadFinishStatus(bool status);
};
