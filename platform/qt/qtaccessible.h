// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader and other assistive technology see of the layer's
// edit boxes, live status labels and arrows, and what they may do to them.
//
// Qt's own interface for an edit widget changes its text directly when
// assistive technology inserts, deletes or replaces text (an on-screen
// keyboard, dictation): the text would show without passing the box's
// control procedure, so the send box would show text that is never keyed.
// Here every such change goes the typing path instead: the caret or the
// selection is set where the change is asked for, then the text arrives as
// typed characters (a deletion as Backspace), through the control procedure
// like keys; a read-only box offers no editing at all.
//
// The text is read as the layer's bytes, so a line break reads as "\r\n"
// and not as the invisible characters the widget holds for it (qttext.h).
//
// A live status label (CS_LIVE) is a status bar whose text is what it
// shows. Each change is told as an update of that text, which a screen
// reader speaks as a changed status, also while the focus is elsewhere.
// (Its name changes as well, as every named label's does: qtwindow.h.)
//
// The arrows of a box (a scroll bar with CS_SPIN) are a spin button: their
// value is the number in the box before them, with the limits the program
// gave (dlg_setArrowRange) and a step of 1; Increase and Decrease press the
// top and the bottom arrow, and setting a value presses the arrow towards
// it until the box holds it or stops changing, as holding the arrow down
// would. Every press reaches the dialog procedure as the mouse's does, so
// the program keeps its limits and what a press does. Each change of the
// box's number is told as a change of the arrows' value.
//
// Thread context: the main thread.
#pragma once

class QLabel;
class QString;
class QWidget;

// Installs the interfaces for the controls of every dialog window; once is
// enough, more calls change nothing.
void qtaccessible_install();

// A live status label now shows another text than before.
void qtaccessible_statusChanged(QLabel *label, const QString &before);
// The number that the arrows' box holds has changed.
void qtaccessible_arrowsChanged(QWidget *arrows, unsigned value);
