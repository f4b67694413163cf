#pragma once

#include <QWebEngineView>

// The view of the creative-work page; its own type so the page can be told apart.
class WebEngineView : public QWebEngineView
{
public:
    using QWebEngineView::QWebEngineView;
};
