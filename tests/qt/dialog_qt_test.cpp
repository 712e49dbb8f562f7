// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt backend of the dialog layer on the offscreen platform: controls made
// from a template, their layout in dialog units, the operator's input as the
// layer's messages, control operations, watched descriptors, round trips and
// captions, message boxes, the help page, and calls from other threads while
// modal windows run.
#include "platform/dialog_backend.h"
#include "platform/qt/dialog_qt.h"
#include "qtsupport.h"
#include "support/typing_cases.h"
#include "support/watch_cases.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>
#include <thread>

namespace {

// The ids count up from 101, so ID_MULTI is 102 and ID_WANTRETURN is 114. None may be 0: the
// records use id 0 for the dialog procedure, and the right-button rows use it for the window's own
// surface. New ids go at the end so that the existing values stay put.
enum {
    ID_LINE = 101, ID_MULTI, ID_NUMBER, ID_BUTTON, ID_CHECK, ID_RADIO1, ID_RADIO2, ID_GROUP, ID_LABEL, ID_CENTER,
    ID_ARROWS, ID_COMBO, ID_ICON, ID_WANTRETURN,
};
// Kept apart from the run above because the Escape test needs a control whose id is exactly 2.
enum { ID_ESCAPE = 2 };
// The two results must differ. A dialog that a watchdog had to end after 10000 ms returns -1, so
// comparing the result with 42 reports a failure where the test would otherwise hang.
enum { ENDED_BY_TEST = 42, WATCHDOG_FIRED = -1, WATCHDOG_MS = 10000 };

constexpr unsigned EDIT = CS_BORDER | CS_TABSTOP;

// Several tests lean on this table's numbers. The button and the check box share y = 72, which the
// layout test uses to compare neighbours. The resize test reads the CS_MOVE_ and CS_GROW_ styles
// to work out where each control must end up.
const CtlTemplate allKindsControls[] = {
    {ID_LINE, CTL_EDIT, "line", 4, 4, 100, 12, EDIT | CS_AUTOHSCROLL},
    {ID_MULTI, CTL_EDIT, "", 4, 20, 100, 36, EDIT | CS_MULTILINE | CS_VSCROLL | CS_AUTOVSCROLL | CS_GROW_W | CS_GROW_H},
    {ID_NUMBER, CTL_EDIT, "", 110, 4, 30, 12, EDIT | CS_NUMBER | CS_MOVE_X},
    {ID_GROUP, CTL_GROUP, "Group", 4, 60, 100, 40, 0},
    {ID_BUTTON, CTL_BUTTON, "Button", 8, 72, 40, 12, CS_TABSTOP | CS_MOVE_X | CS_MOVE_Y},
    {ID_CHECK, CTL_CHECK, "Check", 52, 72, 48, 10, CS_TABSTOP},
    {ID_RADIO1, CTL_RADIO, "One", 8, 86, 40, 10, 0},
    {ID_RADIO2, CTL_RADIO, "Two", 52, 86, 40, 10, 0},
    {ID_LABEL, CTL_STATIC, "Label", 110, 20, 40, 8, 0},
    {ID_CENTER, CTL_STATIC, "Mid", 110, 30, 40, 8, CS_CENTER},
    {ID_ARROWS, CTL_SCROLLBAR, "", 150, 4, 11, 20, 0},
    {ID_COMBO, CTL_COMBO, "", 110, 40, 50, 60, CS_TABSTOP},
    {ID_ICON, CTL_ICON, "8001", 110, 60, 20, 20, 0},
    {ID_WANTRETURN, CTL_EDIT, "", 110, 84, 30, 12, EDIT | CS_NUMBER | CS_MULTILINE | CS_AUTOHSCROLL | CS_WANTRETURN},
};
// In 170 by 110 units the lowest control ends at y = 100 and the rightmost at x = 161, which
// leaves the bottom right corner free. The right-button test presses there to reach the window
// itself, so keep that corner empty when adding controls.
const DlgTemplate allKinds = {
    9001, "All Kinds", 6, 18, 170, 110, DS_SIZABLE | DS_MINMAX,
    allKindsControls, static_cast<int>(std::size(allKindsControls)),
};

const CtlTemplate withEscapeControls[] = {
    {ID_LINE, CTL_EDIT, "", 4, 4, 80, 12, EDIT},
    {ID_ESCAPE, CTL_BUTTON, "Cancel", 4, 20, 40, 12, CS_TABSTOP},
};
// There is no DS_SIZABLE here, and the window style test expects a fixed size because of it. The
// count at the end is written by hand and must follow the array.
const DlgTemplate withEscape = {9002, "With Escape", 10, 10, 90, 40, 0, withEscapeControls, 2};

// The order matters: the bounded edit test takes the style at index 0 for ID_LINE and at index 1
// for ID_MULTI.
const CtlTemplate boundedControls[] = {
    {ID_LINE, CTL_EDIT, "", 4, 4, 100, 12, EDIT | CS_AUTOHSCROLL | CS_BOUNDED},
    {ID_MULTI, CTL_EDIT, "", 4, 20, 100, 36, EDIT | CS_MULTILINE | CS_VSCROLL | CS_AUTOVSCROLL | CS_BOUNDED},
};
const DlgTemplate bounded = {9004, "Bounded", 10, 10, 110, 60, 0, boundedControls, 2};

const CtlTemplate nestedControls[] = {{ID_LABEL, CTL_STATIC, "", 4, 4, 60, 8, 0}};
// The position (10, 12) counts from the owner's top left corner when the dialog has an owner.
// DS_SYSMODAL is what the owner test looks for as the stay-on-top flag.
const DlgTemplate nested = {9003, "Nested", 10, 12, 70, 20, DS_SYSMODAL, nestedControls, 1};

// ---- a dialog procedure that records, and runs a test inside the dialog ---

struct Received {
    Dialog *dlg;
    int id;          // the control for control procedures, else 0
    unsigned msg;
    // The meaning depends on the message: the control's id for DLG_COMMAND, the character code for
    // DLG_CHAR, the timer's id for DLG_TIMER, the descriptor for DLG_SOCKET and the arrow code for
    // DLG_VSCROLL.
    uintptr_t wParam;
    // Holds the Script's address for DLG_INIT, the ready bits for DLG_SOCKET and the scroll bar's
    // id for DLG_VSCROLL.
    intptr_t lParam;
    bool checked;    // for DLG_COMMAND: the clicked control's check state then
};
// Shared by all the tests and emptied by init(). A test that runs several dialogs in a loop and
// counts messages must empty it again itself, or it would count those of the round before.
std::vector<Received> received; // every message of the test dialogs and subclassed controls
// What the test dialogs do with DLG_SOCKET once it is recorded: wParam as the
// descriptor, lParam as the bits it is ready for.
std::function<void(Dialog *, int fd, unsigned ready)> onSocket;

// What a test does inside its dialog, once the window is shown.
struct Script {
    std::function<void(Dialog *)> body;
    // When this is false, something else must call dlg_end, such as a worker thread, a socket
    // handler or the body itself. Until then dlg_run does not return.
    bool endAfterBody = true;
};

// Serves the dialogs that runDialog opens. DLG_INIT brings the Script's address in lParam, and its
// body is put off to the event loop, because at that moment the window is not shown yet. A failed
// QVERIFY in the body returns from the body alone, so the dlg_end behind it still runs and the
// dialog does not stay open.
intptr_t testProc(Dialog *dlg, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg == DLG_INIT) {
        auto *script = reinterpret_cast<Script *>(lParam);
        // Script lives on runDialog's stack. The pointer is good here because runDialog is still
        // waiting inside dlg_run when the timer fires.
        QTimer::singleShot(0, qApp, [dlg, script] {
            script->body(dlg);
            if (script->endAfterBody)
                dlg_end(dlg, ENDED_BY_TEST);
        });
    }
    // The state is sampled now because a later click changes it. Two clicks on one check box leave
    // true and then false in the records, while the box itself ends up unchecked. The test on msg
    // comes first because wParam is a control's id only for DLG_COMMAND.
    const bool checked = msg == DLG_COMMAND && dlg_isChecked(dlg, static_cast<int>(wParam));
    // Recording comes before the socket handler so that a handler can count the event it is
    // serving: on the first event for a descriptor, socketEvents already has size 1.
    received.push_back({dlg, 0, msg, wParam, lParam, checked});
    if (msg == DLG_SOCKET && onSocket)
        onSocket(dlg, static_cast<int>(wParam), static_cast<unsigned>(lParam));
    return 1;
}

// Stands in for a subclassed control's own procedure. Its answer 0 means the control does nothing
// more with the message, so typed characters show up in the records and not in the control's text.
intptr_t recordingCtlProc(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    received.push_back({dlg, id, msg, wParam, lParam, false});
    return 0;
}

