// SPDX-License-Identifier: GPL-3.0-or-later
// The headless line protocol: a table of command words with their handlers,
// and the escapes of its texts.
#include "dialog_headless_protocol.h"

#include "dialog_backend.h"
#include "dialog_headless.h"
#include "dialog_headless_controls.h"
#include "dialog_headless_input.h"

#include <cstdio>

namespace {

// A command line after its word: each handler takes what it needs from
// rest.
struct Args {
    const std::string &word;
    std::string rest;
};

bool parseInt(const std::string &s, int *v)
{
    if (s.empty() || s.size() > 9)
        return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return false;
    *v = std::stoi(s);
    return true;
}

// Splits "WORD REST" at the first blank.
std::string nextWord(std::string *rest)
{
    size_t sp = rest->find(' ');
    std::string w = rest->substr(0, sp);
    *rest = sp == std::string::npos ? "" : rest->substr(sp + 1);
    return w;
}

bool noArgument(const Args &a)
{
    if (!a.rest.empty())
        hl_complain(a.word + ": takes no argument");
    return a.rest.empty();
}

// Commands that name a control: finds it in dlg and checks that it takes input.
HlControl *target(Dialog *dlg, const std::string &idText, const std::string &word)
{
    int id;
    if (!parseInt(idText, &id)) {
        hl_complain(word + ": bad control id '" + idText + "'");
        return nullptr;
    }
    HlControl *c = hl_findControl(dlg, id);
    if (!c) {
        hl_complain(word + ": dialog " + std::to_string(dlg_templateId(dlg)) + " has no control " + idText);
        return nullptr;
    }
    if (!c->enabled) {
        hl_complain(word + ": control " + idText + " is disabled");
        return nullptr;
    }
    return c;
}

// "WORD ID TEXT", with ID taken from a: the control, and TEXT unescaped
// into *text.
HlControl *textTarget(Dialog *dlg, const Args &a, const std::string &idText, std::string *text)
{
    if (!headless_unescape(a.rest, text)) {
        hl_complain(a.word + ": bad escape in '" + a.rest + "'");
        return nullptr;
    }
    return target(dlg, idText, a.word);
}

bool takesText(const HlControl &c) { return c.t->kind == CTL_EDIT; }

const char *kindName(CtlKind k)
{
    static const char *names[] = {"edit", "button", "check", "radio", "group", "static", "scrollbar", "combo", "icon"};
    return names[k];
}

// ---- the commands ---------------------------------------------------------

// A click as a mouse would make it: check boxes and radio buttons toggle
// themselves before the dialog hears of the click.
void clickControl(Dialog *dlg, Args a)
{
    const std::string idText = nextWord(&a.rest);
    if (!a.rest.empty()) {
        hl_complain("click: takes one control id");
        return;
    }
    HlControl *c = target(dlg, idText, a.word);
    if (!c)
        return;
    if (c->t->kind == CTL_CHECK) {
        c->checked = !c->checked;
    } else if (c->t->kind == CTL_RADIO) {
        for (HlControl &o : hl_controls(dlg))
            if (o.t->kind == CTL_RADIO)
                o.checked = false;
        c->checked = true;
    } else if (c->t->kind != CTL_BUTTON) {
        hl_complain("control " + std::to_string(c->t->id) + " cannot be clicked");
        return;
    }
    dlg->proc(dlg, DLG_COMMAND, static_cast<uintptr_t>(c->t->id), 0);
}

// "rclick ID [ITEM]": a right click on control ID (0: the window's
// surface); ITEM is picked in the menu that the click opens.
void rightClick(Dialog *dlg, Args a)
{
    const std::string idText = nextWord(&a.rest);
    int item = 0;
    if (!a.rest.empty() && (!parseInt(a.rest, &item) || item <= 0)) {
        hl_complain("rclick: bad menu item '" + a.rest + "'");
        return;
    }
    int id = 0;
    if (idText != "0") {
        const HlControl *c = target(dlg, idText, a.word);
        if (!c)
            return;
        id = c->t->id;
    }
    hl_pickInNextMenu(item);
    dlg_deliverRButton(dlg, id);
    if (item != 0 && !hl_menuOpened())
        hl_complain("rclick: no menu opened");
    hl_pickInNextMenu(0);
}

// Each character as typed, one after another.
void typeText(Dialog *dlg, Args a)
{
    const std::string idText = nextWord(&a.rest);
    std::string text;
    if (const HlControl *c = textTarget(dlg, a, idText, &text))
        for (const int id = c->t->id; unsigned char ch : text)
            dlg_deliverChar(dlg, id, ch);
}

// The whole text at once, as a paste would put it, with the caret at its end.
void pasteText(Dialog *dlg, Args a)
{
    const std::string idText = nextWord(&a.rest);
    std::string text;
    HlControl *c = textTarget(dlg, a, idText, &text);
    if (!c)
        return;
    if (!takesText(*c)) {
        hl_complain("set: control " + idText + " is not an edit box");
        return;
    }
    c->text = text;
    c->selStart = c->selEnd = static_cast<int>(text.size());
}

// "paste ID": the clipboard's text pasted into control ID, as typing.
void pasteClipboard(Dialog *dlg, Args a)
{
    const std::string idText = nextWord(&a.rest);
    if (!a.rest.empty()) {
        hl_complain("paste: takes one control id");
        return;
    }
    if (const HlControl *c = target(dlg, idText, a.word))
        dlg_deliverPaste(dlg, c->t->id, hl_clipboardText());
}

// "press KEY": one of the dialog's keys (F1 to F12, PageUp, PageDown,
// Ctrl+Up, Ctrl+Down), wherever the focus is; a key the dialog does not
// take does nothing here.
void pressKey(Dialog *dlg, Args a)
{
    static const struct {
        const char *name;
        unsigned key;
    } keys[] = {{"PageUp", DLG_KEY_PAGE_UP}, {"PageDown", DLG_KEY_PAGE_DOWN}, {"Ctrl+Up", DLG_KEY_CTRL_UP},
                {"Ctrl+Down", DLG_KEY_CTRL_DOWN}};
    int f = 0;
    if (a.rest.size() > 1 && a.rest[0] == 'F' && parseInt(a.rest.substr(1), &f) && f >= 1 && f <= 12) {
        dlg_deliverKey(dlg, DLG_KEY_F1 + static_cast<unsigned>(f - 1));
        return;
    }
    for (const auto &k : keys) {
        if (a.rest == k.name) {
            dlg_deliverKey(dlg, k.key);
            return;
        }
    }
    hl_complain("press: no key '" + a.rest + "' (F1 to F12, PageUp, PageDown, Ctrl+Up, Ctrl+Down)");
}

void chooseEntry(Dialog *dlg, Args a)
{
    const std::string idText = nextWord(&a.rest);
    HlControl *c = target(dlg, idText, a.word);
    if (!c)
        return;
    int n;
    if (c->t->kind != CTL_COMBO || !parseInt(a.rest, &n) || n < 0 || n >= static_cast<int>(c->entries.size())) {
        hl_complain("select: control " + idText + " has no entry '" + a.rest + "'");
        return;
    }
    c->selected = n;
    c->text = c->entries[static_cast<size_t>(n)];
}

void scrollBar(Dialog *dlg, Args a)
{
    const std::string idText = nextWord(&a.rest);
    HlControl *c = target(dlg, idText, a.word);
    if (!c)
        return;
    const unsigned code = a.rest == "up" ? unsigned{DLG_SB_LINEUP} : a.rest == "down" ? unsigned{DLG_SB_LINEDOWN}
                        : a.rest == "end" ? unsigned{DLG_SB_ENDSCROLL} : 99u;
    if (code == 99 || c->t->kind != CTL_SCROLLBAR)
        hl_complain("scroll: needs a scroll bar and up, down or end");
    else
        dlg->proc(dlg, DLG_VSCROLL, code, c->t->id);
}

void closeDialog(Dialog *dlg, Args a)
{
    if (noArgument(a))
        dlg->proc(dlg, DLG_CLOSE, 0, 0);
}

void dumpControls(Dialog *dlg, Args a)
{
    if (!noArgument(a))
        return;
    for (const HlControl &c : hl_controls(dlg))
        hl_out("ctl " + std::to_string(dlg_templateId(dlg)) + " " + std::to_string(c.t->id) + " " + kindName(c.t->kind) +
               " " + (c.enabled ? "1 " : "0 ") + (c.checked ? "1 " : "0 ") + headless_escape(c.text));
}

// What another program copied, for the program to paste.
void fillClipboard(Dialog *, Args a)
{
    std::string text;
    if (headless_unescape(a.rest, &text))
        hl_putOnClipboard(text);
    else
        hl_complain("clipboard: bad escape in '" + a.rest + "'");
}

void pauseInput(Dialog *, Args a)
{
    int ms;
    if (!parseInt(a.rest, &ms) || ms < 0)
        hl_complain("sleep: bad time '" + a.rest + "'");
    else
        hlin_pause(ms);
}

struct Command {
    const char *word;
    void (*run)(Dialog *dlg, Args a);
};

const Command commands[] = {
    {"click", clickControl},  // click ID
    {"rclick", rightClick},   // rclick ID [ITEM], ID 0 for the window's surface
    {"key", typeText},        // key ID TEXT
    {"set", pasteText},       // set ID TEXT
    {"paste", pasteClipboard}, // paste ID
    {"press", pressKey},      // press KEY
    {"select", chooseEntry},  // select ID N
    {"scroll", scrollBar},    // scroll ID up|down|end
    {"close", closeDialog},   // close
    {"dump", dumpControls},   // dump
    {"clipboard", fillClipboard}, // clipboard TEXT
    {"sleep", pauseInput},    // sleep MS
};

} // namespace

void hlproto_execute(const std::string &line)
{
    Dialog *dlg = hl_topmost();
    if (!dlg)
        return;
    std::string rest = line;
    const std::string word = nextWord(&rest);
    if (word.empty())
        return;
    for (const Command &c : commands) {
        if (word == c.word) {
            c.run(dlg, Args{word, rest});
            return;
        }
    }
    hl_complain("unknown command '" + word + "'");
}

std::string headless_escape(const std::string &text)
{
    std::string r;
    for (unsigned char c : text) {
        switch (c) {
        case '\r': r += "\\r"; break;
        case '\n': r += "\\n"; break;
        case '\b': r += "\\b"; break;
        case '\\': r += "\\\\"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                r += hex;
            } else {
                r += static_cast<char>(c);
            }
        }
    }
    return r;
}

bool headless_unescape(const std::string &in, std::string *out)
{
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        if (++i == in.size())
            return false;
        switch (in[i]) {
        case 'r': *out += '\r'; break;
        case 'n': *out += '\n'; break;
        case 'b': *out += '\b'; break;
        case '\\': *out += '\\'; break;
        case 'x': {
            if (i + 2 >= in.size())
                return false;
            auto hex = [](char h) { return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1; };
            int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            *out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}
