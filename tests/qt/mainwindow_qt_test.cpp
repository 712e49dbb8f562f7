// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on Qt widgets, run as the program runs it (runProgram in
// this process, on a fresh configuration): its controls and texts, its
// layout, the input controls' procedures, the speed arrows, the ways it ends,
// and a screenshot for the eye.
#include "console/inputprocs.h"
#include "platform/qt/dialog_qt.h"
#include "qtprogram.h"
#include "qtsupport.h"
#include "resources/dialogs.h"
#include "resources/ids.h"
#include "console/view.h"
#include "station/appstate.h"
#include "station/config.h"
#include "support/configfolder.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace {

struct ControlLook {
    int id;
    const char *className;
    const char *text; // as shown on a fresh start
};

// Every control of the main window: what it is made of and what it shows.
const ControlLook mainWindowControls[] = {
    {IDC_ECHO, "QLineEdit", ""},
    {IDC_SEND, "QPlainTextEdit", ""},
    {IDC_MSGS_GROUP, "QGroupBox", "Msgs"},
    {IDC_M1, "QPushButton", "M1"},
    {IDC_M2, "QPushButton", "M2"},
    {IDC_M3, "QPushButton", "M3"},
    {IDC_M4, "QPushButton", "M4"},
    {IDC_M5, "QPushButton", "M5"},
    {IDC_M6, "QPushButton", "M6"},
    {IDC_CONTROL_GROUP, "QGroupBox", "Control"},
    {IDC_CLEAR, "QPushButton", "Clear"},
    {IDC_TUNE, "QPushButton", "Tune"},
    {IDC_PAUSE, "QPushButton", "Pause"},
    {IDC_OPEN, "QPushButton", "Open"},
    {IDC_WPM_GROUP, "QGroupBox", "WPM"},
    {IDC_WPM, "QPlainTextEdit", "16"},
    {IDC_WPM_ARROWS, "QScrollBar", ""},
    {IDC_HELP, "QPushButton", "Help"},
    {IDC_LOCAL_STATUS, "QLabel", "Local Zarn Closed"},
    {IDC_BUSY, "QLabel", ""},
    {IDC_SETUP, "QPushButton", "Setup"},
    {IDC_REMOTE_STATUS, "QLabel", "Remote Zarn Closed"},
    {IDC_WAIT, "QLabel", ""},
    {IDC_NET_STATUS, "QLabel", "No Network Connection"},
    {IDC_PADDLE, "QLabel", ""},
    {IDC_HEARTBEAT, "QLabel", ""},
    {IDC_BREAKIN_MARK, "QLabel", ""},
    {IDC_TUNE_MARK, "QLabel", ""},
    {IDC_SECURE_MARK, "QLabel", ""},
    {IDC_EXIT, "QPushButton", "Exit"},
};

QWidget *mainControl(int id) { return qts_control(IDD_MAIN, id); }

} // namespace

class MainWindowQtTest : public QObject {
    Q_OBJECT

public slots:
    // The desktop's handler for file URLs while the help test runs.
    void openUrl(const QUrl &url) { openedUrls.push_back(url); }

private slots:
    void init()
    {
        config = std::make_unique<ConfigHome>();
        qtdlg_install();
    }
    void cleanup() { config.reset(); }

    void opensAsTheStationConsole();
    void layoutFollowsTheFont_data();
    void layoutFollowsTheFont();
    void growsWithTheWindow();
    void screenshots_data();
    void screenshots();
    void roundTripShowsAsTheNetworkLabelsTooltip();
    void messageButtonsTooltipShowsItsKeyAndMessage();
    void windowKeysActWhereverTheFocusIs_data();
    void windowKeysActWhereverTheFocusIs();
    void keyboardStartsInTheSendBox();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void escapeStopsTheSending();
    void assistiveTechnologyTypes();
    void pasteAndUndoKeepTheSendBoxToWhatWasKeyed_data();
    void pasteAndUndoKeepTheSendBoxToWhatWasKeyed();
    void screenReaderHearsNoHeartbeat();
    void typingGoesThroughTheInputControls_data();
    void typingGoesThroughTheInputControls();
    void speedArrowsStepTheSpeed();
    void rightButton();
    void keyboardIsBackInTheSendBoxAfterTheEditor_data();
    void keyboardIsBackInTheSendBoxAfterTheEditor();
    void helpOpensThePageBesideTheProgram();
    void helpWithoutABrowserSaysWhereThePageIs();
    void otherThreadsReachTheWindow();
    void remembersItsPlace_data();
    void remembersItsPlace();
    void placeOnNoScreenIsGivenUp();
    void endsByExitOrCloseBoxOnly_data();
    void endsByExitOrCloseBoxOnly();

private:
    std::unique_ptr<ConfigHome> config; // this test's configuration folder
    std::vector<QUrl> openedUrls;
};