// Blocks until the dialog has ended and returns the value given to dlg_end, which is ENDED_BY_TEST
// unless the body ends the dialog first with another. The call can be nested: a body or a socket
// handler may run a second dialog, with the first as its owner.
int runDialog(const DlgTemplate &tpl, std::function<void(Dialog *)> body, Dialog *owner = nullptr, bool endAfterBody = true)
{
    Script script{std::move(body), endAfterBody};
    return dlg_run(&tpl, owner, testProc, reinterpret_cast<intptr_t>(&script));
}

// Gives a copy in order of arrival, so a caller may loop over it while more messages come in. The
// default id 0 selects what the dialog procedure received, so messages(DLG_CHAR) being empty says
// nothing about characters that went to a control's procedure.
std::vector<Received> messages(unsigned msg, int id = 0)
{
    std::vector<Received> r;
    for (const Received &m : received)
        if (m.msg == msg && m.id == id)
            r.push_back(m);
    return r;
}

// The bits of each DLG_SOCKET for fd, in order.
std::vector<unsigned> socketEvents(int fd)
{
    // The dialog is not compared, so events served by a nested dialog's procedure would count as
    // well.
    std::vector<unsigned> r;
    for (const Received &m : messages(DLG_SOCKET))
        if (m.wParam == static_cast<uintptr_t>(fd))
            r.push_back(static_cast<unsigned>(m.lParam));
    return r;
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, calling the test once for each row. openUrl is a public slot so that it can be called
// by name without being run as a test.
class DialogQtTest : public QObject {
    Q_OBJECT

public slots:
    // The desktop's handler for file URLs while a help test runs.
    void openUrl(const QUrl &url) { openedUrls.push_back(url); }

private slots:
    // Qt Test calls this before each test and again before each data row, so every row starts with
    // empty records.
    void init()
    {
        qtdlg_install();
        received.clear();
        // The tests store lambdas that hold references to their own local variables. Once a test
        // has returned, calling its handler would touch variables that are gone.
        onSocket = nullptr;
    }

    void controlKinds_data();
    void controlKinds();
    void windowStyles();
    void ownedDialogSitsOnItsOwner();
    void layoutFollowsTheFont_data();
    void layoutFollowsTheFont();
    void controlsGrowAndMoveOnResize();
    void typing_data();
    void typing();
    void typingIntoSubclassedControlReachesItsProcedure();
    void inputMethodTextIsTyped();
    void rightButton_data();
    void rightButton();
    void clicksBecomeCommands();
    void scrollArrows();
    void closeBoxOnlyAsks();
    void escapeAndEnter_data();
    void escapeAndEnter();
    void timerTicks();
    void watchedSocketReports_data();
    void watchedSocketReports();
    void socketHandlerChangesTheWatch_data();
    void socketHandlerChangesTheWatch();
    void socketNumberReusedInOneDispatchGetsNothingStale();
    void endedDialogGetsNoMoreSocketEvents();
    void dialogRunBySocketHandlerServesTheOtherWatchesOnly();
    void roundTripShowsInTheTooltip_data();
    void roundTripShowsInTheTooltip();
    void captionIsTheWindowTitle();
    void controlTexts_data();
    void controlTexts();
    void lineBreaksKeepLayerPositions();
    void boundedEditKeepsItsNewestText_data();
    void boundedEditKeepsItsNewestText();
    void boundedEditDropsLineBreaksWhole();
    void enableCheckAndFocus();
    void comboList();
    void messageBoxShowsCaptionTextAndIcon();
    void messageBoxRecorderAnswersAtOnce();
    void helpOpensThePageInTheDesktop();
    void callsFromOtherThreadsAreServedWhileADialogRuns();
    void callsFromOtherThreadsAreServedInsideAMessageBox();
    void dialogEndedInItsStartUpIsNeverShown();
    void popupMenuPicksAnItemOrNone();
    void clipboardCarriesTheLayersText();

private:
    // init() leaves this alone, so the help test empties it before use.
    std::vector<QUrl> openedUrls;
};

// Static text and icon share the class QLabel, which is why the test tells them apart by id and
// asks the icon for a picture.
void DialogQtTest::controlKinds_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("className");
    QTest::newRow("single-line edit") << int{ID_LINE} << "QLineEdit";
    QTest::newRow("multi-line edit") << int{ID_MULTI} << "QPlainTextEdit";
    QTest::newRow("push button") << int{ID_BUTTON} << "QPushButton";
    QTest::newRow("check box") << int{ID_CHECK} << "QCheckBox";
    QTest::newRow("radio button") << int{ID_RADIO1} << "QRadioButton";
    QTest::newRow("group box") << int{ID_GROUP} << "QGroupBox";
    QTest::newRow("static text") << int{ID_LABEL} << "QLabel";
    QTest::newRow("scroll bar") << int{ID_ARROWS} << "QScrollBar";
    QTest::newRow("combo box") << int{ID_COMBO} << "QComboBox";
    QTest::newRow("icon") << int{ID_ICON} << "QLabel";
}

void DialogQtTest::controlKinds()
{
    QFETCH(int, id);
    QFETCH(QString, className);
    runDialog(allKinds, [&](Dialog *) {
        QWidget *w = qts_control(allKinds.id, id);
        QVERIFY(w);
        // The name must match exactly. A derived widget with its own Q_OBJECT would report its own
        // name here and fail, while one without the macro reports the Qt class it derives from.
        QCOMPARE(QString(w->metaObject()->className()), className);
        // In a QDialog, Enter pressed in another control goes to the default button, and an
        // auto-default button can become that. Both must be off for Enter in an edit to lead to no
        // command, as the Escape and Enter test expects.
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            QVERIFY(!b->autoDefault());
            QVERIFY(!b->isDefault());
            QCOMPARE(b->text(), QStringLiteral("Button"));
        }
        if (auto *bar = qobject_cast<QScrollBar *>(w))
            QCOMPARE(bar->orientation(), Qt::Vertical);
        if (auto *c = qobject_cast<QComboBox *>(w))
            QVERIFY(c->isEditable());
        // The class name alone cannot show that the icon was loaded, since a label without a
        // picture is a QLabel too.
        if (id == ID_ICON)
            QVERIFY(!static_cast<QLabel *>(w)->pixmap().isNull());
        if (id == ID_LABEL) {
            QCOMPARE(static_cast<QLabel *>(w)->text(), QStringLiteral("Label"));
            QVERIFY(static_cast<QLabel *>(w)->alignment() & Qt::AlignLeft);
            QVERIFY(qts_control<QLabel>(allKinds.id, ID_CENTER)->alignment() & Qt::AlignHCenter);
        }
        if (id == ID_GROUP)
            QCOMPARE(static_cast<QGroupBox *>(w)->title(), QStringLiteral("Group"));
    });
}

