// A dialog of the layer as a Qt window: controls from the template, placed
// in dialog units, and input turned into the layer's messages.
#include "qtwindow.h"

#include "qttext.h"
#include "resources/ids.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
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

enum { CHAR_BACKSPACE = 8, CHAR_ENTER = 13, CHAR_DEL = 0x7F };
enum { NOT_A_CHARACTER = -1, NOT_LATIN1 = -2 };
enum { ESCAPE_ID = 2 };      // the id a dialog manager sends for Escape
enum { ARROWS_MIDDLE = 1 };  // the scroll bar's thumb stays here: only its arrows count
enum { ICON_SIZE = 32 };

// Controls that hold text the operator edits: typing goes only through the layer.
bool takesText(CtlKind kind) { return kind == CTL_EDIT || kind == CTL_COMBO; }

// Controls that let the mouse through to the window's surface.
bool mouseTransparent(CtlKind kind) { return kind == CTL_STATIC || kind == CTL_GROUP || kind == CTL_ICON; }

// The layer's character code of a key, NOT_A_CHARACTER for keys that stay
// with the widget, or NOT_LATIN1 for text the layer cannot take.
int charCode(const QKeyEvent &e)
{
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return NOT_A_CHARACTER;
    if (e.key() == Qt::Key_Backspace)
        return CHAR_BACKSPACE;
    if (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter)
        return CHAR_ENTER;
    const QString text = e.text();
    if (text.size() != 1 || text[0].unicode() < ' ' || text[0].unicode() == CHAR_DEL)
        return NOT_A_CHARACTER;
    const int code = text[0].unicode();
    return code <= 0xFF ? code : int{NOT_LATIN1};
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

QWidget *makeEdit(const CtlTemplate &t, QWidget *parent)
{
    if (!(t.style & CS_MULTILINE)) {
        auto *e = new QLineEdit(parent);
        e->setFrame(t.style & CS_BORDER);
        return e;
    }
    auto *e = new QPlainTextEdit(parent);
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
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (t.text && std::string(t.text) == std::to_string(IDI_VANTREL))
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

QComboBox *makeCombo(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

QIcon qtwindow_programIcon() { return QIcon(QStringLiteral(":/vantrel/vantrel_icon.xpm")); }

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

    for (int i = 0; i < t.count; ++i) {
        const CtlTemplate &c = t.controls[i];
        QWidget *w = makeControl(c);
        w->setObjectName(QString::number(c.id));
        controls[c.id] = Control{&c, w, {}};
        setControlText(c.id, c.text ? c.text : "");
    }

    // The template gives the size of the window's inside, and its place on
    // the owner's inside; a window without an owner is centred on the screen
    // when it is shown (QDialog does that for a window not placed before).
    const QSize inside(pixelsX(t.w), pixelsY(t.h));
    if (owner)
        setGeometry(QRect(owner->geometry().topLeft() + QPoint(pixelsX(t.x), pixelsY(t.y)), inside));
    else
        resize(inside);
    if (!(t.style & DS_SIZABLE))
        setFixedSize(inside);
}

// Rounded to the nearest pixel, as dialog managers convert units.
int DialogWindow::pixelsX(int units) const { return (units * baseX + 2) / 4; }

int DialogWindow::pixelsY(int units) const { return (units * baseY + 4) / 8; }

QRect DialogWindow::toPixels(int x, int y, int w, int h) const
{
    return QRect(QPoint(pixelsX(x), pixelsY(y)), QPoint(pixelsX(x + w) - 1, pixelsY(y + h) - 1));
}

QWidget *DialogWindow::makeControl(const CtlTemplate &t)
{
    QWidget *w = makeWidget(t);
    QRect r = toPixels(t.x, t.y, t.w, t.h);
    if (t.kind == CTL_COMBO) // the template's height includes the dropped-down list
        r.setHeight(std::min(r.height(), w->sizeHint().height()));
    w->setGeometry(r);
    if (!(t.style & CS_TABSTOP))
        w->setFocusPolicy(static_cast<Qt::FocusPolicy>(w->focusPolicy() & ~Qt::TabFocus));
    if (mouseTransparent(t.kind)) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        w->setAttribute(Qt::WA_NoMousePropagation);
        watchInput(w, t.id);
    }
    return w;
}

QWidget *DialogWindow::makeWidget(const CtlTemplate &t)
{
    switch (t.kind) {
    case CTL_EDIT: return makeEdit(t, this);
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
        b = new QRadioButton(this);
        b->setAutoExclusive(false); // clicked() groups them; the program sets each as it likes
    }
    connect(b, &QAbstractButton::clicked, this, [this, id = t.id] { clicked(id); });
    return b;
}

// A click as the control reports it: a check box has already changed; a
// radio button checks itself and clears the other radio buttons of the
// dialog, which form one group.
void DialogWindow::clicked(int id)
{
    if (controls.at(id).t->kind == CTL_RADIO)
        for (const auto &[otherId, c] : controls)
            if (c.t->kind == CTL_RADIO)
                static_cast<QRadioButton *>(c.w)->setChecked(otherId == id);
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

void DialogWindow::setControlText(int id, const std::string &text)
{
    Control &c = controls.at(id);
    if (QWidget *e = editOf(id))
        qttext_setEditText(e, text);
    else if (auto *b = qobject_cast<QAbstractButton *>(c.w))
        b->setText(qttext_toWidget(text));
    else if (auto *g = qobject_cast<QGroupBox *>(c.w))
        g->setTitle(qttext_toWidget(text));
    else if (c.t->kind == CTL_STATIC)
        static_cast<QLabel *>(c.w)->setText(qttext_toWidget(text));
    else
        c.text = text;
}

std::string DialogWindow::controlText(int id) const
{
    const Control &c = controls.at(id);
    if (QWidget *e = editOf(id))
        return qttext_editText(e);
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

void DialogWindow::stopRunning()
{
    sockets.endAll();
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
    if (ch != NOT_LATIN1 && !dlg->ended)
        dlg_deliverChar(dlg, id, ch);
    // An edit box gets its characters only from the layer; other controls
    // keep their own use of a key (Space clicks a button).
    return takesText(controls.at(id).t->kind);
}

void DialogWindow::scrolled(int id, int action)
{
    static_cast<QScrollBar *>(control(id))->setSliderPosition(ARROWS_MIDDLE);
    unsigned code;
    if (action == QAbstractSlider::SliderSingleStepSub)
        code = DLG_SB_LINEUP;
    else if (action == QAbstractSlider::SliderSingleStepAdd)
        code = DLG_SB_LINEDOWN;
    else
        return;
    scrollingBar = id;
    send(DLG_VSCROLL, code, id);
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
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool DialogWindow::keyEvent(int id, QEvent *event)
{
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
    for (QChar q : static_cast<QInputMethodEvent *>(event)->commitString())
        if (q.unicode() >= ' ' && q.unicode() <= 0xFF && q.unicode() != CHAR_DEL && !dlg->ended)
            dlg_deliverChar(dlg, id, q.unicode());
    return true;
}

bool DialogWindow::mouseEvent(int id, QMouseEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        endScrolling(id);
        return false;
    }
    // The control goes on with the press as it does by itself: buttons and
    // scroll bars ignore the right button, edit boxes open their context menu.
    if (event->button() == Qt::RightButton && controls.at(id).w->isEnabled() && !dlg->ended)
        dlg_deliverRButton(dlg, id);
    return false;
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
    switch (event->key()) {
    case Qt::Key_Escape:
        if (dlg_control(dlg, ESCAPE_ID))
            send(DLG_COMMAND, ESCAPE_ID, 0);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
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
    if (!dlg->ended)
        dlg_deliverRButton(dlg, 0);
}

void DialogWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    send(DLG_SIZE, 0, 0);
}