void MainWindowQtTest::opensAsTheStationConsole()
{
    qtp_runMainWindow([](QWidget *win) {
        QCOMPARE(win->windowTitle(), QStringLiteral("Zarn Remote Control"));
        QVERIFY(!win->windowIcon().isNull());
        QVERIFY(win->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(win->windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(win->minimumSize() != win->maximumSize());

        QCOMPARE(win->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), qsizetype(std::size(mainWindowControls)));
        for (const ControlLook &c : mainWindowControls) {
            QWidget *w = mainControl(c.id);
            QVERIFY2(w, qPrintable(QStringLiteral("control %1").arg(c.id)));
            QCOMPARE(QString(w->metaObject()->className()), QString(c.className));
            QCOMPARE(qtp_textOf(w), QString(c.text));
            QVERIFY(w->isVisible());
        }
        QVERIFY(mainControl(IDC_WPM)->isEnabled()); // a fresh configuration keys at 16 WPM
        QCOMPARE(static_cast<QPlainTextEdit *>(mainControl(IDC_SEND))->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        for (auto *b : win->findChildren<QPushButton *>())
            QVERIFY(!b->autoDefault() && !b->isDefault());

        QVERIFY(QTest::qWaitForWindowExposed(win));
        const QString dir = QStringLiteral(VANTREL_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/main.png");
        QVERIFY(win->grab().save(file));
        QCOMPARE(QImage(file).size(), win->size() * win->devicePixelRatio());
    });
}

void MainWindowQtTest::layoutFollowsTheFont_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("the application's font") << QApplication::font().pointSize();
    QTest::newRow("a font half as large again") << QApplication::font().pointSize() * 3 / 2;
}

void MainWindowQtTest::layoutFollowsTheFont()
{
    QFETCH(int, pointSize);
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPointSize(pointSize);
    QApplication::setFont(font);
    qtp_runMainWindow([&](QWidget *win) {
        QCOMPARE(win->size(), qts_dialogRect(font, 0, 0, dlgMain.w, dlgMain.h).size());
        for (int i = 0; i < dlgMain.count; ++i) {
            const CtlTemplate &c = dlgMain.controls[i];
            QVERIFY2(mainControl(c.id)->geometry() == qts_dialogRect(font, c.x, c.y, c.w, c.h),
                     qPrintable(QStringLiteral("control %1").arg(c.id)));
        }
    });
    QApplication::setFont(saved);
}

// A larger window widens the echo line and the send box and makes the send
// box taller; the rest keeps to the bottom edge (and the right column to
// the right edge), in size and in order. It never gets smaller than it opens.
void MainWindowQtTest::growsWithTheWindow()
{
    qtp_runMainWindow([](QWidget *win) {
        const QSize opened = win->size();
        QCOMPARE(win->minimumSize(), opened);
        std::map<int, QRect> before;
        for (const ControlLook &c : mainWindowControls)
            before[c.id] = mainControl(c.id)->geometry();
        const QSize extra(opened.width() / 2, opened.height());
        win->resize(opened + extra);
        QTRY_COMPARE(win->size(), opened + extra);
        QCOMPARE(mainControl(IDC_ECHO)->geometry(), before[IDC_ECHO].adjusted(0, 0, extra.width(), 0));
        QCOMPARE(mainControl(IDC_SEND)->geometry(), before[IDC_SEND].adjusted(0, 0, extra.width(), extra.height()));
        for (int id : {IDC_M1, IDC_CLEAR, IDC_OPEN, IDC_LOCAL_STATUS, IDC_NET_STATUS, IDC_HEARTBEAT})
            QCOMPARE(mainControl(id)->geometry(), before[id].translated(0, extra.height()));
        for (int id : {IDC_WPM, IDC_WPM_ARROWS, IDC_HELP, IDC_SETUP, IDC_EXIT})
            QCOMPARE(mainControl(id)->geometry(), before[id].translated(extra.width(), extra.height()));
        win->resize(opened / 2);
        QTRY_COMPARE(win->size(), opened);
        for (const ControlLook &c : mainWindowControls)
            QCOMPARE(mainControl(c.id)->geometry(), before[c.id]);
        QVERIFY(qts_window(IDD_MAIN)); // resizing ends nothing
    });
}

void MainWindowQtTest::screenshots_data()
{
    QTest::addColumn<int>("percent"); // of the application's font size
    QTest::addColumn<bool>("maximised");
    QTest::newRow("main-150") << 150 << false;
    QTest::newRow("main-maximised") << 100 << true;
    // The AppStream metadata's screenshot: wide enough for a software
    // centre's page (624 pixels and more).
    QTest::newRow("main-200") << 200 << false;
}

// For the eye, in screenshots/ of the build folder; the connect log's lines
// fill the send box.
void MainWindowQtTest::screenshots()
{
    QFETCH(int, percent);
    QFETCH(bool, maximised);
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPointSizeF(saved.pointSizeF() * percent / 100);
    QApplication::setFont(font);
    qtp_runMainWindow([&](QWidget *win) {
        if (maximised)
            win->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(win));
        if (maximised)
            QTRY_VERIFY(win->width() > 2 * win->minimumWidth());
        Dialog *main = g_hMainDlg.load();
        dlg_setText(main, IDC_ECHO, "CQ CQ DE TEST");
        dlg_setText(main, IDC_SEND, "Opening com1\r\nFailed to connect\r\nListening for Request....\r\nCQ CQ DE TEST");
        dlg_setText(main, IDC_NET_STATUS, "Listening for Request....");
        QTest::qWait(50);
        const QString dir = QStringLiteral(VANTREL_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(win->grab().save(dir + QStringLiteral("/%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
    });
    QApplication::setFont(saved);
}

// The round trip of the last heartbeat shows as the network label's
// tooltip when the mouse rests on the label.
void MainWindowQtTest::roundTripShowsAsTheNetworkLabelsTooltip()
{
    qtp_runMainWindow([](QWidget *win) {
        QVERIFY(qts_focus(mainControl(IDC_SEND)));
        dlg_showRoundTrip(g_hMainDlg.load(), IDC_NET_STATUS, 0.2);
        QWidget *label = mainControl(IDC_NET_STATUS);
        const QPoint at = label->geometry().topLeft() + QPoint(3, label->height() / 2);
        QCOMPARE(win->childAt(at), label);
        QTest::mouseMove(win->windowHandle(), at);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Round trip: 0.20 ms"));
        QToolTip::hideText();
    });
}

// The pointer resting on M1 shows its key and its message; the screenshot
// (screenshots/main-tooltip.png) shows the window with that tooltip.
void MainWindowQtTest::messageButtonsTooltipShowsItsKeyAndMessage()
{
    StationConfig cfg;
    setFirstStartConfig(&cfg);
    std::strcpy(cfg.msg1Buf, "CQ CQ DE VANTREL VANTREL [W02]K");
    config->writeConfig(&cfg, sizeof cfg);
    qtp_runMainWindow([](QWidget *win) {
        QVERIFY(QTest::qWaitForWindowExposed(win));
        Dialog *main = g_hMainDlg.load();
        dlg_setText(main, IDC_SEND, "\r\n--------------Begin Connect Log------------\r\nopenComm: ");
        QWidget *m1 = mainControl(IDC_M1);
        const QPoint at = m1->geometry().center();
        QCOMPARE(win->childAt(at), m1);
        QTest::mouseMove(win->windowHandle(), at);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("F1 sends message 1:\nCQ CQ DE VANTREL VANTREL [W02]K"));
        QWidget *tip = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("qtooltip_label") && w->isVisible())
                tip = w;
        QVERIFY(tip);
        // The tooltip is a window of its own: both are drawn into one image,
        // each at its place on the screen.
        const QRect inside(win->mapToGlobal(QPoint(0, 0)), win->size());
        const QRect canvas = inside.united(tip->geometry());
        QPixmap shot(canvas.size());
        shot.fill(win->palette().color(QPalette::Window).darker(120));
        QPainter painter(&shot);
        painter.drawPixmap(inside.topLeft() - canvas.topLeft(), win->grab());
        painter.drawPixmap(tip->geometry().topLeft() - canvas.topLeft(), tip->grab());
        painter.end();
        const QString dir = QStringLiteral(VANTREL_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(shot.save(dir + QStringLiteral("/main-tooltip.png")));
        QToolTip::hideText();
    });
}

void MainWindowQtTest::windowKeysActWhereverTheFocusIs_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("speed");   // the WPM box afterwards
    QTest::addColumn<QString>("refused"); // what the send box says of a refused message, or ""
    const QString m2 = QStringLiteral("M2 not sent: neither the keyer nor the link is open");
    QTest::newRow("F2 in the send box") << int{IDC_SEND} << int{Qt::Key_F2} << 0 << "16" << m2;
    QTest::newRow("F6 on Setup") << int{IDC_SETUP} << int{Qt::Key_F6} << 0 << "16"
                                 << QStringLiteral("M6 not sent: neither the keyer nor the link is open");
    QTest::newRow("Page Up in the send box") << int{IDC_SEND} << int{Qt::Key_PageUp} << 0 << "17" << "";
    QTest::newRow("Page Down in the echo line") << int{IDC_ECHO} << int{Qt::Key_PageDown} << 0 << "15" << "";
    QTest::newRow("Ctrl+Up in the WPM box") << int{IDC_WPM} << int{Qt::Key_Up} << int{Qt::ControlModifier} << "17" << "";
    QTest::newRow("Ctrl+Down on M3") << int{IDC_M3} << int{Qt::Key_Down} << int{Qt::ControlModifier} << "15" << "";
}

// F1 to F6 and the speed keys belong to the window: they act from any
// control, and the control does not page or scroll.
void MainWindowQtTest::windowKeysActWhereverTheFocusIs()
{
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, speed);
    QFETCH(QString, refused);
    qtp_runMainWindow([&](QWidget *) {
        QWidget *target = qts_focus(mainControl(focus));
        QVERIFY(target);
        QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(qtp_textOf(mainControl(IDC_WPM)), speed);
        const QString sendBox = qtp_textOf(mainControl(IDC_SEND));
        QVERIFY2(refused.isEmpty() ? sendBox.isEmpty() : sendBox.endsWith(refused), qPrintable(sendBox));
    });
}

// The keyboard starts in the send box. The echo line is read-only and out
// of the Tab chain: Tab from the last control comes round to the send box.
void MainWindowQtTest::keyboardStartsInTheSendBox()
{
    qtp_runMainWindow([](QWidget *win) {
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win));
        QTRY_COMPARE(QApplication::focusWidget(), mainControl(IDC_SEND));
        QAccessibleInterface *echo = QAccessible::queryAccessibleInterface(mainControl(IDC_ECHO));
        QVERIFY(echo);
        QVERIFY(echo->state().readOnly);
        QVERIFY(!QAccessible::queryAccessibleInterface(mainControl(IDC_SEND))->state().readOnly);
        QWidget *exit = qts_focus(mainControl(IDC_EXIT));
        QVERIFY(exit);
        QTest::keyClick(exit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), mainControl(IDC_SEND));
        QTest::keyClick(mainControl(IDC_SEND), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), mainControl(IDC_EXIT));
    });
}

void MainWindowQtTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int{Qt::Key_Return};
    QTest::newRow("keypad Enter") << int{Qt::Key_Enter};
}

// Enter on Pause presses Pause, once, and the keyboard goes back to the
// send box as after a click.
void MainWindowQtTest::enterPressesTheFocusedButton()
{
    QFETCH(int, key);
    g_Pause = 0; // the flag outlives a run of the window
    qtp_runMainWindow([&](QWidget *) {
        QWidget *pause = qts_focus(mainControl(IDC_PAUSE));
        QVERIFY(pause);
        QTest::keyClick(pause, static_cast<Qt::Key>(key));
        QCOMPARE(qtp_textOf(mainControl(IDC_PAUSE)), QStringLiteral("Go"));
        QCOMPARE(int{g_Pause}, 1);
        QTRY_COMPARE(QApplication::focusWidget(), mainControl(IDC_SEND));
    });
}

// Escape anywhere in the window is Clear: the send box empties and Pause
// and Tune are let go. The window stays.
void MainWindowQtTest::escapeStopsTheSending()
{
    g_Pause = 0;
    qtp_runMainWindow([](QWidget *) {
        Dialog *main = g_hMainDlg.load();
        dlg_setText(main, IDC_SEND, "CQ CQ");
        qts_click(mainControl(IDC_PAUSE));
        QCOMPARE(qtp_textOf(mainControl(IDC_PAUSE)), QStringLiteral("Go"));
        for (int id : {IDC_SEND, IDC_M3}) {
            QWidget *target = qts_focus(mainControl(id));
            QVERIFY(target);
            QTest::keyClick(target, Qt::Key_Escape);
        }
        QCOMPARE(qtp_textOf(mainControl(IDC_SEND)), QString());
        QCOMPARE(qtp_textOf(mainControl(IDC_PAUSE)), QStringLiteral("Pause"));
        QCOMPARE(int{g_Pause}, 0);
        QVERIFY(qts_window(IDD_MAIN));
    });
}