void DialogQtTest::windowStyles()
{
    runDialog(allKinds, [&](Dialog *) {
        QWidget *win = qts_window(allKinds.id);
        QVERIFY(win);
        QCOMPARE(win->windowTitle(), QStringLiteral("All Kinds"));
        QVERIFY(!win->windowIcon().isNull());
        QVERIFY(win->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(win->windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(win->minimumSize() != win->maximumSize()); // a sizing border
        QCOMPARE(win->windowModality(), Qt::ApplicationModal);
    });
    runDialog(withEscape, [&](Dialog *) {
        QWidget *win = qts_window(withEscape.id);
        QVERIFY(win);
        QVERIFY(!(win->windowFlags() & Qt::WindowMinimizeButtonHint));
        QCOMPARE(win->minimumSize(), win->maximumSize()); // no sizing border
    });
}

void DialogQtTest::ownedDialogSitsOnItsOwner()
{
    // The second dialog runs inside the body of the first, so the owner is still open and waiting
    // while the inner checks run. Behind the inner runDialog the nested window must be gone and
    // the owner must be the active modal window again.
    runDialog(allKinds, [&](Dialog *owner) {
        QWidget *ownerWin = qts_window(allKinds.id);
        QVERIFY(ownerWin);
        runDialog(nested, [&](Dialog *) {
            QWidget *win = qts_window(nested.id);
            QVERIFY(win);
            QCOMPARE(win->parentWidget(), ownerWin);
            // The template's position is turned into pixels with the application's font and then
            // added to the owner's corner. geometry() leaves out the window frame, so the distance
            // is measured between the two inner areas.
            const QRect units = qts_dialogRect(QApplication::font(), nested.x, nested.y, nested.w, nested.h);
            QCOMPARE(win->geometry().topLeft(), ownerWin->geometry().topLeft() + units.topLeft());
            QVERIFY(win->windowFlags() & Qt::WindowStaysOnTopHint); // DS_SYSMODAL
            QCOMPARE(QApplication::activeModalWidget(), win);
        }, owner);
        QVERIFY(!qts_window(nested.id));
        QCOMPARE(QApplication::activeModalWidget(), ownerWin);
    });
}

void DialogQtTest::layoutFollowsTheFont_data()
{
    // The sizes follow from the application's font. At 9 points the rows are 9, 18 and 6, since 9
    // * 2 / 3 is 6. At 6 points the last would be 4, and std::max raises it to 5.
    QTest::addColumn<int>("pointSize");
    const QFont app = QApplication::font();
    QTest::newRow("the application's font") << app.pointSize();
    QTest::newRow("a font twice as large") << app.pointSize() * 2;
    QTest::newRow("a small font") << std::max(5, app.pointSize() * 2 / 3);
}

void DialogQtTest::layoutFollowsTheFont()
{
    QFETCH(int, pointSize);
    // The font belongs to the whole application, so it has to be put back for the tests that
    // follow. A check that fails inside the body leaves the body alone, and the line that restores
    // the font is still reached.
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPointSize(pointSize);
    QApplication::setFont(font);
    runDialog(allKinds, [&](Dialog *) {
        QWidget *win = qts_window(allKinds.id);
        QVERIFY(win);
        QCOMPARE(win->size(), qts_dialogRect(font, 0, 0, allKinds.w, allKinds.h).size());
        for (const CtlTemplate &c : allKindsControls) {
            const QString what = QStringLiteral("control %1").arg(c.id);
            // The expected rectangle is computed from the same font the dialog was opened with,
            // control by control, so a layout that kept the old font's units would miss in the
            // large and small rows.
            QRect want = qts_dialogRect(font, c.x, c.y, c.w, c.h);
            QWidget *w = qts_control(allKinds.id, c.id);
            // Only the position and the width of a combo box are held against the template. Its
            // own height is copied into the expected value, because the 60 units in the table are
            // not the height of the closed box.
            if (c.kind == CTL_COMBO) // its template height counts the dropped-down list
                want.setHeight(w->height());
            QVERIFY2(w->geometry() == want, qPrintable(what));
        }
        // Neighbours in units stay neighbours in pixels.
        QCOMPARE(qts_control(allKinds.id, ID_BUTTON)->geometry().top(), qts_control(allKinds.id, ID_CHECK)->geometry().top());
    });
    QApplication::setFont(saved);
}

// A larger window gives its extra room to the controls whose styles ask
// for it; it never gets smaller than its template, where every control is
// back in its place.
void DialogQtTest::controlsGrowAndMoveOnResize()
{
    runDialog(allKinds, [&](Dialog *) {
        QWidget *win = qts_window(allKinds.id);
        QVERIFY(win);
        const QSize opened = win->size();
        // The opening size is also the lower limit, which the attempt to shrink the window further
        // down relies on.
        QCOMPARE(win->minimumSize(), opened);
        std::map<int, QRect> before;
        for (const CtlTemplate &c : allKindsControls)
            before[c.id] = qts_control(allKinds.id, c.id)->geometry();
        // Opening the window may already have sent some of these, so the final check asks for two
        // more than this count: one for the enlarging and one for the way back.
        const size_t sizes = messages(DLG_SIZE).size();
        // The window gains its full width and half its height. One that opens at 340 by 220 gains
        // 340 by 110 and becomes 680 by 330. The two amounts differ, so a control that mixed up
        // the directions would be noticed.
        const QSize extra(opened.width(), opened.height() / 2);
        win->resize(opened + extra);
        QTRY_COMPARE(win->size(), opened + extra);
        for (const CtlTemplate &c : allKindsControls) {
            const bool moveX = c.style & CS_MOVE_X, moveY = c.style & CS_MOVE_Y;
            // adjusted() shifts the left, top, right and bottom edges in that order. A control
            // that moves has both edges of that direction shifted; one that grows keeps its left
            // or top edge. With 340 by 110 extra pixels the button gets (340, 110, 340, 110), the
            // multi-line edit (0, 0, 340, 110) and the number edit (340, 0, 340, 0).
            const QRect expected = before[c.id].adjusted(moveX ? extra.width() : 0, moveY ? extra.height() : 0,
                                                         (moveX || (c.style & CS_GROW_W)) ? extra.width() : 0,
                                                         (moveY || (c.style & CS_GROW_H)) ? extra.height() : 0);
            QVERIFY2(qts_control(allKinds.id, c.id)->geometry() == expected, qPrintable(QStringLiteral("control %1").arg(c.id)));
        }
        // Half the opening size lies below the minimum, so the window stops at the opening size.
        // The controls must then be exactly where they were, which shows that the shifts do not
        // add up from one resize to the next.
        win->resize(opened / 2);
        QTRY_COMPARE(win->size(), opened);
        for (const CtlTemplate &c : allKindsControls)
            QCOMPARE(qts_control(allKinds.id, c.id)->geometry(), before[c.id]);
        QTRY_VERIFY(messages(DLG_SIZE).size() >= sizes + 2);
    });
}

namespace {

// A typing case with the keys that type it.
struct KeyedTypingCase {
    const char *name;
    int id;
    const char *initial;
    // Counted in the layer's character positions; equal values mean a caret with nothing selected.
    int selStart, selEnd;   // selection before typing
    QtsKeys keys;
    const char *expected;   // the control's text afterwards
    int caret;              // the caret afterwards
    // Null when the case pastes nothing, and the clipboard is then left as it is.
    const char *pasted = nullptr; // the clipboard's text that the keys paste
};

// Ctrl+V carries the control character 0x16 as its text, V being the 22nd letter. A keyboard sends
// the same, so the paste must win over typing that character.
const QtsKey QTS_PASTE{Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier};

// The keys that type the layer's character codes.
QtsKeys keysFor(const char *typed)
{
    // Backspace and Enter need real key events, while other characters go through qts_keys one at
    // a time. The text "a\b\r" becomes three keys. Reading stops at the terminating zero, so code
    // 0 cannot be typed this way.
    QtsKeys keys;
    for (const char *p = typed; *p; ++p)
        keys = keys + (*p == '\b' ? QtsKeys{QTS_BACKSPACE} : *p == '\r' ? QtsKeys{QTS_ENTER} : qts_keys(std::string(1, *p).c_str()));
    return keys;
}

// The cases every backend answers alike (support/typing_cases.h), then keys
// that only a window has.
const std::vector<KeyedTypingCase> &typingCasesWithKeys()
{
    // Built once on first use. typing_data and typing both index this table, so its order must
    // stay the same between the calls.
    static const std::vector<KeyedTypingCase> cases = [] {
        std::vector<KeyedTypingCase> r;
        // For a shared case that pastes, the typed text becomes the clipboard's text and the only
        // key is Ctrl+V. Otherwise the text is turned into keys and pasted stays null.
        for (const TypingCase &c : typingCases)
            r.push_back({c.name, c.id, c.initial, c.selStart, c.selEnd, c.pasted ? QtsKeys{QTS_PASTE} : keysFor(c.typed),
                         c.expected, c.caret, c.pasted ? c.typed : nullptr});
        // In the arrow key case the caret stands behind "ab" at 2, Left takes it to 1, and "c"
        // gives "acb" with the caret at 2. In the Shift+Insert cases the clipboard holds "2x4" or
        // "5y\n6", and a number edit takes only the digits: "24" and "56", each with the caret at
        // 2.
        const KeyedTypingCase windowOnly[] = {
            {"characters outside Latin-1 are not typed", TYPE_LINE, "", 0, 0, {{Qt::Key_unknown, QStringLiteral("\u20AC")}}, "", 0},
            {"arrow keys stay with the edit", TYPE_LINE, "ab", 2, 2, QtsKeys{QTS_LEFT} + qts_keys("c"), "acb", 2},
            {"Delete stays with the edit", TYPE_LINE, "abc", 0, 0, {QTS_DELETE}, "bc", 0},
            {"shortcuts stay with the edit", TYPE_LINE, "abc", 1, 1, QtsKeys{QTS_SELECT_ALL} + qts_keys("x"), "x", 1},
            {"Shift+Insert pastes as typing", TYPE_NUMBER, "", 0, 0, {{Qt::Key_Insert, {}, Qt::ShiftModifier}}, "24", 2, "2x4"},
            {"Shift+Insert in a multi-line edit pastes as typing", TYPE_WANTRETURN, "", 0, 0,
             {{Qt::Key_Insert, {}, Qt::ShiftModifier}}, "56", 2, "5y\n6"},
        };
        r.insert(r.end(), std::begin(windowOnly), std::end(windowOnly));
        return r;
    }();
    return cases;
}

} // namespace

void DialogQtTest::typing_data()
{
    QTest::addColumn<size_t>("row");
    // A row carries just the index; the test looks the case up again in the same table.
    for (size_t i = 0; i < typingCasesWithKeys().size(); ++i)
        QTest::newRow(typingCasesWithKeys()[i].name) << i;
}

void DialogQtTest::typing()
{
    QFETCH(size_t, row);
    const KeyedTypingCase &tc = typingCasesWithKeys()[row];
    runDialog(typingDialog, [&](Dialog *dlg) {
        if (tc.pasted)
            QGuiApplication::clipboard()->setText(QString::fromLatin1(tc.pasted));
        // The text goes in before the selection, because the selection's positions count within
        // that text.
        dlg_setText(dlg, tc.id, tc.initial);
        dlg_editSetSel(dlg, tc.id, tc.selStart, tc.selEnd);
        QWidget *target = qts_focus(qts_control(typingDialog.id, tc.id));
        QVERIFY(target);
        qts_type(target, tc.keys);
        QCOMPARE(QByteArray::fromStdString(dlg_getText(dlg, tc.id)), QByteArray(tc.expected));
        int start = -1, end = -1;
        dlg_editGetSel(dlg, tc.id, &start, &end);
        // Both ends must equal the caret, so typing may leave nothing selected.
        QCOMPARE(start, tc.caret);
        QCOMPARE(end, tc.caret);
        QVERIFY(messages(DLG_CHAR).empty()); // the dialog itself hears nothing of typing
    });
}

void DialogQtTest::typingIntoSubclassedControlReachesItsProcedure()
{
    // The four controls are different widget classes, and a subclassed one must hand over its
    // characters whichever class it is. The records are emptied for each round, since the expected
    // list covers one control.
    for (int id : {int{ID_LINE}, int{ID_MULTI}, int{ID_COMBO}, int{ID_BUTTON}}) {
        const QString what = QStringLiteral("control %1").arg(id);
        received.clear();
        runDialog(allKinds, [&](Dialog *dlg) {
            dlg_subclass(dlg, id, recordingCtlProc);
            const std::string before = dlg_getText(dlg, id);
            QWidget *target = qts_focus(qts_control(allKinds.id, id));
            QVERIFY2(target, qPrintable(what));
            // Five keys lead to four messages: 'a', 0xE9, 8 for Backspace and 13 for Enter. Left
            // has no character code and must not reach the procedure as a character.
            qts_type(target, qts_keys("a\xE9") + QtsKeys{QTS_BACKSPACE, QTS_ENTER, QTS_LEFT});
            std::vector<uintptr_t> chars;
            for (const Received &m : messages(DLG_CHAR, id))
                chars.push_back(m.wParam);
            QVERIFY2((chars == std::vector<uintptr_t>{'a', 0xE9, 8, 13}), qPrintable(what));
            // The procedure took the characters: the control shows none of them.
            QVERIFY2(dlg_getText(dlg, id) == before, qPrintable(what));
            QVERIFY2(messages(DLG_CHAR).empty(), qPrintable(what));
        });
    }
}

void DialogQtTest::inputMethodTextIsTyped()
{
    // The committed text has three characters, and the euro sign has no place in Latin-1. The
    // plain edit therefore ends up with 0xE9 and 'x'. The subclassed one stays empty while its
    // procedure receives the same two codes.
    for (bool subclassed : {false, true}) {
        received.clear();
        runDialog(allKinds, [&](Dialog *dlg) {
            if (subclassed)
                dlg_subclass(dlg, ID_LINE, recordingCtlProc);
            QWidget *target = qts_focus(qts_control(allKinds.id, ID_LINE));
            QVERIFY(target);
            dlg_setText(dlg, ID_LINE, "");
            QInputMethodEvent composed;
            composed.setCommitString(QStringLiteral("\u00E9\u20ACx"));
            // sendEvent delivers the event before it returns, so the results can be read right
            // away without waiting for the event loop.
            QApplication::sendEvent(target, &composed);
            std::vector<uintptr_t> chars;
            for (const Received &m : messages(DLG_CHAR, ID_LINE))
                chars.push_back(m.wParam);
            QCOMPARE(QByteArray::fromStdString(dlg_getText(dlg, ID_LINE)), subclassed ? QByteArray() : QByteArray("\xE9x"));
            QVERIFY((chars == (subclassed ? std::vector<uintptr_t>{0xE9, 'x'} : std::vector<uintptr_t>{})));
        });
    }
}

// There are three outcomes. Static text, icons and group boxes pass the press on to the dialog, a
// subclassed control hears of it itself, and a plain button or scroll bar keeps it so that nobody
// is told.
void DialogQtTest::rightButton_data()
{
    QTest::addColumn<int>("id");          // where the right button is pressed; 0: the window's own surface
    QTest::addColumn<bool>("subclassed"); // the control has a procedure of its own
    QTest::addColumn<int>("controlGets"); // the control procedure hears of it
    QTest::addColumn<bool>("dialogGets"); // the dialog procedure gets DLG_RBUTTON
    QTest::newRow("surface") << 0 << false << 0 << true;
    QTest::newRow("static text lets it through") << int{ID_LABEL} << false << 0 << true;
    QTest::newRow("group box lets it through") << int{ID_GROUP} << false << 0 << true;
    QTest::newRow("icon lets it through") << int{ID_ICON} << false << 0 << true;
    QTest::newRow("subclassed button") << int{ID_BUTTON} << true << int{ID_BUTTON} << false;
    QTest::newRow("plain button keeps it") << int{ID_BUTTON} << false << 0 << false;
    QTest::newRow("subclassed single-line edit") << int{ID_LINE} << true << int{ID_LINE} << false;
    QTest::newRow("subclassed multi-line edit") << int{ID_MULTI} << true << int{ID_MULTI} << false;
    QTest::newRow("scroll bar keeps it") << int{ID_ARROWS} << false << 0 << false;
}

void DialogQtTest::rightButton()
{
    QFETCH(int, id);
    QFETCH(bool, subclassed);
    QFETCH(int, controlGets);
    QFETCH(bool, dialogGets);
    runDialog(allKinds, [&](Dialog *dlg) {
        QWidget *win = qts_window(allKinds.id);
        // Mouse input is sent only once the window is on the screen.
        QVERIFY(win && QTest::qWaitForWindowExposed(win));
        if (subclassed)
            dlg_subclass(dlg, id, recordingCtlProc);
        // The middle of the group box would be a poor place to press: in template units it is (54,
        // 80), which lies within the check box spanning x 52 to 100 and y 72 to 82. Hence the
        // special point near the corner for that control.
        QWidget *at = id ? qts_control(allKinds.id, id) : win;
        // Inside a group box, away from its title; on the surface, in the
        // empty corner at the bottom right.
        const QPoint where = id == ID_GROUP ? QPoint(at->width() - 4, at->height() - 4)
                             : id ? at->rect().center()
                                  : QPoint(win->width() - 3, win->height() - 3);
        qts_press(at, Qt::RightButton, where);
        QCOMPARE(messages(DLG_RBUTTON).size(), dialogGets ? size_t{1} : size_t{0});
        if (id)
            QCOMPARE(messages(DLG_RBUTTON, id).size(), controlGets ? size_t{1} : size_t{0});
        QVERIFY(messages(DLG_COMMAND).empty()); // the right button clicks nothing
    });
}

void DialogQtTest::clicksBecomeCommands()
{
    runDialog(allKinds, [&](Dialog *dlg) {
        QWidget *win = qts_window(allKinds.id);
        QVERIFY(win && QTest::qWaitForWindowExposed(win));
        // The first radio button starts out checked, so that the click on the second has something
        // to clear.
        dlg_check(dlg, ID_RADIO1, true);
        // The check box is clicked twice, as the second and fourth click. Its records must read
        // checked and then unchecked, which works because testProc samples the state with each
        // message.
        for (int id : {int{ID_BUTTON}, int{ID_CHECK}, int{ID_RADIO2}, int{ID_CHECK}})
            qts_click(qts_control(allKinds.id, id));
        const std::vector<Received> cmds = messages(DLG_COMMAND);
        QCOMPARE(cmds.size(), size_t{4});
        QCOMPARE(cmds[0].wParam, uintptr_t{ID_BUTTON});
        // A check box has changed when the dialog hears of the click.
        QCOMPARE(cmds[1].wParam, uintptr_t{ID_CHECK});
        QVERIFY(cmds[1].checked);
        QCOMPARE(cmds[3].wParam, uintptr_t{ID_CHECK});
        QVERIFY(!cmds[3].checked);
        // A radio button checks itself and clears the others.
        QCOMPARE(cmds[2].wParam, uintptr_t{ID_RADIO2});
        QVERIFY(cmds[2].checked);
        QVERIFY(!dlg_isChecked(dlg, ID_RADIO1));
    });
}

void DialogQtTest::scrollArrows()
{
    runDialog(allKinds, [&](Dialog *) {
        auto *bar = qts_control<QScrollBar>(allKinds.id, ID_ARROWS);
        QVERIFY(bar && QTest::qWaitForWindowExposed(bar->window()));
        const int value = bar->value();
        // Two pixels from the top lies on the upper arrow, and three from the bottom on the lower
        // one. Each press gives a line message followed by an end message, so two presses make
        // four records.
        qts_press(bar, Qt::LeftButton, QPoint(bar->width() / 2, 2));
        qts_press(bar, Qt::LeftButton, QPoint(bar->width() / 2, bar->height() - 3));
        const std::vector<Received> s = messages(DLG_VSCROLL);
        QCOMPARE(s.size(), size_t{4});
        const unsigned codes[] = {DLG_SB_LINEUP, DLG_SB_ENDSCROLL, DLG_SB_LINEDOWN, DLG_SB_ENDSCROLL};
        for (size_t i = 0; i < 4; ++i) {
            QCOMPARE(s[i].wParam, uintptr_t{codes[i]});
            QCOMPARE(s[i].lParam, intptr_t{ID_ARROWS});
        }
        QCOMPARE(bar->value(), value); // only the arrows count; the thumb stays
    });
}

void DialogQtTest::closeBoxOnlyAsks()
{
    // Set inside the body, so the check behind the dialog proves that the body got that far. By
    // then the window is gone, and the pointer is only compared with null.
    QWidget *seen = nullptr;
    const int result = runDialog(allKinds, [&](Dialog *dlg) {
        QWidget *win = qts_window(allKinds.id);
        QVERIFY(win);
        seen = win;
        win->close();
        QCOMPARE(messages(DLG_CLOSE).size(), size_t{1});
        QVERIFY(win->isVisible()); // the procedure did not end the dialog
        // testProc calls dlg_end a second time after the body, with ENDED_BY_TEST. The result must
        // still be 5, so the first call decides.
        dlg_end(dlg, 5);
    });
    QCOMPARE(result, 5);
    QVERIFY(seen);
    QVERIFY(!qts_window(allKinds.id));
}

// Escape gives IDCANCEL when no control has the id 2, and that control's own command otherwise.
// Enter counts as a command only on a push button; in an edit or on a check box the expected
// command is 0, meaning none.
void DialogQtTest::escapeAndEnter_data()
{
    QTest::addColumn<bool>("hasEscapeId"); // the dialog has a control with id 2
    QTest::addColumn<int>("focused");      // the control that has the keyboard
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("command");      // the command that results, or 0
    QTest::newRow("Escape without a control 2") << false << int{ID_LINE} << int{Qt::Key_Escape} << int{IDCANCEL};
    QTest::newRow("Escape with a control 2") << true << int{ID_LINE} << int{Qt::Key_Escape} << int{ID_ESCAPE};
    QTest::newRow("Enter") << true << int{ID_LINE} << int{Qt::Key_Return} << 0;
    QTest::newRow("Enter on the keypad") << false << int{ID_LINE} << int{Qt::Key_Enter} << 0;
    QTest::newRow("Enter on a push button presses it") << false << int{ID_BUTTON} << int{Qt::Key_Return} << int{ID_BUTTON};
    QTest::newRow("keypad Enter on a push button presses it") << true << int{ID_ESCAPE} << int{Qt::Key_Enter} << int{ID_ESCAPE};
    QTest::newRow("Enter on a check box is the dialog's") << false << int{ID_CHECK} << int{Qt::Key_Return} << 0;
}

void DialogQtTest::escapeAndEnter()
{
    QFETCH(bool, hasEscapeId);
    QFETCH(int, focused);
    QFETCH(int, key);
    QFETCH(int, command);
    const DlgTemplate &tpl = hasEscapeId ? withEscape : allKinds;
    runDialog(tpl, [&](Dialog *) {
        QWidget *target = qts_focus(qts_control(tpl.id, focused));
        QVERIFY(target);
        // The key goes straight to the focused control, so whatever turns it into a command has to
        // catch it on its way there.
        QTest::keyClick(target, static_cast<Qt::Key>(key));
        QVERIFY(qts_window(tpl.id)); // neither key closes the dialog by itself
        const std::vector<Received> cmds = messages(DLG_COMMAND);
        QCOMPARE(cmds.size(), command ? size_t{1} : size_t{0});
        if (command)
            QCOMPARE(cmds[0].wParam, uintptr_t(command));
        QVERIFY(messages(DLG_CLOSE).empty());
    });
}

void DialogQtTest::timerTicks()
{
    runDialog(allKinds, [&](Dialog *dlg) {
        dlg_setTimer(dlg, 7, 5);
        // One call must keep ticking: three ticks prove that the timer repeats and does not fire
        // just once. The id 7 comes back with each tick.
        QTRY_VERIFY(messages(DLG_TIMER).size() >= 3);
        for (const Received &m : messages(DLG_TIMER))
            QCOMPARE(m.wParam, uintptr_t{7});
    });
}

void DialogQtTest::watchedSocketReports_data()
{
    // A window hears from one notifier per kind: the cases that ask for
    // reading or for writing, not both at once.
    QTest::addColumn<size_t>("row");
    // std::has_single_bit holds for 1 or 2 but not for 3 or 0, so cases that ask for both kinds
    // are passed over. The rows keep their index in the full table, which may therefore have gaps.
    for (size_t i = 0; i < readinessCases().size(); ++i)
        if (std::has_single_bit(readinessCases()[i].events))
            QTest::newRow(readinessCases()[i].name) << i;
}

void DialogQtTest::watchedSocketReports()
{
    QFETCH(size_t, row);
    const ReadinessCase &c = readinessCases()[row];
    FdPair pair(c.kind);
    const int fd = prepare(c, pair);
    TwoPolls polls;
    // The handler is set before the dialog runs, because the first event can come as soon as the
    // watch begins. Events that polls handles itself are sorted out first, and of the rest only
    // those for fd matter.
    onSocket = [&](Dialog *dlg, int at, unsigned) {
        if (polls.handles(dlg, at) || at != fd)
            return;
        // The descriptor is left ready on purpose. If the watch lived on after this call, the loop
        // would report it again before polls has passed, and the exact comparison at the end would
        // find more than one event.
        dlg_watchSocket(dlg, fd, 0); // still ready, but no longer watched
        polls.start(dlg);
    };
    runDialog(allKinds, [&](Dialog *dlg) {
        dlg_watchSocket(dlg, fd, c.events);
        QTRY_VERIFY(polls.passed);
    });
    QCOMPARE(socketEvents(fd), std::vector<unsigned>{c.ready});
}

void DialogQtTest::socketHandlerChangesTheWatch_data()
{
    QTest::addColumn<size_t>("row");
    for (size_t i = 0; i < handlerCases().size(); ++i)
        QTest::newRow(handlerCases()[i].name) << i;
}

void DialogQtTest::socketHandlerChangesTheWatch()
{
    QFETCH(size_t, row);
    const HandlerCase &c = handlerCases()[row];
    FdPair pair(FdKind::Sockets);
    const int fd = pair.fd[0];
    // Writing to the other end before the dialog opens makes fd readable from the start, so the
    // first event needs no further help.
    putByte(pair.fd[1]);
    TwoPolls polls;
    int nth = 0;
    onSocket = [&](Dialog *dlg, int at, unsigned) {
        if (polls.handles(dlg, at) || at != fd)
            return;
        // nth counts the events of fd alone and is 1 for the first. The case does its step and
        // returns true when no more is expected, and then the waiting for stray events begins.
        if (c.onEvent(dlg, pair, ++nth))
            polls.start(dlg);
    };
    runDialog(allKinds, [&](Dialog *dlg) {
        dlg_watchSocket(dlg, fd, DLG_SOCK_READ);
        QTRY_VERIFY(polls.passed);
    });
    // The whole sequence is compared, so an event too many fails just as one missing or out of
    // order does.
    QCOMPARE(socketEvents(fd), c.ready);
}

void DialogQtTest::socketNumberReusedInOneDispatchGetsNothingStale()
{
    ReusedNumber r;
    TwoPolls polls;
    onSocket = [&](Dialog *dlg, int fd, unsigned) {
        // The order of the two conditions matters: events that belong to polls must not reach r.
        if (!polls.handles(dlg, fd) && r.handle(dlg, fd))
            polls.start(dlg);
    };
    runDialog(allKinds, [&](Dialog *dlg) {
        r.start(dlg);
        QTRY_VERIFY(polls.passed);
    });
    std::vector<Received> got = messages(DLG_SOCKET);
    // messages() returns the events of all descriptors, so those of the marker that polls uses are
    // taken out before counting.
    std::erase_if(got, [&](const Received &m) { return m.wParam == static_cast<uintptr_t>(polls.marker.fd[0]); });
    // Exactly two events may remain: a read event, and then a write event for r.other. A read
    // event left over from the number's earlier use would show up as a third entry or with the
    // wrong bits.
    QCOMPARE(got.size(), size_t{2});
    QCOMPARE(got[0].lParam, intptr_t{DLG_SOCK_READ});
    QCOMPARE(got[1].wParam, static_cast<uintptr_t>(r.other));
    QCOMPARE(got[1].lParam, intptr_t{DLG_SOCK_WRITE});
}

void DialogQtTest::endedDialogGetsNoMoreSocketEvents()
{
    // Both sockets are ready together; the first event ends the dialog,
    // which stops listening at once.
    FdPair a(FdKind::Sockets), b(FdKind::Sockets);
    putByte(a.fd[1]);
    putByte(b.fd[1]);
    // Starts as true so that the test also fails if the handler never runs.
    bool listening = true;
    onSocket = [&](Dialog *dlg, int, unsigned) {
        QWidget *win = qts_window(allKinds.id); // an ended dialog's window is hidden at once
        dlg_end(dlg, ENDED_BY_TEST);
        const QList<QSocketNotifier *> notifiers = win->findChildren<QSocketNotifier *>();
        // The notifiers may still exist as children of the window at this point; what counts is
        // that none of them is enabled.
        listening = std::any_of(notifiers.begin(), notifiers.end(), [](QSocketNotifier *n) { return n->isEnabled(); });
    };
    const int result = runDialog(allKinds, [&](Dialog *dlg) {
        // The window is the timer's context object, so the timer goes away with it and cannot end
        // a dialog that no longer exists.
        QTimer::singleShot(WATCHDOG_MS, qts_window(allKinds.id), [dlg] { dlg_end(dlg, WATCHDOG_FIRED); });
        dlg_watchSocket(dlg, a.fd[0], DLG_SOCK_READ);
        dlg_watchSocket(dlg, b.fd[0], DLG_SOCK_READ);
    }, nullptr, false);
    QCOMPARE(result, int{ENDED_BY_TEST});
    QCOMPARE(messages(DLG_SOCKET).size(), size_t{1});
    QVERIFY(!listening);
}

void DialogQtTest::dialogRunBySocketHandlerServesTheOtherWatchesOnly()
{
    // Both sockets are ready together. The handler of the first runs a
    // dialog, whose loop serves the second socket (its handler reads the
    // byte) but not the first, whose event is still being handled. Once the
    // dialog is gone, the second socket is not reported again: it has
    // nothing left to read.
    FdPair a(FdKind::Sockets), b(FdKind::Sockets);
    putByte(a.fd[1]);
    putByte(b.fd[1]);
    // Each has its own job. inner waits inside the nested dialog's loop, and outer waits in the
    // first dialog's loop after the handler has finished its work.
    TwoPolls inner, outer;
    onSocket = [&](Dialog *dlg, int fd, unsigned) {
        if (inner.handles(dlg, fd) || outer.handles(dlg, fd))
            return;
        // The current event is already in the records, so 1 means this is the first for fd. That
        // makes the second socket's byte be read once and keeps the first socket's handler from
        // opening a second nested dialog.
        const size_t seen = socketEvents(fd).size();
        if (fd == b.fd[0] && seen == 1)
            takeByte(fd);
        if (fd != a.fd[0] || seen != 1)
            return;
        runDialog(nested, [&](Dialog *d) {
            inner.start(d);
            QTRY_VERIFY(inner.passed);
        }, dlg);
        // The byte is read and the watch removed before outer starts, so the first socket gives no
        // more events. Any further report during that wait would come from an event left over from
        // earlier.
        takeByte(fd);
        dlg_watchSocket(dlg, fd, 0);
        outer.start(dlg);
    };
    runDialog(allKinds, [&](Dialog *dlg) {
        dlg_watchSocket(dlg, a.fd[0], DLG_SOCK_READ);
        dlg_watchSocket(dlg, b.fd[0], DLG_SOCK_READ);
        QTRY_VERIFY(outer.passed);
    });
    QCOMPARE(socketEvents(a.fd[0]), std::vector<unsigned>{DLG_SOCK_READ});
    QCOMPARE(socketEvents(b.fd[0]), std::vector<unsigned>{DLG_SOCK_READ});
}

// The time is shown with two decimals, so 1234.567 becomes 1234.57 and 0.42 stays as it is.
void DialogQtTest::roundTripShowsInTheTooltip_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("ms");
    QTest::addColumn<QString>("tip");
    QTest::newRow("static text") << int{ID_LABEL} << 0.42 << QStringLiteral("Round trip: 0.42 ms");
    QTest::newRow("button, rounded") << int{ID_BUTTON} << 1234.567 << QStringLiteral("Round trip: 1234.57 ms");
}

void DialogQtTest::roundTripShowsInTheTooltip()
{
    QFETCH(int, id);
    QFETCH(double, ms);
    QFETCH(QString, tip);
    runDialog(allKinds, [&](Dialog *dlg) {
        // Kept for comparison: the round trip must go into the tooltip without touching the
        // control's text.
        const std::string text = dlg_getText(dlg, id);
        dlg_showRoundTrip(dlg, id, ms);
        QCOMPARE(qts_control(allKinds.id, id)->toolTip(), tip);
        QCOMPARE(dlg_getText(dlg, id), text);
    });
}

void DialogQtTest::captionIsTheWindowTitle()
{
    runDialog(allKinds, [&](Dialog *dlg) {
        dlg_setCaption(dlg, "Vantrel \xE9 linked");
        QWidget *win = qts_window(allKinds.id);
        QVERIFY(win);
        QCOMPARE(win->windowTitle(), QStringLiteral("Vantrel \u00E9 linked"));
    });
}

// A layer line break is two characters, and the widget also holds two for it, U+200B and U+2028.
// "one\r\ntwo\r\n" is ten characters long in both forms, so a position means the same place in the
// layer and in the widget.
void DialogQtTest::controlTexts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown"); // what the widget shows
    const QByteArray lines("one\r\ntwo\r\n");
    const QString shownLines = QStringLiteral("one\u200B\u2028two\u200B\u2028");
    QTest::newRow("single-line edit") << int{ID_LINE} << QByteArray("a\xE9z") << QStringLiteral("a\u00E9z");
    QTest::newRow("multi-line edit") << int{ID_MULTI} << lines << shownLines;
    QTest::newRow("push button") << int{ID_BUTTON} << QByteArray("Go") << QStringLiteral("Go");
    QTest::newRow("check box") << int{ID_CHECK} << QByteArray("On") << QStringLiteral("On");
    QTest::newRow("group box") << int{ID_GROUP} << QByteArray("Frame") << QStringLiteral("Frame");
    QTest::newRow("static text") << int{ID_LABEL} << QByteArray("Busy") << QStringLiteral("Busy");
    QTest::newRow("centred static text") << int{ID_CENTER} << QByteArray("+") << QStringLiteral("+");
    QTest::newRow("combo box's edit field") << int{ID_COMBO} << QByteArray("Converse") << QStringLiteral("Converse");
    QTest::newRow("scroll bar keeps a text it does not show") << int{ID_ARROWS} << QByteArray("x") << QString();
}

