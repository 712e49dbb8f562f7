// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt backend's function table: dialogs as DialogWindow, control
// operations on their widgets, watched descriptors, message boxes, pop-up
// menus, the clipboard, the help page and the wake-up of the main thread's
// event loop.
#include "dialog_qt.h"

#include "platform/dialog_backend.h"
#include "platform/mainthread.h"
#include "qtaccessible.h"
#include "qttext.h"
#include "qtwindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QScreen>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

enum : unsigned { MB_ICONMASK = 0xF0 }; // the icon field of a message box style

std::vector<std::string> *boxRecord = nullptr; // set by tests: boxes are recorded, not shown

DialogWindow *win(Dialog *dlg) { return static_cast<DialogWindow *>(dlg->impl); }

QComboBox *combo(Dialog *dlg, int id) { return qobject_cast<QComboBox *>(win(dlg)->control(id)); }

QAbstractButton *button(Dialog *dlg, int id) { return qobject_cast<QAbstractButton *>(win(dlg)->control(id)); }

void qtCreate(Dialog *dlg) { dlg->impl = new DialogWindow(dlg, dlg->owner ? win(dlg->owner) : nullptr); }

void qtShow(Dialog *dlg)
{
    DialogWindow *w = win(dlg);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    w->activateWindow();
}

void qtRunUntilEnded(Dialog *dlg) { win(dlg)->runUntilEnded(); }

// The pop-up menu that is open, and the dialog it belongs to: a dialog that
// ends closes its menu, which then picks nothing.
QMenu *openMenu = nullptr;
Dialog *openMenuOf = nullptr;

void qtEnded(Dialog *dlg)
{
    if (openMenu && openMenuOf == dlg)
        openMenu->close();
    win(dlg)->stopRunning();
}

// The owner gets the keyboard back, as a modal dialog's end gives it.
void qtDestroy(Dialog *dlg)
{
    delete win(dlg);
    dlg->impl = nullptr;
    if (dlg->owner && dlg->owner->impl)
        win(dlg->owner)->activateWindow();
}

void qtSetText(Dialog *dlg, int id, const std::string &text) { win(dlg)->setControlText(id, text); }

std::string qtGetText(Dialog *dlg, int id) { return win(dlg)->controlText(id); }

int qtTextLength(Dialog *dlg, int id)
{
    if (QWidget *e = win(dlg)->editOf(id))
        return qttext_editLength(e);
    return static_cast<int>(win(dlg)->controlText(id).size());
}

void qtEnable(Dialog *dlg, int id, bool on) { win(dlg)->control(id)->setEnabled(on); }

bool qtIsEnabled(Dialog *dlg, int id) { return win(dlg)->control(id)->isEnabled(); }

// The program sets each radio button as it likes (it may clear them all, or
// set two), which the group itself never does: the button leaves its group
// for the moment.
void qtCheck(Dialog *dlg, int id, bool on)
{
    QAbstractButton *b = button(dlg, id);
    if (!b || !b->isCheckable())
        return;
    const bool grouped = b->autoExclusive();
    b->setAutoExclusive(false);
    b->setChecked(on);
    b->setAutoExclusive(grouped);
}

bool qtIsChecked(Dialog *dlg, int id)
{
    QAbstractButton *b = button(dlg, id);
    return b && b->isChecked();
}

void qtListAdd(Dialog *dlg, int id, const std::string &entry)
{
    QComboBox *c = combo(dlg, id);
    if (!c)
        return;
    // A combo box chooses the first entry added to an empty list by itself;
    // here adding an entry chooses nothing.
    const int selected = c->currentIndex();
    const QString editText = c->currentText();
    c->addItem(qttext_toWidget(entry));
    if (selected < 0) {
        c->setCurrentIndex(-1);
        c->setEditText(editText);
    }
    // The dropped-down list shows every entry whole, also where the box is
    // narrower than its longest entry (a serial device's name).
    QAbstractItemView *list = c->view();
    const int whole = list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width() + 2 * list->frameWidth();
    list->setMinimumWidth(std::max(list->minimumWidth(), whole));
}

void qtListSelect(Dialog *dlg, int id, int index)
{
    if (QComboBox *c = combo(dlg, id))
        c->setCurrentIndex(index);
}

int qtListSelection(Dialog *dlg, int id)
{
    QComboBox *c = combo(dlg, id);
    return c ? c->currentIndex() : -1;
}

int qtListCount(Dialog *dlg, int id)
{
    QComboBox *c = combo(dlg, id);
    return c ? c->count() : 0;
}

void qtFocus(Dialog *dlg, int id) { win(dlg)->control(id)->setFocus(Qt::OtherFocusReason); }

void qtEditSetSel(Dialog *dlg, int id, int start, int end)
{
    if (QWidget *e = win(dlg)->editOf(id))
        qttext_selectInEdit(e, start, end);
}

void qtEditGetSel(Dialog *dlg, int id, int *start, int *end)
{
    *start = *end = 0;
    if (QWidget *e = win(dlg)->editOf(id))
        qttext_editSelection(e, start, end);
}

// A widget shows the program's changes and the operator's alike.
void qtEditReplaceSel(Dialog *dlg, int id, const std::string &text)
{
    if (QWidget *e = win(dlg)->editOf(id))
        qttext_replaceEditSelection(e, text);
}

void qtEditDropFront(Dialog *dlg, int id, int count)
{
    if (QWidget *e = win(dlg)->editOf(id))
        qttext_dropFront(e, count);
}

void qtSetTimer(Dialog *dlg, int timerId, int periodMs) { win(dlg)->setTimer(timerId, periodMs); }

void qtWatchSocket(Dialog *dlg, int fd, unsigned events) { win(dlg)->watchSocket(fd, events); }