void MainWindowQtTest::typingGoesThroughTheInputControls_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QByteArray>("typed"); // "\b" stands for Backspace, "\r" for Enter
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("speed");        // the speed afterwards
    // No keyer is open and no link is up: the window refuses typed letters,
    // and Backspace takes back only what was keyed: nothing here.
    QTest::newRow("send box: a letter is not shown") << int{IDC_SEND} << QByteArray("AB") << QByteArray("a") << QByteArray("AB") << 16;
    QTest::newRow("send box: Backspace takes nothing that was not keyed") << int{IDC_SEND} << QByteArray("AB") << QByteArray("\b") << QByteArray("AB") << 16;
    QTest::newRow("send box: Enter adds no line") << int{IDC_SEND} << QByteArray("AB") << QByteArray("\r") << QByteArray("AB") << 16;
    QTest::newRow("echo line refuses typing") << int{IDC_ECHO} << QByteArray("E") << QByteArray("xy\b") << QByteArray("E") << 16;
    QTest::newRow("speed box: Enter applies a speed in range") << int{IDC_WPM} << QByteArray() << QByteArray("20\r") << QByteArray("20") << 20;
    QTest::newRow("speed box: Enter restores a speed out of range") << int{IDC_WPM} << QByteArray() << QByteArray("30\r") << QByteArray("16") << 16;
}