void DialogQtTest::controlTexts()
{
    QFETCH(int, id);
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    runDialog(allKinds, [&](Dialog *dlg) {
        dlg_setText(dlg, id, text.toStdString());
        QCOMPARE(QByteArray::fromStdString(dlg_getText(dlg, id)), text);
        QWidget *w = qts_control(allKinds.id, id);
        QString actual;
        // The multi-line edit is read with toRawText because toPlainText would turn U+2028 into
        // "\n" and hide how the break is stored. A scroll bar matches none of the casts, so its
        // text stays empty, as its row expects.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            actual = e->text();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            actual = p->document()->toRawText();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            actual = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            actual = g->title();
        else if (auto *l = qobject_cast<QLabel *>(w))
            actual = l->text();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            actual = c->currentText();
        QCOMPARE(actual, shown);
    });
}

void DialogQtTest::lineBreaksKeepLayerPositions()
{
    runDialog(allKinds, [&](Dialog *dlg) {
        auto *edit = qts_control<QPlainTextEdit>(allKinds.id, ID_MULTI);
        QVERIFY(edit);
        // What the console does: log lines inserted at the caret, a typed
        // character appended at the end, the last character taken back.
        dlg_setText(dlg, ID_MULTI, "");
        dlg_editReplaceSel(dlg, ID_MULTI, "Waiting...");
        dlg_editReplaceSel(dlg, ID_MULTI, "\r\nConnected.");
        dlg_editSetSel(dlg, ID_MULTI, DLG_SEL_END, DLG_SEL_END);
        dlg_editReplaceSel(dlg, ID_MULTI, "A");
        QCOMPARE(dlg_getText(dlg, ID_MULTI), std::string("Waiting...\r\nConnected.A"));
        int start = -1, end = -1;
        // The selection runs backwards from the end to 0, yet it must be read back in ascending
        // order. The end is then the text's length: 10 for "Waiting...", 2 for the break, 10 for
        // "Connected." and 1 for "A", which makes 23.
        dlg_editSetSel(dlg, ID_MULTI, DLG_SEL_END, 0);
        dlg_editGetSel(dlg, ID_MULTI, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 23);
        // Selects positions 22 to 23, the "A", and replacing it with nothing deletes it.
        dlg_editSetSel(dlg, ID_MULTI, end - 1, end);
        dlg_editReplaceSel(dlg, ID_MULTI, "");
        QCOMPARE(dlg_getText(dlg, ID_MULTI), std::string("Waiting...\r\nConnected."));
        // Inserting with nothing selected leaves the caret behind the text.
        dlg_editSetSel(dlg, ID_MULTI, 10, 10);
        dlg_editReplaceSel(dlg, ID_MULTI, "!\r\n");
        dlg_editGetSel(dlg, ID_MULTI, &start, &end);
        QCOMPARE(start, 13);
        QCOMPARE(end, 13);
        // The caret went from 10 to 13 because "!\r\n" counts as three characters. The break that
        // was already there follows directly, which leaves an empty line between the two texts.
        QCOMPARE(dlg_getText(dlg, ID_MULTI), std::string("Waiting...!\r\n\r\nConnected."));
        // Each "\r\n" is shown as a line break.
        QTRY_COMPARE(edit->document()->firstBlock().layout()->lineCount(), 3);
        // A paste that brings its own line break keeps the positions in step.
        edit->moveCursor(QTextCursor::End);
        // This goes to the widget directly and not through the layer. Its "\n" starts a new block
        // and reads back as a single character, so the text grows from 25 to 28 and the caret must
        // be reported at 28.
        edit->insertPlainText(QStringLiteral("x\ny"));
        const std::string text = dlg_getText(dlg, ID_MULTI);
        QCOMPARE(text, std::string("Waiting...!\r\n\r\nConnected.x\ny"));
        dlg_editGetSel(dlg, ID_MULTI, &start, &end);
        QCOMPARE(end, static_cast<int>(text.size()));
    });
}

