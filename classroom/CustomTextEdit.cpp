/*
 * Makes Return in the chat input send the message through the live window's message area; every
 * other key, the keypad's Enter included, edits the text as usual.
 */
#include "CustomTextEdit.h"

#include <QKeyEvent>

#include "LiveSpace.h"
#include "LiveSpaceMessageArea.h"
#include "kezApp.h"

void CustomTextEdit::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter keeps the text edit's own handling.
    if (event->key() != Qt::Key_Return) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    LiveSpace* live = kezApp::self() ? kezApp::self()->m_pLiveSpace.data() : nullptr;
    if (live && live->m_pMessageArea)
        live->m_pMessageArea->slot_btnSendClick();
}