void MainWindowQtTest::typingGoesThroughTheInputControls()
{
    QFETCH(int, id);
    QFETCH(QByteArray, initial);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, expected);
    QFETCH(int, speed);
    qtp_runMainWindow([&](QWidget *) {
        Dialog *main = g_hMainDlg.load();
        dlg_setText(main, id, initial.toStdString());
        dlg_editSetSel(main, id, DLG_SEL_END, DLG_SEL_END);
        QWidget *target = qts_focus(mainControl(id));
        QVERIFY(target);
        QtsKeys keys;
        for (char c : typed)
            keys = keys + (c == '\b' ? QtsKeys{QTS_BACKSPACE} : c == '\r' ? QtsKeys{QTS_ENTER} : qts_keys(std::string(1, c).c_str()));
        qts_type(target, keys);
        QCOMPARE(QByteArray::fromStdString(dlg_getText(main, id)), expected);
        QCOMPARE(int{zarnf.zarnState.speed}, speed);
        if (id == IDC_WPM) // Enter in the speed box hands the keyboard to the send box
            QTRY_COMPARE(QApplication::focusWidget(), mainControl(IDC_SEND));
    });
}

void MainWindowQtTest::speedArrowsStepTheSpeed()
{
    qtp_runMainWindow([](QWidget *win) {
        QVERIFY(QTest::qWaitForWindowExposed(win));
        auto *arrows = qobject_cast<QScrollBar *>(mainControl(IDC_WPM_ARROWS));
        QVERIFY(arrows);
        const QPoint top(arrows->width() / 2, 2), bottom(arrows->width() / 2, arrows->height() - 3);
        qts_press(arrows, Qt::LeftButton, top);
        QCOMPARE(qtp_textOf(mainControl(IDC_WPM)), QStringLiteral("17"));
        qts_press(arrows, Qt::LeftButton, bottom);
        qts_press(arrows, Qt::LeftButton, bottom);
        QCOMPARE(qtp_textOf(mainControl(IDC_WPM)), QStringLiteral("15"));
        QCOMPARE(int{zarnf.zarnState.speed}, 15);
    });
}