void DialogQtTest::boundedEditKeepsItsNewestText_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("piece"); // what the program adds each time
    // Each piece is long, 320 characters here and 380 in the multi-line row, so that few rounds
    // are needed to go past the limit.
    QTest::newRow("single-line edit") << int{ID_LINE} << QByteArray("echo 0123456789 ").repeated(20);
    QTest::newRow("multi-line edit") << int{ID_MULTI} << QByteArray("a line of the log\r\n").repeated(20);
}

void DialogQtTest::boundedEditKeepsItsNewestText()
{
    QFETCH(int, id);
    QFETCH(QByteArray, piece);
    runDialog(bounded, [&](Dialog *dlg) {
        // tail.most is the length the box may reach, and tail.keep is what remains when it is cut
        // back.
        const DlgTail tail = dlg_tail(boundedControls[id == ID_LINE ? 0 : 1].style);
        const auto length = [&] { return static_cast<int>(dlg_getText(dlg, id).size()); };
        // Added at the caret, which stays at the end, until the box has been
        // cut back several times: the newest text is left.
        std::string added;
        // Three times the limit makes sure that cutting happens more than once. added keeps
        // everything that was ever inserted, for comparison with what is left.
        while (added.size() < 3 * static_cast<size_t>(tail.most)) {
            dlg_editReplaceSel(dlg, id, piece.toStdString());
            added += piece.toStdString();
        }
        std::string text = dlg_getText(dlg, id);
        // The lower bound is one less than tail.keep because a cut that falls inside a "\r\n"
        // drops the "\n" as well.
        QVERIFY(length() <= tail.most && length() >= tail.keep - 1);
        QVERIFY(added.ends_with(text));
        int start = -1, end = -1;
        dlg_editGetSel(dlg, id, &start, &end);
        QCOMPARE(start, length());
        QCOMPARE(end, length());

        // Inserted in the middle so that the box is cut back: the caret is
        // still behind the insertion, on the same text.
        dlg_editSetSel(dlg, id, length() / 2, length() / 2);
        const std::string behind = text.substr(static_cast<size_t>(length() / 2));
        // One character more than the box can still take. With a limit of 100 and 80 characters in
        // the box, 21 are inserted; the text reaches 101 and has to be cut.
        const std::string inserted(static_cast<size_t>(tail.most - length() + 1), 'Z');
        dlg_editReplaceSel(dlg, id, inserted);
        text = dlg_getText(dlg, id);
        QVERIFY(length() >= tail.keep - 1 && length() <= tail.keep);
        dlg_editGetSel(dlg, id, &start, &end);
        QCOMPARE(start, end);
        // The cut takes text from the front, so the caret's position must go down by the same
        // amount. The text behind the caret has to be the old second half, and the text just
        // before it the complete insertion.
        QCOMPARE(text.substr(static_cast<size_t>(end)), behind);
        QCOMPARE(text.substr(static_cast<size_t>(end) - inserted.size(), inserted.size()), inserted);

        // The main window's Backspace: the last character, selected and replaced.
        dlg_editSetSel(dlg, id, DLG_SEL_END, 0);
        dlg_editGetSel(dlg, id, &start, &end);
        // In the multi-line row the last character is the "\n" of a line break. Only that one is
        // removed, so the text read back must end in a lone "\r".
        dlg_editSetSel(dlg, id, end - 1, end);
        dlg_editReplaceSel(dlg, id, "");
        QCOMPARE(dlg_getText(dlg, id), text.substr(0, text.size() - 1));
    });
}

