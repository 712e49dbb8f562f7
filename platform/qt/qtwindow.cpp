// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog of the layer as a Qt window: controls from the template, placed
// in dialog units, and input turned into the layer's messages.
#include "qtwindow.h"

#include "qtaccessible.h"
#include "qtedit.h"
#include "qttext.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

namespace {

enum { NOT_A_CHARACTER = -1, NOT_LATIN1 = -2 };
enum { ARROWS_MIDDLE = 1 };  // the scroll bar's thumb stays here: only its arrows count
enum { ICON_SIZE = 32 };
enum { MAX_RADIO_SHORTCUT = 9 }; // Alt+1 to Alt+9

// Controls that hold text the operator edits: typing goes only through the layer.
bool takesText(CtlKind kind) { return kind == CTL_EDIT || kind == CTL_COMBO; }

// Controls that are part of the window's surface: they take no input of
// their own, and a press on them goes on to the window (a label's tooltip
// still shows).
bool surfaceKind(CtlKind kind) { return kind == CTL_STATIC || kind == CTL_GROUP || kind == CTL_ICON; }

// The layer's character code of a key, NOT_A_CHARACTER for keys that stay
// with the widget, or NOT_LATIN1 for text the layer cannot take.
int charCode(const QKeyEvent &e)
{
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return NOT_A_CHARACTER;
    if (e.key() == Qt::Key_Backspace)
        return DLG_CHAR_BACKSPACE;
    if (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter)
        return DLG_CHAR_ENTER;
    const QString text = e.text();
    if (text.size() != 1 || text[0].unicode() < ' ' || text[0].unicode() == DLG_CHAR_DELETE)
        return NOT_A_CHARACTER;
    const int code = text[0].unicode();
    return code <= 0xFF ? code : int{NOT_LATIN1};
}

// Shift+F10, which desktops give the same meaning as the menu key.
bool isMenuShortcut(const QKeyEvent &e) { return e.key() == Qt::Key_F10 && e.modifiers() == Qt::ShiftModifier; }

// The layer's DLG_KEY code of a key, or 0 when it is none of the dialog's
// keys (dialog.h): F1 to F12 alone, Page Up and Page Down alone, Ctrl+Up
// and Ctrl+Down.
unsigned dialogKey(const QKeyEvent &e)
{
    const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && e.key() >= Qt::Key_F1 && e.key() <= Qt::Key_F12)
        return DLG_KEY_F1 + static_cast<unsigned>(e.key() - Qt::Key_F1);
    if (mods == Qt::NoModifier && e.key() == Qt::Key_PageUp)
        return DLG_KEY_PAGE_UP;
    if (mods == Qt::NoModifier && e.key() == Qt::Key_PageDown)
        return DLG_KEY_PAGE_DOWN;
    if (mods == Qt::ControlModifier && e.key() == Qt::Key_Up)
        return DLG_KEY_CTRL_UP;
    if (mods == Qt::ControlModifier && e.key() == Qt::Key_Down)
        return DLG_KEY_CTRL_DOWN;
    return 0;
}

Qt::WindowFlags flagsFor(unsigned style)
{
    Qt::WindowFlags f = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Window managers give minimise and maximise boxes to normal windows only.
    f |= (style & DS_MINMAX) ? Qt::Window | Qt::WindowMinMaxButtonsHint : Qt::Dialog;
    if (style & DS_SYSMODAL)
        f |= Qt::WindowStaysOnTopHint;
    return f;
}