void MainWindowQtTest::rightButton()
{
    qtp_runMainWindow([](QWidget *win) {
        QVERIFY(QTest::qWaitForWindowExposed(win));
        // On a message button: the editor opens on its message, which does not start.
        QString title;
        bool ran = false;
        qts_whenShown(IDD_MSGEDIT, [&](QWidget *) { title = qtp_textOf(qts_control(IDD_MSGEDIT, IDC_MSG_TITLE)); }, &ran);
        qts_press(mainControl(IDC_M5), Qt::RightButton, mainControl(IDC_M5)->rect().center());
        QVERIFY(ran);
        QCOMPARE(title, QStringLiteral("Message 5"));
        QCOMPARE(qtp_textOf(mainControl(IDC_SEND)), QString());
        // On a status label: the window's own surface takes it and opens the
        // window's menu, whose About Vantrel opens the about box; afterwards
        // the keyboard is back in the send box.
        qts_focus(mainControl(IDC_ECHO));
        QStringList items;
        qts_pickInNextMenu(QStringLiteral("About Vantrel"), &items);
        qts_whenShown(IDD_ABOUT, [](QWidget *) {}, &ran);
        qts_press(mainControl(IDC_NET_STATUS), Qt::RightButton, QPoint(2, 2));
        QVERIFY(ran);
        QCOMPARE(items, (QStringList{QStringLiteral("About Vantrel"), QStringLiteral("Secure link..."),
                                     QStringLiteral("Keep a log of what is keyed")}));
        QTRY_COMPARE(QApplication::focusWidget(), mainControl(IDC_SEND));
    });
}

void MainWindowQtTest::keyboardIsBackInTheSendBoxAfterTheEditor_data()
{
    QTest::addColumn<int>("leaveBy"); // the editor's control pressed, or 0 for the close box
    QTest::newRow("Save") << int{IDC_MSG_SAVE};
    QTest::newRow("Cancel") << int{IDC_MSG_CANCEL};
    QTest::newRow("close box") << 0;
}

// A right click on M2 opens the editor; once it closes, the keyboard is in
// the send box and not on M2, where the first Space would send M2.
void MainWindowQtTest::keyboardIsBackInTheSendBoxAfterTheEditor()
{
    QFETCH(int, leaveBy);
    qtp_runMainWindow([&](QWidget *win) {
        QVERIFY(QTest::qWaitForWindowExposed(win));
        bool ran = false;
        qts_whenShown(IDD_MSGEDIT, [&](QWidget *editor) {
            QVERIFY(qts_activated(editor));
            if (leaveBy)
                qts_click(qts_control(IDD_MSGEDIT, leaveBy));
            else
                editor->close();
        }, &ran);
        qts_press(mainControl(IDC_M2), Qt::RightButton, mainControl(IDC_M2)->rect().center());
        QVERIFY(ran);
        QTRY_VERIFY(win->isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), mainControl(IDC_SEND));
    });
}

// Text that assistive technology puts into a box (an on-screen keyboard,
// dictation) arrives as typing: the send box keys and shows only what the
// window accepts (here, with nothing open, nothing: not even Backspace,
// which takes back only what was keyed), the
// speed box keeps only digits, and the read-only echo line offers no
// editing. The text reads as the window's bytes, a line break as "\r\n".
void MainWindowQtTest::assistiveTechnologyTypes()
{
    qtp_runMainWindow([](QWidget *) {
        Dialog *main = g_hMainDlg.load();
        auto editing = [](int id) { return QAccessible::queryAccessibleInterface(mainControl(id))->editableTextInterface(); };
        dlg_setText(main, IDC_SEND, "AB");
        QVERIFY(editing(IDC_SEND));
        editing(IDC_SEND)->insertText(0, QStringLiteral("cq"));
        QCOMPARE(dlg_getText(main, IDC_SEND), std::string("AB"));
        editing(IDC_SEND)->deleteText(0, 1); // Backspace: nothing was keyed to take back
        QCOMPARE(dlg_getText(main, IDC_SEND), std::string("AB"));
        dlg_setText(main, IDC_WPM, "");
        editing(IDC_WPM)->insertText(0, QStringLiteral("2x4"));
        QCOMPARE(dlg_getText(main, IDC_WPM), std::string("24"));
        QVERIFY(!editing(IDC_ECHO));
        dlg_setText(main, IDC_SEND, "A\r\nB");
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(mainControl(IDC_SEND))->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 4);
        QCOMPARE(text->text(0, 4), QStringLiteral("A\r\nB"));
    });
}

