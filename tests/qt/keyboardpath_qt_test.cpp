// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard alone, on Qt widgets, runs a linked pair: this station (the
// program in this process) is set up as a control point with Tab, Alt,
// arrows and typing, opens the link to a second station (a real
// vantrel-headless remote side, serving on 127.0.0.1), types, stores and
// sends a message, changes the speed, stops the sending, opens every
// dialog, closes the link and exits. No mouse press anywhere.
#include "platform/qt/dialog_qt.h"
#include "qtprogram.h"
#include "qtsupport.h"
#include "resources/ids.h"
#include "station/config.h"
#include "support/child.h"
#include "support/configfolder.h"
#include "support/loopback.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <cstring>
#include <memory>

namespace {

enum { TAB_ROUND = 64, PEER_MS = 10000 };

QWidget *focused() { return QApplication::focusWidget(); }

// Tab, as often as it takes, until the keyboard is in control id of the
// dialog that has it.
bool tabTo(int dialog, int id)
{
    QWidget *target = qts_control(dialog, id);
    for (int i = 0; target && i < TAB_ROUND; ++i) {
        QWidget *f = focused();
        if (f && (f == target || target->isAncestorOf(f)))
            return true;
        QTest::keyClick(f, Qt::Key_Tab);
    }
    return false;
}

void press(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(focused(), key, mods); }

// Replaces the focused box's text by typing.
void retype(const char *text)
{
    qts_type(focused(), QtsKeys{QTS_SELECT_ALL} + qts_keys(text));
}

QString shown(int id) { return qtp_textOf(qts_control(IDD_MAIN, id)); }

// The remote side: a server on 127.0.0.1 without a keyer, serving unattended.
void writeRemoteSide(const ConfigFolder &dir, int port)
{
    StationConfig c;
    setFirstStartConfig(&c);
    c.netCfg = NETCFG_SERVER | NETCFG_IP_OVERRIDE | NETCFG_NO_LOCAL_PORT | ROLE_REMOTESIDE;
    std::strcpy(c.IPaddress, "127.0.0.1");
    c.IPport = port;
    dir.writeConfig(&c, sizeof c);
}

} // namespace

class KeyboardPathQtTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        config = std::make_unique<ConfigHome>();
        qtdlg_install();
    }
    void cleanup() { config.reset(); }

    void keyboardAloneRunsALinkedPair();

private:
    std::unique_ptr<ConfigHome> config; // this station's configuration folder
};

