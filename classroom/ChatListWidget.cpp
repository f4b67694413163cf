#include "ChatListWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// A row's widget covers the whole row. The stock delegate works that out
// through the style sheet for every row each time the list lays out.
class ChatRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        Q_UNUSED(index)
        editor->setGeometry(option.rect);
    }
};

} // namespace

ChatListWidget::ChatListWidget(const QColor& background, QWidget* parent)
    : QListWidget(parent), m_colorBackground(background)
{
    setItemDelegate(new ChatRowDelegate(this));
    // Only an opaque viewport is scrolled by copying its pixels.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChatListWidget::appendRow(QListWidgetItem* item, QWidget* rowWidget, int maxRows)
{
    QWidget* port = viewport();
    QListWidgetItem* anchorItem = count() > 0 ? this->item(count() - 1) : nullptr;
    const QPointer<QWidget> anchor = anchorItem ? itemWidget(anchorItem) : nullptr;
    const int anchorTop = anchor ? anchor->y() : 0;
    const QSize portSize = port->size();
    // Shown below the view until it is placed.
    rowWidget->move(0, port->height());

    // The list repaints its whole view when it lays out the rows, and would
    // move the rows one by one: neither happens while the row is added.
    // (setUpdatesEnabled would repaint the whole view when turned back on.)
    m_bAppending = true;
    port->setAttribute(Qt::WA_UpdatesDisabled, true);
    addItem(item);
    setItemWidget(item, rowWidget);
    while (count() > maxRows)
        removeFirstRow();
    doItemsLayout();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
    port->setAttribute(Qt::WA_UpdatesDisabled, false);
    m_bAppending = false;

    // A hidden view does not scroll its rows: they are placed one by one.
    if (!anchor || !port->isVisible() || port->size() != portSize) {
        port->update();
        updateEditorGeometries();
        return;
    }
    // The older rows all move by the same distance, and are in place then;
    // the new row lands in the uncovered strip, which is painted anyway.
    const int dy = visualItemRect(anchorItem).top() - anchorTop;
    if (dy != 0)
        port->scroll(0, dy);
    rowWidget->setGeometry(visualItemRect(item));
}

void ChatListWidget::removeFirstRow()
{
    QListWidgetItem* first = item(0);
    QWidget* rowWidget = itemWidget(first);
    removeItemWidget(first);
    delete takeItem(0);
    delete rowWidget;
}

// The list asks for its view options once per row whenever it places the
// rows, and each answer goes through the style sheet. They change only with
// the list's style, font, palette, state or focus, so they are kept until then.
QStyleOptionViewItem ChatListWidget::viewOptions() const
{
    if (!m_bOptionsValid) {
        m_viewOptions = QListWidget::viewOptions();
        m_bOptionsValid = true;
    }
    return m_viewOptions;
}

void ChatListWidget::changeEvent(QEvent* event)
{
    m_bOptionsValid = false;
    QListWidget::changeEvent(event);
}

void ChatListWidget::focusInEvent(QFocusEvent* event)
{
    m_bOptionsValid = false;
    QListWidget::focusInEvent(event);
}

void ChatListWidget::focusOutEvent(QFocusEvent* event)
{
    m_bOptionsValid = false;
    QListWidget::focusOutEvent(event);
}

void ChatListWidget::paintEvent(QPaintEvent* event)
{
    // The viewport is opaque, so the style sheet leaves its background to us.
    QPainter painter(viewport());
    painter.fillRect(event->rect(), m_colorBackground);
    painter.end();
    QListWidget::paintEvent(event);
}

void ChatListWidget::scrollContentsBy(int dx, int dy)
{
    // While a row is added the rows are moved once, afterwards.
    if (!m_bAppending)
        QListWidget::scrollContentsBy(dx, dy);
}

void ChatListWidget::updateEditorGeometries()
{
    if (!m_bAppending)
        QListWidget::updateEditorGeometries();
}