void DialogQtTest::boundedEditDropsLineBreaksWhole()
{
    runDialog(bounded, [&](Dialog *dlg) {
        // Cut back to the limit, the text would begin between "\r" and "\n".
        const DlgTail tail = dlg_tail(CS_MULTILINE);
        // The whole text has (most - keep) + 2 + (keep - 1) characters, which is most + 1 and so
        // one too many. The last tail.keep of them are "\n" and newest. A text must not begin with
        // half a break, so the "\n" goes too and newest alone remains.
        const std::string newest(static_cast<size_t>(tail.keep - 1), 'n');
        dlg_setText(dlg, ID_MULTI, std::string(static_cast<size_t>(tail.most - tail.keep), 'o') + "\r\n" + newest);
        QCOMPARE(dlg_getText(dlg, ID_MULTI), newest);
    });
}

void DialogQtTest::enableCheckAndFocus()
{
    runDialog(allKinds, [&](Dialog *dlg) {
        QWidget *win = qts_window(allKinds.id);
        QVERIFY(win);
        win->activateWindow();
        // Keyboard focus is given only in the active window, so the focus checks at the end need
        // this first.
        QVERIFY(QTest::qWaitForWindowActive(win));
        dlg_enable(dlg, ID_NUMBER, false);
        QVERIFY(!qts_control(allKinds.id, ID_NUMBER)->isEnabled());
        QVERIFY(!dlg_isEnabled(dlg, ID_NUMBER));
        dlg_enable(dlg, ID_NUMBER, true);
        QVERIFY(dlg_isEnabled(dlg, ID_NUMBER));
        dlg_check(dlg, ID_CHECK, true);
        QVERIFY(qts_control<QCheckBox>(allKinds.id, ID_CHECK)->isChecked());
        QVERIFY(dlg_isChecked(dlg, ID_CHECK));
        // The program sets radio buttons one by one.
        dlg_check(dlg, ID_RADIO1, true);
        // Checking a radio button from the program leaves the others alone, unlike a click, which
        // clears them. Both are checked here until the program clears one itself.
        dlg_check(dlg, ID_RADIO2, true);
        QVERIFY(dlg_isChecked(dlg, ID_RADIO1) && dlg_isChecked(dlg, ID_RADIO2));
        dlg_check(dlg, ID_RADIO1, false);
        QVERIFY(!dlg_isChecked(dlg, ID_RADIO1));
        // The multi-line edit comes first, so the step to ID_LINE has to take the focus away from
        // another control and cannot pass merely because the focus was there from the start.
        for (int id : {int{ID_MULTI}, int{ID_LINE}}) {
            dlg_focus(dlg, id);
            QTRY_COMPARE(QApplication::focusWidget(), qts_control(allKinds.id, id));
        }
    });
}

