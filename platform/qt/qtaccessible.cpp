// SPDX-License-Identifier: GPL-3.0-or-later
// The accessible interfaces of the layer's edit boxes (reading as the
// layer's bytes, editing through the typing path), live status labels and
// arrows.
#include "qtaccessible.h"

#include "qttext.h"
#include "qtwindow.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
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

// A live status label: a status bar whose text is what it shows, read
// only, with neither caret nor selection.
class StatusAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit StatusAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? shown() : QAccessibleWidget::text(t);
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const int a = clamped(startOffset), b = clamped(endOffset);
        return shown().mid(std::min(a, b), std::abs(b - a));
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    // Measured from the left of the label, on its first line.
    QRect characterRect(int offset) const override
    {
        const QFontMetrics fm(widget()->font());
        const QString all = shown();
        const int at = clamped(offset);
        const int width = at < all.size() ? fm.horizontalAdvance(all[at]) : 1;
        const QPoint left(widget()->contentsRect().left() + fm.horizontalAdvance(all.left(at)), widget()->contentsRect().top());
        return QRect(widget()->mapToGlobal(left), QSize(width, fm.height()));
    }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QString shown() const { return static_cast<QLabel *>(widget())->text(); }
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

// The arrows of a dialog window's scroll bar. Which box they belong to is
// looked up when asked: Qt may ask for this interface while the window is
// still making the scroll bar, before it has its id.
class ArrowsAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ArrowsAccessible(QWidget *bar, DialogWindow *window) : QAccessibleWidget(bar, QAccessible::SpinBox), win(window) {}

    QAccessible::Role role() const override { return box() ? QAccessible::SpinBox : QAccessible::ScrollBar; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value && box())
            return QString::number(number());
        return QAccessibleWidget::text(t);
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface && box())
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t); // its actions are the widget's own (below)
    }

    // ---- the value: the box's number

    QVariant currentValue() const override { return number(); }
    QVariant minimumValue() const override { return limit(&Dialog::Range::lowest); }
    QVariant maximumValue() const override { return limit(&Dialog::Range::highest); }
    QVariant minimumStepSize() const override { return 1; }
    // The arrow towards value is held until the box holds it, or the
    // program stops changing it (a limit, or the arrows do nothing now).
    void setCurrentValue(const QVariant &value) override
    {
        const int id = arrowsId();
        if (!box() || !id)
            return;
        const long long wanted = value.toLongLong();
        for (long long now = number(); now != wanted;) {
            win->pressArrow(id, wanted > now ? DLG_SB_LINEUP : DLG_SB_LINEDOWN);
            const long long after = number();
            if (after == now)
                break;
            now = after;
        }
        win->pressArrow(id, DLG_SB_ENDSCROLL);
    }

    // ---- the actions: one press of an arrow

    QStringList actionNames() const override
    {
        return widget()->isEnabled() ? QStringList{increaseAction(), decreaseAction()} : QStringList{};
    }
    void doAction(const QString &actionName) override
    {
        const int id = arrowsId();
        if (!id || !widget()->isEnabled())
            return;
        if (actionName != increaseAction() && actionName != decreaseAction())
            return;
        win->pressArrow(id, actionName == increaseAction() ? DLG_SB_LINEUP : DLG_SB_LINEDOWN);
        win->pressArrow(id, DLG_SB_ENDSCROLL);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    int arrowsId() const
    {
        const CtlTemplate *t = win->templateOf(widget());
        return t ? t->id : 0;
    }
    int box() const { return arrowsId() ? win->arrowsBox(arrowsId()) : 0; }
    long long number() const { return box() ? dlg_getUInt(win->dialog(), box()) : 0; }
    QVariant limit(int Dialog::Range::*end) const
    {
        const auto &ranges = win->dialog()->arrowRanges;
        const auto it = ranges.find(arrowsId());
        return it != ranges.end() ? QVariant(it->second.*end) : QVariant();
    }

    DialogWindow *win; // the scroll bar's window, its parent: it outlives this interface
};

// The controls of a dialog window that get an interface above, also when
// Qt asks while the window is still making them: its edit boxes and scroll
// bars, which are known by their kind alone, and its live status labels,
// which are asked for only once they have their ids. Everything else gets
// Qt's own.
QAccessibleInterface *windowFactory(const QString &, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    auto *win = w ? dynamic_cast<DialogWindow *>(w->parentWidget()) : nullptr;
    if (!win)
        return nullptr;
    if (qobject_cast<QLineEdit *>(object) || qobject_cast<QPlainTextEdit *>(object))
        return new EditAccessible(w, win);
    if (qobject_cast<QScrollBar *>(object))
        return new ArrowsAccessible(w, win);
    if (auto *label = qobject_cast<QLabel *>(object)) {
        const CtlTemplate *t = win->templateOf(label);
        if (t && (t->style & CS_LIVE) && t->name)
            return new StatusAccessible(label);
    }
    return nullptr;
}

} // namespace

void qtaccessible_install()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(windowFactory);
    installed = true;
}

void qtaccessible_statusChanged(QLabel *label, const QString &before)
{
    QAccessibleTextUpdateEvent event(label, 0, before, label->text());
    QAccessible::updateAccessibility(&event);
}

void qtaccessible_arrowsChanged(QWidget *arrows, unsigned value)
{
    QAccessibleValueChangeEvent event(arrows, value);
    QAccessible::updateAccessibility(&event);
}