void MainWindowQtTest::pasteAndUndoKeepTheSendBoxToWhatWasKeyed_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::newRow("Ctrl+V") << int{Qt::Key_V} << int{Qt::ControlModifier};
    QTest::newRow("Shift+Insert") << int{Qt::Key_Insert} << int{Qt::ShiftModifier};
    QTest::newRow("Ctrl+Z") << int{Qt::Key_Z} << int{Qt::ControlModifier};
    QTest::newRow("Ctrl+Shift+Z") << int{Qt::Key_Z} << int{Qt::ControlModifier | Qt::ShiftModifier};
}

// The send box shows what was keyed: a paste goes the typing path (with
// nothing open, nothing is keyed, so nothing shows), and undo and redo
// change nothing of it.
void MainWindowQtTest::pasteAndUndoKeepTheSendBoxToWhatWasKeyed()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    qtp_runMainWindow([&](QWidget *) {
        Dialog *main = g_hMainDlg.load();
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        dlg_editSetSel(main, IDC_SEND, DLG_SEL_END, DLG_SEL_END);
        dlg_editReplaceSel(main, IDC_SEND, "CQ"); // as keyed text shows
        dlg_editReplaceSel(main, IDC_SEND, " DE");
        QWidget *target = qts_focus(mainControl(IDC_SEND));
        QVERIFY(target);
        QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(dlg_getText(main, IDC_SEND), std::string("CQ DE"));
    });
}

// The heartbeat mark blinks with every reply: its name stays, so a screen
// reader speaks no blink, and what it shows is its description. The network
// label's name changes with it, so its changes are spoken. The WPM box reads
// as one line.
void MainWindowQtTest::screenReaderHearsNoHeartbeat()
{
    qtp_runMainWindow([](QWidget *) {
        Dialog *main = g_hMainDlg.load();
        QAccessibleInterface *mark = QAccessible::queryAccessibleInterface(mainControl(IDC_HEARTBEAT));
        for (const char *shown : {"+", " ", "+"}) {
            dlg_setText(main, IDC_HEARTBEAT, shown);
            QCOMPARE(mark->text(QAccessible::Name), QStringLiteral("Heartbeat"));
            QCOMPARE(mark->text(QAccessible::Description), QString::fromLatin1(shown).trimmed());
        }
        dlg_setText(main, IDC_NET_STATUS, "Connected to server.");
        QCOMPARE(QAccessible::queryAccessibleInterface(mainControl(IDC_NET_STATUS))->text(QAccessible::Name),
                 QStringLiteral("Network: Connected to server."));
        QVERIFY(!QAccessible::queryAccessibleInterface(mainControl(IDC_WPM))->state().multiLine);
        QVERIFY(QAccessible::queryAccessibleInterface(mainControl(IDC_SEND))->state().multiLine);
    });
}

void MainWindowQtTest::helpOpensThePageBesideTheProgram()
{
    openedUrls.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    qtp_runMainWindow([](QWidget *win) {
        QVERIFY(QTest::qWaitForWindowExposed(win));
        qts_click(mainControl(IDC_HELP));
        QTRY_COMPARE(QApplication::focusWidget(), mainControl(IDC_SEND));
    });
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QString page = QCoreApplication::applicationDirPath() + QStringLiteral("/vantrel.html");
    QCOMPARE(openedUrls, std::vector<QUrl>{QUrl::fromLocalFile(page)});
    QVERIFY(QFile::exists(page));
}

// The offscreen platform has no browser: a message box names the page.
void MainWindowQtTest::helpWithoutABrowserSaysWhereThePageIs()
{
    std::vector<std::string> boxes;
    qtdlg_recordMessageBoxes(&boxes);
    qtp_runMainWindow([](QWidget *win) {
        QVERIFY(QTest::qWaitForWindowExposed(win));
        qts_click(mainControl(IDC_HELP));
        QTRY_COMPARE(QApplication::focusWidget(), mainControl(IDC_SEND));
    });
    qtdlg_recordMessageBoxes(nullptr);
    const std::string page = (QCoreApplication::applicationDirPath() + QStringLiteral("/vantrel.html")).toStdString();
    QCOMPARE(boxes, std::vector<std::string>{"Help: No program could show the help page. It is " + page});
}