void KeyboardPathQtTest::keyboardAloneRunsALinkedPair()
{
    const int port = freeLoopbackPort();
    ConfigFolder remoteDir;
    writeRemoteSide(remoteDir, port);
    Child remote;
    QVERIFY(child_start(&remote, {programPath("vantrel-headless"), "--serve", "--config-dir", remoteDir.vantrelDir()}, {}, "",
                        CHILD_INPUT_CLOSED));
    QVERIFY(child_waitLine(&remote, "Network: Listening for Request....", PEER_MS));

    const int result = qtp_runMainWindow([&](QWidget *win) {
        QVERIFY(qts_activated(win));
        QTRY_COMPARE(focused(), qts_control(IDD_MAIN, IDC_SEND));

        // Setup: Net Client to the remote side, role ControlPoint, no keyer here.
        bool ran = false;
        qts_whenShown(IDD_SETUP, [&](QWidget *setup) {
            QVERIFY(qts_activated(setup));
            press(Qt::Key_2, Qt::AltModifier); // Net Client, clicked as a button is: a moment later
            QTRY_VERIFY(qts_control(IDD_SETUP, IDC_SET_IPADDR)->isEnabled());
            QVERIFY(tabTo(IDD_SETUP, IDC_SET_IPADDR));
            retype("127.0.0.1");
            QVERIFY(tabTo(IDD_SETUP, IDC_SET_IPPORT));
            retype(std::to_string(port).c_str());
            QVERIFY(tabTo(IDD_SETUP, IDC_SET_PORTENABLE));
            press(Qt::Key_Space);
            QVERIFY(tabTo(IDD_SETUP, IDC_SET_ROLE));
            press(Qt::Key_Down); // Converse to ControlPoint
            QVERIFY(tabTo(IDD_SETUP, IDC_SET_DONE));
            press(Qt::Key_Return);
        }, &ran);
        QVERIFY(tabTo(IDD_MAIN, IDC_SETUP));
        press(Qt::Key_Return);
        QVERIFY(ran);
        QCOMPARE(zarnf.netCfg & (NETCFG_MODE_MASK | NETCFG_ROLE | NETCFG_NO_LOCAL_PORT),
                 NETCFG_CLIENT | ROLE_CONTROLPOINT | NETCFG_NO_LOCAL_PORT);

        // Open: the link comes up on both sides.
        QTRY_COMPARE(focused(), qts_control(IDD_MAIN, IDC_SEND));
        QVERIFY(tabTo(IDD_MAIN, IDC_OPEN));
        press(Qt::Key_Return);
        QTRY_COMPARE(shown(IDC_NET_STATUS), QStringLiteral("Connected to server."));
        QVERIFY(child_waitLine(&remote, "Network: Connected to Client.", PEER_MS));

        // Typing goes to the remote side.
        QTRY_COMPARE(focused(), qts_control(IDD_MAIN, IDC_SEND));
        qts_type(focused(), qts_keys("cq"));
        QTRY_VERIFY(shown(IDC_SEND).endsWith(QStringLiteral("CQ")));
        // A paste is typing: upper-cased, a line break a blank.
        QGuiApplication::clipboard()->setText(QStringLiteral(" de\nk"));
        press(Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(shown(IDC_SEND).endsWith(QStringLiteral("CQ DE K")));

        // A message stored in the editor (Shift+F10 on M1), then sent.
        QVERIFY(tabTo(IDD_MAIN, IDC_M1));
        qts_whenShown(IDD_MSGEDIT, [&](QWidget *editor) {
            QVERIFY(qts_activated(editor));
            QVERIFY(tabTo(IDD_MSGEDIT, IDC_MSG_TEXT));
            qts_type(focused(), qts_keys(" DE TEST"));
            press(Qt::Key_Return); // Enter in the message saves it
        }, &ran);
        press(Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(ran);
        QCOMPARE(QByteArray(zarnf.msg1Buf), QByteArray(" DE TEST"));
        QVERIFY(qts_activated(win));
        QVERIFY(tabTo(IDD_MAIN, IDC_M1));
        press(Qt::Key_Space);
        QTRY_VERIFY(shown(IDC_SEND).endsWith(QStringLiteral("CQ DE K DE TEST")));

        // The speed, typed into the WPM box (the link takes it to the
        // remote side's keyer, which this remote side has not got).
        QVERIFY(tabTo(IDD_MAIN, IDC_WPM));
        retype("20");
        press(Qt::Key_Return);
        QCOMPARE(int{zarnf.zarnState.speed}, 20);
        QCOMPARE(shown(IDC_WPM), QStringLiteral("20"));

        // Escape stops the sending.
        press(Qt::Key_Escape);
        QCOMPARE(shown(IDC_SEND), QString());

        // The window's menu, with Shift+F10 on Help; its About Vantrel
        // opens the about box, and Escape takes it away.
        QVERIFY(tabTo(IDD_MAIN, IDC_HELP));
        qts_pickInNextMenu(QStringLiteral("About Vantrel"));
        qts_whenShown(IDD_ABOUT, [&](QWidget *about) {
            QVERIFY(qts_activated(about));
            press(Qt::Key_Escape);
        }, &ran);
        press(Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(ran);
        QVERIFY(!qts_window(IDD_ABOUT));

        // Close ends the link; Exit ends the program.
        QVERIFY(qts_activated(win));
        QVERIFY(tabTo(IDD_MAIN, IDC_OPEN));
        press(Qt::Key_Return);
        QCOMPARE(shown(IDC_NET_STATUS), QStringLiteral("Network Connection Closed"));
        QVERIFY(child_waitLine(&remote, "Network: Connection Closed", PEER_MS));
        QVERIFY(tabTo(IDD_MAIN, IDC_EXIT));
        press(Qt::Key_Return);
    });
    child_stop(&remote);
    QCOMPARE(result, 0); // Exit ended the window, not the test
}

QTEST_MAIN(KeyboardPathQtTest)
#include "keyboardpath_qt_test.moc"