void DialogQtTest::comboList()
{
    runDialog(allKinds, [&](Dialog *dlg) {
        auto *combo = qts_control<QComboBox>(allKinds.id, ID_COMBO);
        QVERIFY(combo);
        // QComboBox by itself makes the first entry added to an empty list the current one, which
        // would replace this text. The text and the missing selection must both survive the three
        // additions.
        dlg_setText(dlg, ID_COMBO, "typed");
        for (const char *e : {"Converse", "ControlPoint", "RemoteSide"})
            dlg_listAdd(dlg, ID_COMBO, e);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(dlg_listSelection(dlg, ID_COMBO), -1); // adding chooses nothing
        QCOMPARE(dlg_getText(dlg, ID_COMBO), std::string("typed"));
        dlg_listSelect(dlg, ID_COMBO, 1);
        QCOMPARE(dlg_listSelection(dlg, ID_COMBO), 1);
        QCOMPARE(dlg_getText(dlg, ID_COMBO), std::string("ControlPoint"));
        // The list has the positions 0 to 2, so 3 is the first one outside it. The edit field is
        // emptied together with the selection.
        dlg_listSelect(dlg, ID_COMBO, 3); // beyond the list: no selection
        QCOMPARE(dlg_listSelection(dlg, ID_COMBO), -1);
        QCOMPARE(dlg_getText(dlg, ID_COMBO), std::string());
        combo->setCurrentIndex(2); // the operator's choice
        QCOMPARE(dlg_listSelection(dlg, ID_COMBO), 2);
    });
}

