// SPDX-License-Identifier: GPL-3.0-or-later
// Edit widgets whose pastes go to the layer as typing.
#include "qtedit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

// Text that would enter an edit box by paste, drop or middle click is handed to the paste handler
// given at construction, and the widget inserts none of it itself. The multi-line box needs one
// override, because QPlainTextEdit brings all of these through insertFromMimeData(). QLineEdit has
// no such hook, so the single-line box catches key, mouse, drop and menu separately and leads them
// to pasteFrom(). Read-only boxes pass nothing on.
LayerPlainEdit::LayerPlainEdit(QWidget *parent, PasteHandler p) : QPlainTextEdit(parent), paste(std::move(p)) {}

void LayerPlainEdit::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText() && !isReadOnly())
        paste(source->text());
}

LayerLineEdit::LayerLineEdit(QWidget *parent, PasteHandler p, bool u) : QLineEdit(parent), paste(std::move(p)), offersUndo(u) {}

void LayerLineEdit::pasteFrom(const QString &text)
{
    // Empty text, as from a clipboard holding only an image, never reaches the handler.
    if (!isReadOnly() && !text.isEmpty())
        paste(text);
}

void LayerLineEdit::keyPressEvent(QKeyEvent *event)
{
    // Caught before the base class, which would insert the clipboard text directly.
    if (event->matches(QKeySequence::Paste)) {
        pasteFrom(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    // Without undo on offer the keys are swallowed here, since QLineEdit would still act on them;
    // the menu below leaves out both entries too.
    if (!offersUndo && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// The middle button pastes the selection where the desktop has one.
void LayerLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        pasteFrom(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LayerLineEdit::dropEvent(QDropEvent *event)
{
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    pasteFrom(event->mimeData()->text());
}

// A read-only box's own menu pastes nothing. An editable one gets a menu of
// its own, whose Paste goes to the handler.
void LayerLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    if (isReadOnly()) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu lives on the heap and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [&](const QString &text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        // The text after the tab only displays the key; no shortcut is registered, so
        // keyPressEvent() still receives it.
        QAction *a = menu->addAction(text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, slot);
    };
    if (offersUndo) {
        add(tr("&Undo"), QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
        add(tr("&Redo"), QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
        menu->addSeparator();
    }
    add(tr("Cu&t"), QKeySequence::Cut, hasSelectedText(), [this] { cut(); });
    add(tr("&Copy"), QKeySequence::Copy, hasSelectedText(), [this] { copy(); });
    // Whether Paste is enabled is settled on opening, but the clipboard is read again when it is
    // chosen.
    add(tr("&Paste"), QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(),
        [this] { pasteFrom(QGuiApplication::clipboard()->text()); });
    add(tr("Delete"), QKeySequence::Delete, hasSelectedText(), [this] { del(); });
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, !text().isEmpty(), [this] { selectAll(); });
    menu->popup(event->globalPos());
}
