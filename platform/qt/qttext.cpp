// SPDX-License-Identifier: GPL-3.0-or-later
// The layer's Latin-1 texts in Qt's edit widgets, one character per byte.
#include "qttext.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

// Converts between byte strings and the text of Qt edit widgets, and reads, selects and changes
// that text. Each operation first finds out which of the two widget kinds it was given, then takes
// that kind's branch. Text on its way in passes through qttext_toWidget, text on its way out
// through qttext_fromWidget. Neither changes the number of characters, so positions need no
// conversion.
constexpr char16_t SHOWN_LF = 0x2028; // QChar::LineSeparator: a line break inside one paragraph
constexpr char16_t SHOWN_CR = 0x200B; // zero-width space: takes a position, shows nothing

// One of these is set for an edit widget.
struct EditWidget {
    QLineEdit *line;
    QPlainTextEdit *plain;
};

// A failed cast gives nullptr, so the callers test one pointer and take the other kind as given:
// the widget must be one of the two.
EditWidget editWidget(QWidget *edit) { return {qobject_cast<QLineEdit *>(edit), qobject_cast<QPlainTextEdit *>(edit)}; }

} // namespace

QString qttext_toWidget(const std::string &text)
{
    QString s;
    s.reserve(static_cast<qsizetype>(text.size()));
    // Unsigned, so that byte 0xE9 becomes U+00E9 and not a negative value.
    for (unsigned char c : text)
        s += c == '\n' ? QChar(SHOWN_LF) : c == '\r' ? QChar(SHOWN_CR) : QChar(c);
    return s;
}

std::string qttext_fromWidget(const QString &text)
{
    std::string s;
    s.reserve(static_cast<size_t>(text.size()));
    for (QChar q : text) {
        const char16_t u = q.unicode();
        // A paragraph break reads as a lone '\n', one byte for its one position.
        if (u == SHOWN_LF || u == QChar::ParagraphSeparator)
            s += '\n';
        else if (u == SHOWN_CR)
            s += '\r';
        else
            s += u <= 0xFF ? static_cast<char>(u) : '?';
    }
    return s;
}

std::string qttext_editText(QWidget *edit)
{
    const EditWidget e = editWidget(edit);
    // The raw text keeps separators and no-break spaces, which toPlainText() would replace.
    return qttext_fromWidget(e.line ? e.line->text() : e.plain->document()->toRawText());
}

int qttext_editLength(QWidget *edit)
{
    const EditWidget e = editWidget(edit);
    // A document counts the paragraph separator that ends it.
    return static_cast<int>(e.line ? e.line->text().size() : e.plain->document()->characterCount() - 1);
}

void qttext_setEditText(QWidget *edit, const std::string &text)
{
    const EditWidget e = editWidget(edit);
    if (e.line) {
        e.line->setText(qttext_toWidget(text));
        // setText() leaves the caret at the end.
        e.line->setCursorPosition(0);
    } else {
        e.plain->setPlainText(qttext_toWidget(text));
    }
}

void qttext_editSelection(QWidget *edit, int *start, int *end)
{
    const EditWidget e = editWidget(edit);
    if (e.line) {
        // Without a selection QLineEdit gives -1 as its start, so the caret stands in for both
        // ends.
        const bool any = e.line->hasSelectedText();
        *start = static_cast<int>(any ? e.line->selectionStart() : e.line->cursorPosition());
        *end = static_cast<int>(any ? e.line->selectionEnd() : e.line->cursorPosition());
    } else {
        const QTextCursor c = e.plain->textCursor();
        *start = c.selectionStart();
        *end = c.selectionEnd();
    }
}

void qttext_selectInEdit(QWidget *edit, int start, int end)
{
    const EditWidget e = editWidget(edit);
    if (e.line) {
        e.line->setSelection(start, end - start);
        if (start == end)
            e.line->setCursorPosition(end);
    } else {
        QTextCursor c = e.plain->textCursor();
        // The first call moves anchor and caret together, the second only the caret.
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        e.plain->setTextCursor(c);
    }
}

void qttext_replaceEditSelection(QWidget *edit, const std::string &text)
{
    const EditWidget e = editWidget(edit);
    if (e.line) {
        e.line->insert(qttext_toWidget(text));
    } else {
        QTextCursor c = e.plain->textCursor();
        c.insertText(qttext_toWidget(text));
        // textCursor() returned a copy; the widget's caret moves only when it is set back.
        e.plain->setTextCursor(c);
        e.plain->ensureCursorVisible();
    }
}

void qttext_dropFront(QWidget *edit, int count)
{
    const EditWidget e = editWidget(edit);
    if (e.plain) {
        // The edit's own cursor follows the document's change.
        QTextCursor front(e.plain->document());
        front.setPosition(count, QTextCursor::KeepAnchor);
        front.removeSelectedText();
        // Comes after the removal, which is itself an undo step holding the dropped text.
        e.plain->document()->clearUndoRedoStacks();
        e.plain->ensureCursorVisible();
        return;
    }
    int start, end;
    // Read before setText(), which loses the selection. With count 10, a selection 4..15 becomes
    // 0..5.
    qttext_editSelection(edit, &start, &end);
    e.line->setText(e.line->text().mid(count)); // a new text starts a new undo history
    qttext_selectInEdit(edit, std::max(0, start - count), std::max(0, end - count));
}