void DialogQtTest::messageBoxShowsCaptionTextAndIcon()
{
    struct Row {
        unsigned style;
        QMessageBox::Icon icon;
    };
    for (Row row : {Row{MB_OK | MB_ICONEXCLAMATION, QMessageBox::Warning}, Row{MB_OK, QMessageBox::NoIcon}}) {
        runDialog(allKinds, [&](Dialog *dlg) {
            bool inspected = false;
            // Queued before dlg_messageBox is called, since that call blocks until a button is
            // pressed; the lambda then runs in the box's own event loop. Its references stay good
            // because the body is waiting in that call.
            QTimer::singleShot(0, qApp, [&] {
                QMessageBox *box = nullptr;
                QTRY_VERIFY((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())));
                inspected = true;
                QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
                QCOMPARE(box->text(), QStringLiteral("Read config file failed."));
                QCOMPARE(box->icon(), row.icon);
                QCOMPARE(box->buttons().size(), 1);
                QCOMPARE(box->parentWidget(), qts_window(allKinds.id)); // owned by the dialog
                box->button(QMessageBox::Ok)->click();
            });
            QCOMPARE(dlg_messageBox(dlg, "Read config file failed.", "Error", row.style), int{IDOK});
            // Shows that the checks on the box really ran before it was answered.
            QVERIFY(inspected);
        });
    }
}

void DialogQtTest::messageBoxRecorderAnswersAtOnce()
{
    std::vector<std::string> boxes;
    qtdlg_recordMessageBoxes(&boxes);
    QCOMPARE(dlg_messageBox(nullptr, "Save State Failed.", "Error", MB_OK), int{IDOK});
    // boxes is a local variable, so the recorder must let go of it before the test returns. This
    // stands ahead of the comparison because a failed QCOMPARE returns at once.
    qtdlg_recordMessageBoxes(nullptr);
    QCOMPARE(boxes, std::vector<std::string>{"Error: Save State Failed."});
}

void DialogQtTest::helpOpensThePageInTheDesktop()
{
    const std::string page = "/usr/share/doc/vantrel/vantrel.html";
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    openedUrls.clear();
    QVERIFY(dlg_openHelp(page));
    // The handler is removed before the second call of dlg_openHelp, which must find nothing that
    // can show the page.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(openedUrls, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(page))});
    // Without a desktop to show it (the offscreen platform has none) the
    // caller learns that nothing showed the page.
    QVERIFY(!dlg_openHelp(page));
}

void DialogQtTest::callsFromOtherThreadsAreServedWhileADialogRuns()
{
    // A worker changes the dialog and ends it; only the dialog's own event
    // loop (and the nested one of a second dialog) can serve those calls.
    for (bool inNested : {false, true}) {
        std::thread worker;
        std::string readBack;
        Dialog *target = nullptr;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Runs in the event loop of the dialog that waits for the worker. If the worker's calls
        // are never served, it ends that dialog with a result the comparison rejects.
        QObject::connect(&watchdog, &QTimer::timeout, [&] { dlg_end(target, WATCHDOG_FIRED); });
        auto startWorker = [&](Dialog *dlg) {
            target = dlg;
            watchdog.start(WATCHDOG_MS);
            // dlg is captured by value because it is a parameter of startWorker, which returns
            // while the thread is still running. The other variables are held by reference and
            // outlive the thread, as it is joined before the round ends.
            worker = std::thread([&, dlg] {
                dlg_setText(dlg, ID_LABEL, "from a worker");
                readBack = dlg_getText(dlg, ID_LABEL);
                dlg_end(dlg, ENDED_BY_TEST);
            });
        };
        int result = 0;
        // The last argument false keeps testProc from ending the dialog as soon as the worker has
        // been started. Its end must come from the worker, and so must the result.
        if (inNested)
            runDialog(allKinds, [&](Dialog *owner) { result = runDialog(nested, startWorker, owner, false); });
        else
            result = runDialog(allKinds, startWorker, nullptr, false);
        // The join stands before the comparisons for two reasons: readBack may be read once the
        // worker is done, and a failed QCOMPARE returns at once, which would destroy a thread that
        // is still joinable and terminate the program.
        worker.join();
        QCOMPARE(result, int{ENDED_BY_TEST});
        QCOMPARE(readBack, std::string("from a worker"));
    }
}

void DialogQtTest::callsFromOtherThreadsAreServedInsideAMessageBox()
{
    std::thread worker;
    // Written by the worker and read by the GUI thread, hence atomic.
    std::atomic<bool> served{false};
    runDialog(allKinds, [&](Dialog *dlg) {
        QTimer::singleShot(0, qApp, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            // The worker changes the label first and then has the box closed. The box can
            // therefore go away only after dlg_setText has returned, which means that the call was
            // served inside the box's loop.
            worker = std::thread([&, dlg, ok] {
                dlg_setText(dlg, ID_LABEL, "served");
                served = true;
                // Widgets may be used only from the GUI thread, so the click is queued to the
                // button's thread and not made directly. served is set before it, so the flag is
                // true when dlg_messageBox returns.
                QMetaObject::invokeMethod(ok, &QAbstractButton::click, Qt::QueuedConnection);
            });
        });
        dlg_messageBox(dlg, "Waiting for a worker", "Test", MB_OK);
        QVERIFY(served);
        QCOMPARE(dlg_getText(dlg, ID_LABEL), std::string("served"));
    });
    worker.join();
}

void DialogQtTest::dialogEndedInItsStartUpIsNeverShown()
{
    // A procedure of its own is needed because testProc would take the 0 passed as lParam for a
    // Script. It captures nothing, so it can be passed as a plain function pointer; received is a
    // global and needs no capture.
    auto endAtOnce = [](Dialog *dlg, unsigned msg, uintptr_t, intptr_t) -> intptr_t {
        if (msg == DLG_INIT)
            dlg_end(dlg, 3);
        received.push_back({dlg, 0, msg, 0, 0, false});
        return 1;
    };
    QCOMPARE(dlg_run(&allKinds, nullptr, endAtOnce, 0), 3);
    // The single record is DLG_INIT itself; a dialog that ended during it gets no further message.
    QCOMPARE(received.size(), size_t{1});
    QVERIFY(!qts_window(allKinds.id));
}

// A menu picked from the keyboard gives its item's id; dismissed with
// Escape, 0; a dialog that ends while its menu is open closes the menu,
// which then picks nothing.
void DialogQtTest::popupMenuPicksAnItemOrNone()
{
    static const DlgMenuItem items[] = {{7, "Seven"}, {8, "Eight"}};
    std::vector<int> picked;
    QStringList shown;
    const int result = runDialog(allKinds, [&](Dialog *dlg) {
        // Must be set up before dlg_popupMenu, which does not return while the menu is open. The
        // titles the menu showed are put into shown.
        qts_pickInNextMenu(QStringLiteral("Eight"), &shown);
        picked.push_back(dlg_popupMenu(dlg, items, 2));
        qts_pickInNextMenu(QStringLiteral("no such item"));
        picked.push_back(dlg_popupMenu(dlg, items, 2));
        // Fires while the third menu is open, because nothing picks from that one. The result 43
        // sets this end apart from the usual 42.
        QTimer::singleShot(100, qApp, [dlg] { dlg_end(dlg, ENDED_BY_TEST + 1); });
        picked.push_back(dlg_popupMenu(dlg, items, 2));
    }, nullptr, false);
    QCOMPARE(result, ENDED_BY_TEST + 1);
    QCOMPARE(shown, (QStringList{QStringLiteral("Seven"), QStringLiteral("Eight")}));
    QCOMPARE(picked, (std::vector<int>{8, 0, 0}));
    QVERIFY(!QApplication::activePopupWidget());
}

// The layer's Latin-1 text goes to the desktop's clipboard as Unicode, and
// comes back from it with '?' for what Latin-1 cannot hold.
void DialogQtTest::clipboardCarriesTheLayersText()
{
    dlg_setClipboardText("home \xE9t\xE9\r\n");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("home \u00E9t\u00E9\r\n"));
    QGuiApplication::clipboard()->setText(QStringLiteral("50 \u20AC"));
    QCOMPARE(dlg_clipboardText(), std::string("50 ?"));
    QGuiApplication::clipboard()->clear();
    QCOMPARE(dlg_clipboardText(), std::string());
}

// Supplies main(), which creates the application object and runs the class's tests. The moc file
// is included behind it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(DialogQtTest)
#include "dialog_qt_test.moc"