void MainWindowQtTest::otherThreadsReachTheWindow()
{
    qtp_runMainWindow([](QWidget *) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            Dialog *main = g_hMainDlg.load();
            dlg_setText(main, IDC_NET_STATUS, "Waiting...");
            dlg_editSetSel(main, IDC_SEND, DLG_SEL_END, DLG_SEL_END);
            dlg_editReplaceSel(main, IDC_SEND, "\r\nConnected to server.");
            done = true;
        });
        const bool served = QTest::qWaitFor([&] { return done.load(); });
        worker.join();
        QVERIFY(served);
        QCOMPARE(qtp_textOf(mainControl(IDC_NET_STATUS)), QStringLiteral("Waiting..."));
        QCOMPARE(dlg_getText(g_hMainDlg.load(), IDC_SEND), std::string("\r\nConnected to server."));
    });
}

void MainWindowQtTest::remembersItsPlace_data()
{
    QTest::addColumn<QPoint>("moveBy");
    QTest::addColumn<QSize>("growBy");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("moved and larger") << QPoint(37, 23) << QSize(120, 60) << false;
    QTest::newRow("maximised") << QPoint(11, 7) << QSize(40, 20) << true;
}

// Exit keeps the window's place and size beside the configuration, never in
// its 1824-byte record; the next start opens there.
void MainWindowQtTest::remembersItsPlace()
{
    QFETCH(QPoint, moveBy);
    QFETCH(QSize, growBy);
    QFETCH(bool, maximised);
    StationConfig cfg;
    setFirstStartConfig(&cfg);
    config->writeConfig(&cfg, sizeof cfg);
    const Bytes recordBefore = config->readConfig();
    QRect placed;
    qtp_runMainWindow([&](QWidget *win) {
        QVERIFY(QTest::qWaitForWindowExposed(win));
        placed = QRect(win->geometry().topLeft() + moveBy, win->size() + growBy);
        win->setGeometry(placed);
        QTRY_COMPARE(win->geometry(), placed);
        if (maximised) {
            win->showMaximized();
            QTRY_VERIFY(win->isMaximized() && win->width() > placed.width());
        }
        qts_click(mainControl(IDC_EXIT));
    });
    QCOMPARE(config->readConfig(), recordBefore);
    QCOMPARE(config->readConfig().size(), size_t{CONFIG_FILE_SIZE});
    qtp_runMainWindow([&](QWidget *win) {
        QVERIFY(QTest::qWaitForWindowExposed(win));
        QCOMPARE(win->isMaximized(), maximised);
        QCOMPARE(maximised ? win->normalGeometry() : win->geometry(), placed);
    });
}

// A place on no screen (one unplugged since) is given up: the window opens
// on the screen, at the size it had.
void MainWindowQtTest::placeOnNoScreenIsGivenUp()
{
    std::ofstream(config->vantrelDir() + "/console.conf") << "window 50000 40000 400 300 0\n";
    qtp_runMainWindow([](QWidget *win) {
        QVERIFY(QTest::qWaitForWindowExposed(win));
        QCOMPARE(win->size(), QSize(400, 300).expandedTo(win->minimumSize()));
        QVERIFY(win->screen()->availableGeometry().intersects(win->geometry()));
    });
}

void MainWindowQtTest::endsByExitOrCloseBoxOnly_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit") << "exit";
    QTest::newRow("close box") << "close";
}

void MainWindowQtTest::endsByExitOrCloseBoxOnly()
{
    QFETCH(QString, how);
    bool stillOpen = false;
    const int result = qtp_runMainWindow([&](QWidget *win) {
        QVERIFY(QTest::qWaitForWindowExposed(win));
        QWidget *target = qts_focus(mainControl(IDC_SEND));
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key_Escape);
        QTest::keyClick(target, Qt::Key_Return);
        stillOpen = qts_window(IDD_MAIN) != nullptr;
        if (how == QStringLiteral("exit"))
            qts_click(mainControl(IDC_EXIT));
        else
            win->close();
    });
    QVERIFY(stillOpen); // Escape and Enter do not end the window
    QCOMPARE(result, 0); // the window ended itself, with the program's exit status
}

QTEST_MAIN(MainWindowQtTest)
#include "mainwindow_qt_test.moc"
