// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader and other assistive technology see of the layer's
// edit boxes, and what they may do to them.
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
// Thread context: the main thread.
#pragma once

// Installs the interface for the edit boxes of every dialog window; once is
// enough, more calls change nothing.
void qtaccessible_install();
