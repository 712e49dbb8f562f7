// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog layer's texts in Qt widgets, and the edit operations on them.
//
// The layer's texts are Latin-1 bytes; a line break in a multi-line edit is
// the two bytes "\r\n", and edit positions count bytes. The widgets hold one
// character per byte, so that every position the layer computes on a text it
// read back is a position in the widget as well: '\n' becomes a line
// separator (U+2028, shown as a line break without starting a new paragraph)
// and '\r' a zero-width space (U+200B, shown as nothing). Reading back turns
// them, and a paragraph break that a paste made, into the bytes again; a
// character outside Latin-1 that a paste brought in reads as '?'.
//
// The edit functions take an edit widget: a QLineEdit (a single-line edit or
// the edit field of a combo box) or a QPlainTextEdit (a multi-line edit).
//
// Thread context: the main thread, like every widget.
#pragma once

#include <QString>
#include <string>

class QWidget;

QString qttext_toWidget(const std::string &text);
std::string qttext_fromWidget(const QString &text);

std::string qttext_editText(QWidget *edit);
// The length of the edit's text, without reading it.
int qttext_editLength(QWidget *edit);
// Replaces the whole text; the caret goes to the start, as a newly set text
// has no selection.
void qttext_setEditText(QWidget *edit, const std::string &text);
// The selection as positions start <= end; both are the caret when nothing
// is selected.
void qttext_editSelection(QWidget *edit, int *start, int *end);
// Selects start..end (0 <= start <= end <= length) with the caret at end.
void qttext_selectInEdit(QWidget *edit, int start, int end);
// Replaces the selection by text, or inserts it at the caret; the caret ends
// behind the insertion and is scrolled into view.
void qttext_replaceEditSelection(QWidget *edit, const std::string &text);
// Drops the first count characters (0 < count < length). The selection moves
// with its text (to the start where its text went); the edit's undo history
// ends here, as it would otherwise keep every character ever dropped.
void qttext_dropFront(QWidget *edit, int count);