// A bounded edit keeps no undo history (dialog.h).
QWidget *makeEdit(const CtlTemplate &t, QWidget *parent, const PasteHandler &paste)
{
    const bool undo = !(t.style & CS_BOUNDED);
    if (!(t.style & CS_MULTILINE)) {
        auto *e = new LayerLineEdit(parent, paste, undo);
        e->setFrame(t.style & CS_BORDER);
        e->setReadOnly(t.style & CS_READONLY);
        return e;
    }
    auto *e = new LayerPlainEdit(parent, paste);
    e->setUndoRedoEnabled(undo);
    e->setReadOnly(t.style & CS_READONLY);
    e->setLineWrapMode((t.style & CS_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    e->setVerticalScrollBarPolicy((t.style & CS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e->setTabChangesFocus(true);
    e->document()->setDocumentMargin(1); // a line fits a box one line high
    if (!(t.style & CS_BORDER))
        e->setFrameShape(QFrame::NoFrame);
    return e;
}

QLabel *makeLabel(const CtlTemplate &t, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(((t.style & CS_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    return l;
}

QLabel *makeIcon(const CtlTemplate &t, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setAlignment((t.style & CS_CENTER) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    if (t.style & CS_BORDER)
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The program has one icon, its own: every icon control shows it.
    if (t.text && *t.text)
        l->setPixmap(qtwindow_programIcon().pixmap(ICON_SIZE, ICON_SIZE));
    return l;
}

// A frame whose line runs through the middle of its title, so that the
// controls placed inside it by the template sit inside the frame.
QGroupBox *makeGroup(QWidget *parent)
{
    auto *g = new QGroupBox(parent);
    g->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
                                    "QGroupBox::title { subcontrol-origin: margin; left: 0.5em; padding: 0 0.2em; }"));
    return g;
}

QScrollBar *makeArrows(QWidget *parent)
{
    auto *bar = new QScrollBar(Qt::Vertical, parent);
    bar->setRange(ARROWS_MIDDLE - 1, ARROWS_MIDDLE + 1);
    bar->setPageStep(1);
    bar->setValue(ARROWS_MIDDLE);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    return bar;
}

// The edit field shows the chosen entry (and carries the list's name for a
// screen reader); it takes no text of the operator's.
QComboBox *makeCombo(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setReadOnly(true);
    return c;
}

} // namespace

QIcon qtwindow_programIcon()
{
    // Every size drawn, each read for its size, so that each use picks the
    // image drawn for it rather than a scaled one.
    QIcon icon;
    QDirIterator images(QStringLiteral(":/vantrel/icon"), {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (images.hasNext())
        icon.addFile(images.next());
    return icon;
}

DialogWindow::DialogWindow(Dialog *d, DialogWindow *owner)
    : QDialog(owner, flagsFor(d->tpl->style)), dlg(d),
      sockets(this, [this](int fd, unsigned ready) { send(DLG_SOCKET, static_cast<uintptr_t>(fd), static_cast<intptr_t>(ready)); })
{
    const DlgTemplate &t = *d->tpl;
    setObjectName(QString::number(t.id));
    setWindowTitle(qttext_toWidget(t.caption ? t.caption : ""));
    const QFontMetrics fm(font());
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX = (letters / 26 + 1) / 2;
    baseY = fm.height();

    int radios = 0;
    for (int i = 0; i < t.count; ++i) {
        const CtlTemplate &c = t.controls[i];
        QWidget *w = makeControl(c);
        w->setObjectName(QString::number(c.id));
        const bool numbered = c.kind == CTL_RADIO && !(c.style & CS_TABSTOP) && radios < MAX_RADIO_SHORTCUT;
        controls[c.id] = Control{&c, w, {}, numbered ? ++radios : 0};
        setControlText(c.id, c.text ? c.text : "");
        nameControl(c, i > 0 ? &t.controls[i - 1] : nullptr);
        if (const int box = c.kind == CTL_SCROLLBAR ? arrowsBox(c.id) : 0)
            followArrowsBox(c.id, box);
    }
    widenForIndicators();
    templateSize = QSize(pixelsX(t.w), pixelsY(t.h));

    // The template gives the size of the window's inside, and its place on
    // the owner's inside; a window without an owner is centred on the screen
    // when it is shown (QDialog does that for a window not placed before).
    if (owner)
        setGeometry(QRect(owner->geometry().topLeft() + QPoint(pixelsX(t.x), pixelsY(t.y)), templateSize));
    else
        resize(templateSize);
    if (t.style & DS_SIZABLE)
        setMinimumSize(templateSize);
    else
        setFixedSize(templateSize);
    placeControls();
}

// Rounded to the nearest pixel, as dialog managers convert units.
int DialogWindow::pixelsX(int units) const { return (units * baseX + 2) / 4; }

int DialogWindow::pixelsY(int units) const { return (units * baseY + 4) / 8; }

QRect DialogWindow::toPixels(int x, int y, int w, int h) const
{
    return QRect(QPoint(pixelsX(x), pixelsY(y)), QPoint(pixelsX(x + w) - 1, pixelsY(y + h) - 1));
}

// A check box or radio button draws its indicator in pixels of the style,
// which take more room beside the text than the template's dialog manager
// gave them; the horizontal unit grows by whole pixels until each one's
// indicator and text fit. The layout keeps its proportions.
void DialogWindow::widenForIndicators()
{
    for (const auto &[id, c] : controls)
        if ((c.t->kind == CTL_CHECK || c.t->kind == CTL_RADIO) && c.t->w > 0)
            baseX = std::max(baseX, (4 * c.w->sizeHint().width() + c.t->w - 1) / c.t->w);
}

// Each control at its place in the template, with the room the window has
// beyond its template size given as the control's style says (dialog.h).
void DialogWindow::placeControls()
{
    const QSize extra = (size() - templateSize).expandedTo(QSize(0, 0));
    for (const auto &[id, c] : controls) {
        QRect r = toPixels(c.t->x, c.t->y, c.t->w, c.t->h);
        if (c.t->kind == CTL_COMBO) // the template's height includes the dropped-down list
            r.setHeight(std::min(r.height(), c.w->sizeHint().height()));
        const unsigned s = c.t->style;
        r.adjust((s & CS_MOVE_X) ? extra.width() : 0, (s & CS_MOVE_Y) ? extra.height() : 0,
                 (s & (CS_MOVE_X | CS_GROW_W)) ? extra.width() : 0, (s & (CS_MOVE_Y | CS_GROW_H)) ? extra.height() : 0);
        c.w->setGeometry(r);
    }
}

QWidget *DialogWindow::makeControl(const CtlTemplate &t)
{
    QWidget *w = makeWidget(t);
    if (!(t.style & CS_TABSTOP))
        w->setFocusPolicy(static_cast<Qt::FocusPolicy>(w->focusPolicy() & ~Qt::TabFocus));
    if (!surfaceKind(t.kind)) {
        w->setAttribute(Qt::WA_NoMousePropagation);
        watchInput(w, t.id);
    }
    return w;
}

// The name a screen reader gives the control (dialog.h): a box takes the
// text of the label or group box before it, and the label then points at
// the box. Buttons, group boxes and labels are named by their own text.
void DialogWindow::nameControl(const CtlTemplate &t, const CtlTemplate *before)
{
    if (t.name || !takesText(t.kind) || !before || (before->kind != CTL_STATIC && before->kind != CTL_GROUP)) {
        if (t.name && t.kind != CTL_STATIC)
            setName(t.id, qttext_toWidget(t.name));
        return;
    }
    setName(t.id, qttext_toWidget(before->text ? before->text : ""));
    if (before->kind == CTL_STATIC)
        static_cast<QLabel *>(control(before->id))->setBuddy(control(t.id));
}

// A list box is read through its edit field, which has the focus, so both
// carry the name.
void DialogWindow::setName(int id, const QString &name)
{
    control(id)->setAccessibleName(name);
    if (QWidget *edit = editOf(id); edit && edit != control(id))
        edit->setAccessibleName(name);
}

// The number that the box before the arrows holds is their value: each
// change of the box's text is told to assistive technology.
void DialogWindow::followArrowsBox(int arrowsId, int boxId)
{
    QWidget *arrows = control(arrowsId);
    auto changed = [this, arrows, boxId] { qtaccessible_arrowsChanged(arrows, dlg_getUInt(dlg, boxId)); };
    if (auto *plain = qobject_cast<QPlainTextEdit *>(control(boxId)))
        connect(plain, &QPlainTextEdit::textChanged, this, changed);
    else if (auto *line = qobject_cast<QLineEdit *>(control(boxId)))
        connect(line, &QLineEdit::textChanged, this, changed);
}

QWidget *DialogWindow::makeWidget(const CtlTemplate &t)
{
    switch (t.kind) {
    case CTL_EDIT: return makeEdit(t, this, [this, id = t.id](const QString &text) { pasteText(id, text); });
    case CTL_BUTTON:
    case CTL_CHECK:
    case CTL_RADIO: return makeButton(t);
    case CTL_GROUP: return makeGroup(this);
    case CTL_STATIC: return makeLabel(t, this);
    case CTL_SCROLLBAR: {
        QScrollBar *bar = makeArrows(this);
        connect(bar, &QScrollBar::actionTriggered, this, [this, id = t.id](int action) { scrolled(id, action); });
        return bar;
    }
    case CTL_COMBO: return makeCombo(this);
    case CTL_ICON: break;
    }
    return makeIcon(t, this);
}

QAbstractButton *DialogWindow::makeButton(const CtlTemplate &t)
{
    QAbstractButton *b;
    if (t.kind == CTL_BUTTON) {
        auto *push = new QPushButton(this);
        push->setAutoDefault(false); // no button is the default: Enter clicks nothing
        b = push;
    } else if (t.kind == CTL_CHECK) {
        b = new QCheckBox(this);
    } else {
        // The dialog's radio buttons are one group: a click or an arrow key
        // chooses one and clears the others, and a screen reader hears them
        // as radio buttons of one group.
        b = new QRadioButton(this);
        b->setAutoExclusive(true);
    }
    connect(b, &QAbstractButton::clicked, this, [this, id = t.id] { clicked(id); });
    return b;
}

// A click as the control reports it: a check box has already changed; a
// radio button is chosen and clears the other radio buttons of the dialog,
// also those that the program had set beside it.
void DialogWindow::clicked(int id)
{
    if (controls.at(id).t->kind == CTL_RADIO)
        for (const auto &[otherId, c] : controls)
            if (c.t->kind == CTL_RADIO && otherId != id)
                static_cast<QRadioButton *>(c.w)->setChecked(false);
    send(DLG_COMMAND, static_cast<uintptr_t>(id), 0);
}

// Keys go to the control (a combo box passes them on to its edit field);
// the mouse goes to the part under it: a multi-line edit's viewport, a combo
// box's edit field or arrow.
void DialogWindow::watchInput(QWidget *w, int id)
{
    std::vector<QWidget *> mouseParts{w};
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
        mouseParts = {area->viewport()};
    else if (auto *c = qobject_cast<QComboBox *>(w))
        mouseParts.push_back(c->lineEdit());
    w->installEventFilter(this);
    keyIds[w] = id;
    for (QWidget *part : mouseParts) {
        part->installEventFilter(this);
        mouseIds[part] = id;
    }
}

QWidget *DialogWindow::control(int id) const { return controls.at(id).w; }

const CtlTemplate &DialogWindow::controlTemplate(int id) const { return *controls.at(id).t; }

QWidget *DialogWindow::editOf(int id) const
{
    const Control &c = controls.at(id);
    if (c.t->kind == CTL_COMBO)
        return static_cast<QComboBox *>(c.w)->lineEdit();
    return c.t->kind == CTL_EDIT ? c.w : nullptr;
}

const CtlTemplate *DialogWindow::templateOf(const QObject *w) const
{
    const auto it = controls.find(w->objectName().toInt());
    return it != controls.end() && it->second.w == w ? it->second.t : nullptr;
}

int DialogWindow::arrowsBox(int id) const
{
    const DlgTemplate &t = *dlg->tpl;
    for (int i = 1; i < t.count; ++i)
        if (t.controls[i].id == id)
            return (t.controls[i].style & CS_SPIN) && t.controls[i - 1].kind == CTL_EDIT ? t.controls[i - 1].id : 0;
    return 0;
}

void DialogWindow::pressArrow(int id, unsigned code)
{
    if (code == DLG_SB_ENDSCROLL) {
        endScrolling(id);
        return;
    }
    scrollingBar = id;
    send(DLG_VSCROLL, code, id);
}

int DialogWindow::editId(const QWidget *w) const
{
    const auto it = controls.find(w->objectName().toInt());
    return it != controls.end() && it->second.t->kind == CTL_EDIT && it->second.w == w ? it->first : 0;
}

void DialogWindow::setControlText(int id, const std::string &text)
{
    Control &c = controls.at(id);
    if (QWidget *e = editOf(id))
        qttext_setEditText(e, text);
    else if (c.number)
        showOnRadio(c, text);
    else if (auto *b = qobject_cast<QAbstractButton *>(c.w))
        b->setText(qttext_toWidget(text));
    else if (auto *g = qobject_cast<QGroupBox *>(c.w))
        g->setTitle(qttext_toWidget(text));
    else if (c.t->kind == CTL_STATIC)
        showInLabel(c, text);
    else
        c.text = text;
}

// A label with a name of its own is read as its name and what it shows
// ("Busy mark: Busy"), or as its name alone while it shows nothing. A quiet
// label keeps its name, so that a screen reader does not speak each change,
// and tells what it shows as its description.
void DialogWindow::showInLabel(const Control &c, const std::string &text)
{
    const QString shown = qttext_toWidget(text);
    auto *label = static_cast<QLabel *>(c.w);
    const QString before = label->text();
    label->setText(shown);
    if ((c.t->style & CS_LIVE) && c.t->name && shown != before)
        qtaccessible_statusChanged(label, before);
    if (!c.t->name)
        return;
    const QString name = qttext_toWidget(c.t->name);
    if (c.t->style & CS_QUIET) {
        if (c.w->accessibleName() != name)
            c.w->setAccessibleName(name);
        c.w->setAccessibleDescription(shown.trimmed());
    } else {
        c.w->setAccessibleName(shown.trimmed().isEmpty() ? name : name + QStringLiteral(": ") + shown);
    }
}

// A numbered radio button shows its number before its text, as the
// shortcut Alt+number ("&1 Network Off"); its name is the text alone.
void DialogWindow::showOnRadio(Control &c, const std::string &text)
{
    const QString shown = qttext_toWidget(text);
    c.text = text;
    c.w->setAccessibleName(shown);
    static_cast<QAbstractButton *>(c.w)->setText(QStringLiteral("&%1 ").arg(c.number) + QString(shown).replace(u'&', QStringLiteral("&&")));
}

std::string DialogWindow::controlText(int id) const
{
    const Control &c = controls.at(id);
    if (QWidget *e = editOf(id))
        return qttext_editText(e);
    if (c.number)
        return c.text;
    if (auto *b = qobject_cast<QAbstractButton *>(c.w))
        return qttext_fromWidget(b->text());
    if (auto *g = qobject_cast<QGroupBox *>(c.w))
        return qttext_fromWidget(g->title());
    if (c.t->kind == CTL_STATIC)
        return qttext_fromWidget(static_cast<QLabel *>(c.w)->text());
    return c.text;
}

void DialogWindow::setTimer(int timerId, int periodMs)
{
    QTimer *&timer = timers[timerId];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timerId] { send(DLG_TIMER, static_cast<uintptr_t>(timerId), 0); });
    }
    timer->start(periodMs);
}

void DialogWindow::watchSocket(int fd, unsigned events) { sockets.watch(fd, events); }

void DialogWindow::runUntilEnded()
{
    QEventLoop l;
    loop = &l;
    // Only stopRunning() ends this loop: the program never runs the
    // application's own loop, so nothing else can quit it.
    if (!dlg->ended)
        l.exec();
    loop = nullptr;
}

// The window goes at once; it is destroyed when its run returns.
void DialogWindow::stopRunning()
{
    sockets.endAll();
    hide();
    if (loop)
        loop->quit();
}

void DialogWindow::send(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (!dlg->ended)
        dlg->proc(dlg, msg, wParam, lParam);
}

bool DialogWindow::typed(int id, const QKeyEvent *event)
{
    const int ch = charCode(*event);
    if (ch == NOT_A_CHARACTER)
        return false;
    if (ch != NOT_LATIN1)
        dlg_deliverChar(dlg, id, ch);
    // An edit box gets its characters only from the layer; other controls
    // keep their own use of a key (Space clicks a button).
    return takesText(controls.at(id).t->kind);
}

void DialogWindow::scrolled(int id, int action)
{
    static_cast<QScrollBar *>(control(id))->setSliderPosition(ARROWS_MIDDLE);
    if (action == QAbstractSlider::SliderSingleStepSub)
        pressArrow(id, DLG_SB_LINEUP);
    else if (action == QAbstractSlider::SliderSingleStepAdd)
        pressArrow(id, DLG_SB_LINEDOWN);
}

bool DialogWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        if (const auto it = keyIds.find(watched); it != keyIds.end())
            return keyEvent(it->second, event);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        if (const auto it = mouseIds.find(watched); it != mouseIds.end())
            return mouseEvent(it->second, static_cast<QMouseEvent *>(event));
        break;
    case QEvent::ContextMenu:
        if (const auto it = keyIds.find(watched); it != keyIds.end())
            return menuKey(it->second, static_cast<QContextMenuEvent *>(event));
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// The dialog's own keys come first; a key it does not take goes on.
bool DialogWindow::dialogTakesKey(const QKeyEvent &event)
{
    const unsigned key = dialogKey(event);
    return key != 0 && !dlg->ended && dlg_deliverKey(dlg, key);
}

bool DialogWindow::keyEvent(int id, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && dialogTakesKey(*static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::KeyPress && isMenuShortcut(*static_cast<QKeyEvent *>(event))) {
        QWidget *w = control(id);
        const QPoint at = w->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, w->mapToGlobal(at));
        QCoreApplication::sendEvent(w, &menu);
        return true;
    }
    if (event->type() == QEvent::KeyPress)
        return typed(id, static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::KeyRelease) {
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
            endScrolling(id);
        return false;
    }
    // Text composed by an input method arrives instead of keys.
    if (!takesText(controls.at(id).t->kind))
        return false;
    typeText(id, static_cast<QInputMethodEvent *>(event)->commitString());
    return true;
}

void DialogWindow::pasteText(int id, const QString &text)
{
    std::string bytes;
    for (QChar q : text)
        if (q.unicode() <= 0xFF)
            bytes += static_cast<char>(q.unicode());
    dlg_deliverPaste(dlg, id, bytes);
}

void DialogWindow::typeText(int id, const QString &text)
{
    for (QChar q : text) {
        const char16_t u = q.unicode();
        if ((u >= ' ' && u <= 0xFF && u != DLG_CHAR_DELETE) || u == DLG_CHAR_BACKSPACE)
            dlg_deliverChar(dlg, id, u);
    }
}

bool DialogWindow::mouseEvent(int id, QMouseEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        endScrolling(id);
        return false;
    }
    // The control goes on with the press as it does by itself: buttons and
    // scroll bars ignore the right button, edit boxes open their context menu.
    if (event->button() == Qt::RightButton && controls.at(id).w->isEnabled())
        dlg_deliverRButton(dlg, id);
    return false;
}

// The menu key stands in for the right button: on a control
// with a procedure of its own it is that control's right click, on any
// other control but an edit box (which shows its own menu) a right click on
// the window's surface. So everything a right click opens can be reached
// from the keyboard.
bool DialogWindow::menuKey(int id, const QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Keyboard || takesText(controls.at(id).t->kind))
        return false;
    dlg_deliverRButton(dlg, dlg->ctlProcs.count(id) ? id : 0);
    return true;
}

void DialogWindow::endScrolling(int id)
{
    if (id != scrollingBar)
        return;
    scrollingBar = 0;
    send(DLG_VSCROLL, DLG_SB_ENDSCROLL, id);
}

void DialogWindow::closeEvent(QCloseEvent *event)
{
    // The close box only asks; the procedure ends the dialog if it wants to.
    event->ignore();
    send(DLG_CLOSE, 0, 0);
}

void DialogWindow::keyPressEvent(QKeyEvent *event)
{
    if (dialogTakesKey(*event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        dlg_deliverDialogKey(dlg, DLG_CHAR_ESCAPE);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: // the focused control had it as a typed character
        break;
    default:
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DialogWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    dlg_deliverRButton(dlg, 0);
}

void DialogWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeControls();
    send(DLG_SIZE, 0, 0);
}