void qtShowRoundTrip(Dialog *dlg, int id, double ms)
{
    win(dlg)->control(id)->setToolTip(QStringLiteral("Round trip: %1 ms").arg(ms, 0, 'f', 2));
}

// A tooltip shows plain text, its lines as the tip breaks them: one that Qt
// would take for markup (a message's "<B>") is given as its markup. A
// screen reader gets the tip in one piece, its line breaks as blanks.
void qtSetTip(Dialog *dlg, int id, const std::string &tip)
{
    QWidget *w = win(dlg)->control(id);
    const QString text = QString::fromLatin1(tip);
    w->setToolTip(Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text);
    w->setAccessibleDescription(QString(text).replace(u'\n', u' '));
}

void qtSetCaption(Dialog *dlg, const std::string &caption) { win(dlg)->setWindowTitle(qttext_toWidget(caption)); }

bool qtGetPlace(Dialog *dlg, DlgPlace *place)
{
    DialogWindow *w = win(dlg);
    const QRect r = w->isMaximized() ? w->normalGeometry() : w->geometry();
    *place = DlgPlace{r.x(), r.y(), r.width(), r.height(), w->isMaximized()};
    return r.isValid();
}

// A place on no screen (one unplugged since) is given up: the window opens
// where the desktop puts it.
void qtSetPlace(Dialog *dlg, const DlgPlace &place)
{
    DialogWindow *w = win(dlg);
    const QRect r = QRect(place.x, place.y, place.w, place.h);
    bool onAScreen = false;
    for (const QScreen *s : QGuiApplication::screens())
        onAScreen = onAScreen || s->availableGeometry().intersects(r);
    if (onAScreen)
        w->setGeometry(QRect(r.topLeft(), r.size().expandedTo(w->minimumSize())));
    else
        w->resize(r.size().expandedTo(w->minimumSize()));
    if (place.maximised)
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
}

int qtMessageBox(Dialog *owner, const std::string &text, const std::string &caption, unsigned style)
{
    if (boxRecord) {
        boxRecord->push_back(caption + ": " + text);
        return IDOK;
    }
    const QMessageBox::Icon icon = (style & MB_ICONMASK) == MB_ICONEXCLAMATION ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(icon, qttext_toWidget(caption), qttext_toWidget(text), QMessageBox::Ok, owner ? win(owner) : nullptr);
    box.exec();
    return IDOK;
}

bool qtOpenHelp(const std::string &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
}

// A menu opens at the pointer when the mouse opened it, over the window;
// opened from the keyboard, at the middle of the focused control.
QPoint menuPlace(QWidget *w)
{
    const QPoint pointer = QCursor::pos();
    if (w->rect().contains(w->mapFromGlobal(pointer)))
        return pointer;
    QWidget *focused = w->focusWidget() ? w->focusWidget() : w;
    return focused->mapToGlobal(focused->rect().center());
}

int qtPopupMenu(Dialog *dlg, const DlgMenuItem *items, int count)
{
    QMenu menu(win(dlg));
    for (int i = 0; i < count; ++i)
        menu.addAction(qttext_toWidget(items[i].text))->setData(items[i].id);
    QMenu *const outer = std::exchange(openMenu, &menu);
    Dialog *const outerOf = std::exchange(openMenuOf, dlg);
    const QAction *picked = menu.exec(menuPlace(win(dlg)));
    openMenu = outer;
    openMenuOf = outerOf;
    return picked && !dlg->ended ? picked->data().toInt() : 0;
}

// The clipboard holds Unicode; the layer's texts are Latin-1, and a
// character beyond it reads as '?'.
void qtSetClipboardText(const std::string &text) { QGuiApplication::clipboard()->setText(QString::fromLatin1(text)); }

std::string qtClipboardText() { return QGuiApplication::clipboard()->text().toLatin1().toStdString(); }

// Called by mt_call() on the calling thread: posting an event is safe from
// any thread, and whichever event loop the main thread runs picks it up.
void wakeMainThread()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &mt_runPending, Qt::QueuedConnection);
}

const DlgBackend qtBackend = {
    .create = qtCreate,
    .show = qtShow,
    .runUntilEnded = qtRunUntilEnded,
    .ended = qtEnded,
    .destroy = qtDestroy,
    .setText = qtSetText,
    .getText = qtGetText,
    .textLength = qtTextLength,
    .enable = qtEnable,
    .isEnabled = qtIsEnabled,
    .check = qtCheck,
    .isChecked = qtIsChecked,
    .listAdd = qtListAdd,
    .listSelect = qtListSelect,
    .listSelection = qtListSelection,
    .listCount = qtListCount,
    .focus = qtFocus,
    .editSetSel = qtEditSetSel,
    .editGetSel = qtEditGetSel,
    .editReplaceSel = qtEditReplaceSel,
    .editDropFront = qtEditDropFront,
    .editTyped = qtEditReplaceSel,
    .setTimer = qtSetTimer,
    .watchSocket = qtWatchSocket,
    .showRoundTrip = qtShowRoundTrip,
    .setTip = qtSetTip,
    .setCaption = qtSetCaption,
    .getPlace = qtGetPlace,
    .setPlace = qtSetPlace,
    .messageBox = qtMessageBox,
    .openHelp = qtOpenHelp,
    .popupMenu = qtPopupMenu,
    .setClipboardText = qtSetClipboardText,
    .clipboardText = qtClipboardText,
};

} // namespace

void qtdlg_install()
{
    mt_init();
    mt_setWakeHook(wakeMainThread);
    dlg_setBackend(&qtBackend);
    qtaccessible_install();
    QApplication::setWindowIcon(qtwindow_programIcon());
}

void qtdlg_recordMessageBoxes(std::vector<std::string> *record) { boxRecord = record; }
