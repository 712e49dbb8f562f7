// SPDX-License-Identifier: GPL-3.0-or-later
// Typing into edit boxes, as cases that both backends of the dialog layer
// answer alike: the dialog layer does the editing of typed characters once,
// for every backend. A case types characters (the layer's codes: Backspace
// 8, Enter 13), or pastes a text from the clipboard, into one edit of
// typingDialog after giving it a text and a selection, and names the text
// and the caret that follow.
#pragma once

#include "platform/dialog.h"

#include <iterator>

enum { TYPE_LINE = 101, TYPE_MULTI, TYPE_NUMBER, TYPE_WANTRETURN, TYPE_COMBO };

inline constexpr unsigned TYPE_EDIT = CS_BORDER | CS_TABSTOP;

inline constexpr CtlTemplate typingControls[] = {
    {TYPE_LINE, CTL_EDIT, "", 4, 4, 100, 12, TYPE_EDIT | CS_AUTOHSCROLL},
    {TYPE_MULTI, CTL_EDIT, "", 4, 20, 100, 36, TYPE_EDIT | CS_MULTILINE | CS_VSCROLL | CS_AUTOVSCROLL},
    {TYPE_NUMBER, CTL_EDIT, "", 110, 4, 30, 12, TYPE_EDIT | CS_NUMBER},
    {TYPE_WANTRETURN, CTL_EDIT, "", 110, 20, 30, 12, TYPE_EDIT | CS_NUMBER | CS_MULTILINE | CS_AUTOHSCROLL | CS_WANTRETURN},
    {TYPE_COMBO, CTL_COMBO, "", 110, 40, 50, 60, CS_TABSTOP},
};
inline constexpr DlgTemplate typingDialog = {
    9005, "Typing", 10, 10, 170, 70, 0, typingControls, static_cast<int>(std::size(typingControls)),
};

struct TypingCase {
    const char *name;
    int id;
    const char *initial;
    int selStart, selEnd; // the selection before typing
    const char *typed;    // the characters typed, in order, or the text pasted
    const char *expected; // the control's text afterwards
    int caret;            // the caret afterwards (nothing selected)
    bool pasted = false;  // typed is put on the clipboard and pasted
};

inline constexpr TypingCase typingCases[] = {
    {"characters go in at the caret", TYPE_LINE, "line", 2, 2, "ab", "liabne", 4},
    {"a character replaces the selection", TYPE_LINE, "line", 1, 3, "X", "lXe", 2},
    {"backspace takes the character before the caret", TYPE_LINE, "line", 2, 2, "\b", "lne", 1},
    {"backspace takes the selection", TYPE_LINE, "line", 0, 3, "\b", "e", 0},
    {"backspace at the start does nothing", TYPE_LINE, "line", 0, 0, "\b", "line", 0},
    {"Enter adds nothing to a single line", TYPE_LINE, "ab", 2, 2, "\r", "ab", 2},
    {"Enter starts a new line in a multi-line edit", TYPE_MULTI, "", 0, 0, "a\rb", "a\r\nb", 4},
    {"backspace takes a line break whole", TYPE_MULTI, "a\r\n", 3, 3, "\b", "a", 1},
    {"backspace after a line break in the middle", TYPE_MULTI, "a\r\nb", 3, 3, "\b", "ab", 1},
    {"backspace takes a lone line feed alone", TYPE_MULTI, "a\nb", 2, 2, "\b", "ab", 1},
    {"backspaces take text and line breaks in turn", TYPE_MULTI, "ab\r\ncd", 6, 6, "\b\b\b\b", "a", 1},
    {"a digits-only edit refuses other characters", TYPE_NUMBER, "", 0, 0, "1a2 ", "12", 2},
    {"Enter in a digits-only multi-line edit is a line break", TYPE_WANTRETURN, "1", 1, 1, "\r", "1\r\n", 3},
    {"Latin-1 letters are typed as their bytes", TYPE_LINE, "", 0, 0, "\xE9\xDF", "\xE9\xDF", 2},
    {"other control characters add nothing", TYPE_LINE, "ab", 1, 1, "\x01\x1F", "ab", 1},
    {"a list box takes no typed text", TYPE_COMBO, "", 0, 0, "ab\b", "", 0},
    // A paste arrives as typing.
    {"a paste goes in at the caret", TYPE_LINE, "line", 2, 2, "ab", "liabne", 4, true},
    {"a paste replaces the selection", TYPE_LINE, "line", 1, 3, "XY", "lXYe", 3, true},
    {"a pasted line break or tab is a blank", TYPE_MULTI, "", 0, 0, "a\r\nb\nc\rd\te", "a b c d e", 9, true},
    {"a digits-only edit keeps the digits of a paste", TYPE_NUMBER, "", 0, 0, "2x4", "24", 2, true},
    {"a pasted line break is no Enter", TYPE_WANTRETURN, "1", 1, 1, "2\r\n3", "123", 3, true},
    {"control characters of a paste are left out", TYPE_LINE, "", 0, 0, "a\x01\x7F\bb", "ab", 2, true},
    {"a list box takes no pasted text", TYPE_COMBO, "", 0, 0, "ab", "", 0, true},
};
