// SPDX-License-Identifier: GPL-3.0-or-later
// The edit widgets of the layer's edit boxes. A paste does not change their
// text itself: whatever way the operator pastes (Ctrl+V or Shift+Insert,
// the box's menu, the middle button's selection, a drop), the text goes to
// the box's paste handler, which delivers it as typing (dialog.h, pasting).
// A box without undo (a bounded one, dialog.h) takes no undo or redo, from
// the keyboard or its menu.
//
// Thread context: the main thread, like every widget.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

using PasteHandler = std::function<void(const QString &text)>;

class LayerPlainEdit : public QPlainTextEdit {
public:
    LayerPlainEdit(QWidget *parent, PasteHandler paste);

protected:
    // Every paste, drop and middle-button paste of a text document comes here.
    void insertFromMimeData(const QMimeData *source) override;

private:
    PasteHandler paste;
};

class LayerLineEdit : public QLineEdit {
public:
    LayerLineEdit(QWidget *parent, PasteHandler paste, bool offersUndo);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void pasteFrom(const QString &text);
    PasteHandler paste;
    bool offersUndo; // undo and redo are offered
};
