// SPDX-License-Identifier: GPL-3.0-or-later
// The accessible interface of the layer's edit boxes: reading as the
// layer's bytes, editing through the typing path.
#include "qtaccessible.h"

#include "qttext.h"
#include "qtwindow.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

namespace {

class EditAccessible : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    EditAccessible(QWidget *edit, DialogWindow *window)
        : QAccessibleWidget(edit, QAccessible::EditableText), win(window),
          line(qobject_cast<QLineEdit *>(edit)), plain(qobject_cast<QPlainTextEdit *>(edit))
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !readOnly();
        s.readOnly = readOnly();
        // A digits-only box holds one number, whatever widget shows it.
        const int id = win->editId(widget());
        s.multiLine = plain && !(id && (win->controlTemplate(id).style & CS_NUMBER));
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? shownText() : QAccessibleWidget::text(t);
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface && !readOnly())
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // ---- reading, selecting, the caret

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        int start, end;
        qttext_editSelection(widget(), &start, &end);
        if (selectionIndex == 0 && start != end) {
            *startOffset = start;
            *endOffset = end;
        }
    }
    int selectionCount() const override
    {
        int start, end;
        qttext_editSelection(widget(), &start, &end);
        return start != end ? 1 : 0;
    }
    void addSelection(int startOffset, int endOffset) override { select(startOffset, endOffset); }
    void removeSelection(int) override { select(cursorPosition(), cursorPosition()); }
    void setSelection(int, int startOffset, int endOffset) override { select(startOffset, endOffset); }
    int cursorPosition() const override { return line ? line->cursorPosition() : plain->textCursor().position(); }
    void setCursorPosition(int position) override { select(position, position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shownText();
        const int a = clamped(startOffset), b = clamped(endOffset);
        return all.mid(std::min(a, b), std::abs(b - a));
    }
    int characterCount() const override { return qttext_editLength(widget()); }

    QRect characterRect(int offset) const override
    {
        const QFontMetrics fm(widget()->font());
        const QString all = shownText();
        const int at = clamped(offset);
        const int width = at < all.size() ? fm.horizontalAdvance(all[at]) : 1;
        if (plain) {
            QTextCursor c(plain->document());
            c.setPosition(at);
            const QRect r = plain->cursorRect(c);
            return QRect(plain->viewport()->mapToGlobal(r.topLeft()), QSize(width, r.height()));
        }
        // A line edit tells where its caret is, not where each character is:
        // measured from the left of its text, as when it is not scrolled.
        const QRect inside = line->contentsRect().marginsRemoved(line->textMargins());
        const QPoint left(inside.left() + fm.horizontalAdvance(all.left(at)), inside.top());
        return QRect(line->mapToGlobal(left), QSize(width, inside.height()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        if (plain)
            return plain->cursorForPosition(plain->viewport()->mapFromGlobal(point)).position();
        return line->cursorPositionAt(line->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int) override { select(startIndex, startIndex); }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // ---- editing, as typing

    void deleteText(int startOffset, int endOffset) override
    {
        select(startOffset, endOffset);
        type(QString(QChar(DLG_CHAR_BACKSPACE)));
    }
    void insertText(int offset, const QString &text) override
    {
        select(offset, offset);
        type(text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        select(startOffset, endOffset);
        type(text);
    }

private:
    // The window knows the box by its id, which it gives the widget after
    // making it (and after Qt may have asked for this interface).
    void type(const QString &text)
    {
        if (const int id = win->editId(widget()))
            win->typeText(id, text);
    }
    bool readOnly() const { return line ? line->isReadOnly() : plain->isReadOnly(); }
    QString shownText() const { return QString::fromLatin1(qttext_editText(widget())); }
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
    void select(int start, int end)
    {
        const int a = clamped(start), b = clamped(end);
        qttext_selectInEdit(widget(), std::min(a, b), std::max(a, b));
    }

    DialogWindow *win; // the edit's window, its parent: it outlives this interface
    QLineEdit *line;
    QPlainTextEdit *plain;
};

// An edit box of a dialog window gets the interface above, also when Qt
// asks while the window is still making it; everything else Qt's own.
QAccessibleInterface *editFactory(const QString &, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (!qobject_cast<QLineEdit *>(object) && !qobject_cast<QPlainTextEdit *>(object))
        return nullptr;
    auto *win = dynamic_cast<DialogWindow *>(w->parentWidget());
    return win ? new EditAccessible(w, win) : nullptr;
}

} // namespace

void qtaccessible_install()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(editFactory);
    installed = true;
}
