#pragma once

#include <QColor>
#include <QListWidget>
#include <QPointer>

// The chat panel's row list: one widget per row, rows added at the bottom
// and the newest row kept in view.
//
// A stock list lays out and repaints every row in view whenever a row is
// added, and again when the view scrolls to the new row. Here a row is added
// with the older rows left where they are; they are then moved in one scroll,
// which copies their pixels (the viewport paints its own solid background, so
// it can be scrolled that way), and only the uncovered strip is painted.
class ChatListWidget : public QListWidget
{
public:
    ChatListWidget(const QColor& background, QWidget* parent = nullptr);

    // Adds item with rowWidget at the bottom, takes rows away from the top
    // beyond maxRows, and shows the newest row at the bottom of the view.
    void appendRow(QListWidgetItem* item, QWidget* rowWidget, int maxRows);
    // Takes the top row and its widget away.
    void removeFirstRow();

protected:
    QStyleOptionViewItem viewOptions() const override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateEditorGeometries() override;

private:
    QColor m_colorBackground;
    mutable QStyleOptionViewItem m_viewOptions;
    mutable bool m_bOptionsValid = false;
    bool m_bAppending = false;
};
