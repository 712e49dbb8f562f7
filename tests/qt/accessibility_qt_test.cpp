// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader gets of the program's windows, run as the program runs
// them (runProgram in this process, on a configuration of the test's), read
// through Qt's accessibility interfaces and the events Qt sends to them: the
// network mode buttons as one group of radio buttons with their shortcuts,
// the status labels as live status that tells each change, the speed arrows
// as the speed in WPM that Increase and Decrease change, and the message
// buttons telling the message they send; with a screenshot of a message
// button's tooltip for the eye.
#include "platform/dialog.h"
#include "platform/qt/dialog_qt.h"
#include "qtprogram.h"
#include "qtsupport.h"
#include "resources/ids.h"
#include "console/view.h"
#include "station/config.h"
#include "support/configfolder.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>
#include <cstring>
#include <memory>
#include <vector>

#ifdef VANTREL_QT_ACCESSIBILITY_EVENTS
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

namespace {

QWidget *mainControl(int id) { return qts_control(IDD_MAIN, id); }

QAccessibleInterface *accessible(QWidget *w) { return QAccessible::queryAccessibleInterface(w); }

// An event that Qt sent to assistive technology, as a screen reader's
// bridge gets it.
struct Heard {
    QObject *object;
    QAccessible::Event type;
    QString inserted, removed; // of a text update
    QVariant value;            // of a value change
};
std::vector<Heard> heard;

void hear(QAccessibleEvent *e)
{
    Heard h{e->object(), e->type(), {}, {}, {}};
    if (e->type() == QAccessible::TextUpdated) {
        h.inserted = static_cast<QAccessibleTextUpdateEvent *>(e)->textInserted();
        h.removed = static_cast<QAccessibleTextUpdateEvent *>(e)->textRemoved();
    } else if (e->type() == QAccessible::ValueChanged) {
        h.value = static_cast<QAccessibleValueChangeEvent *>(e)->value();
    }
    heard.push_back(h);
}

// Qt sends its events only while the platform's accessibility is on, which
// a screen reader turns on; here the test does, as Qt's own tests do,
// through Qt's private interface. False when it cannot.
bool listenAsAScreenReader()
{
#ifdef VANTREL_QT_ACCESSIBILITY_EVENTS
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform)
        return false;
    platform->setActive(true);
    QAccessible::installUpdateHandler(hear);
    return true;
#else
    return false;
#endif
}

std::vector<Heard> heardOf(QObject *object, QAccessible::Event type)
{
    std::vector<Heard> found;
    for (const Heard &h : heard)
        if (h.object == object && h.type == type)
            found.push_back(h);
    return found;
}

// The main window's Setup button pressed; body runs inside Setup.
void insideSetup(const std::function<void(QWidget *)> &body)
{
    bool ran = false;
    qts_whenShown(IDD_SETUP, body, &ran);
    qts_click(mainControl(IDC_SETUP));
    QVERIFY(ran);
}

QWidget *setupControl(int id) { return qts_control(IDD_SETUP, id); }

int checkedNetworkButton()
{
    for (int id : {int{IDC_SET_NETOFF}, int{IDC_SET_NETCLIENT}, int{IDC_SET_NETSERVER}})
        if (qts_control<QRadioButton>(IDD_SETUP, id)->isChecked())
            return id;
    return 0;
}

// Presses key on the focused control and waits until focused has the keyboard.
bool keyMovesTo(Qt::Key key, Qt::KeyboardModifiers mods, int focused)
{
    QTest::keyClick(QApplication::focusWidget(), key, mods);
    return QTest::qWaitFor([focused] { return QApplication::focusWidget() == setupControl(focused); });
}

} // namespace

class AccessibilityQtTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { listening = listenAsAScreenReader(); }
    void init()
    {
        config = std::make_unique<ConfigHome>();
        heard.clear();
        qtdlg_install();
    }
    void cleanup() { config.reset(); }

    void networkButtonsAreRadioButtonsWithTheirShortcuts_data();
    void networkButtonsAreRadioButtonsWithTheirShortcuts();
    void arrowKeysMoveThroughTheNetworkButtons();
    void statusLabelsTellTheirChanges_data();
    void statusLabelsTellTheirChanges();
    void speedArrowsAreTheSpeedInWpm();
    void speedArrowsFollowTheSpeedLimitsOfSetup();
    void messageButtonsTellTheirMessage();

private:
    void needEvents()
    {
        if (!listening)
            QSKIP("Qt's accessibility events reach this test only with Qt's private headers: install qt6-base-private-dev");
    }

    bool listening = false;
    std::unique_ptr<ConfigHome> config; // this test's configuration folder
};

void AccessibilityQtTest::networkButtonsAreRadioButtonsWithTheirShortcuts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortcut");
    QTest::newRow("Network Off") << int{IDC_SET_NETOFF} << "Network Off" << "Alt+1";
    QTest::newRow("Net Client") << int{IDC_SET_NETCLIENT} << "Net Client" << "Alt+2";
    QTest::newRow("Net Server") << int{IDC_SET_NETSERVER} << "Net Server" << "Alt+3";
}

// Each is a radio button, named by its text; its shortcut is told, and
// shown as its number before the text.
void AccessibilityQtTest::networkButtonsAreRadioButtonsWithTheirShortcuts()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, shortcut);
    qtp_runMainWindow([&](QWidget *) {
        insideSetup([&](QWidget *) {
            auto *button = qts_control<QAbstractButton>(IDD_SETUP, id);
            QAccessibleInterface *a = accessible(button);
            QCOMPARE(a->role(), QAccessible::RadioButton);
            QCOMPARE(a->text(QAccessible::Name), name);
            QCOMPARE(a->text(QAccessible::Accelerator), shortcut);
            QCOMPARE(button->text(), QStringLiteral("&%1 ").arg(shortcut.back()) + name);
        });
    });
}

// Alt+number goes into the group; the arrow keys move through it, each
// choosing the button it reaches (and Setup enables what that choice
// needs); past the last one the keyboard stays.
void AccessibilityQtTest::arrowKeysMoveThroughTheNetworkButtons()
{
    qtp_runMainWindow([&](QWidget *) {
        insideSetup([&](QWidget *win) {
            QVERIFY(qts_activated(win));
            QVERIFY(keyMovesTo(Qt::Key_1, Qt::AltModifier, IDC_SET_NETOFF));
            QCOMPARE(checkedNetworkButton(), int{IDC_SET_NETOFF});
            const struct {
                Qt::Key key;
                int reached;
                bool addressOn; // the IP address box is enabled
            } walk[] = {
                {Qt::Key_Down, IDC_SET_NETCLIENT, true},
                {Qt::Key_Down, IDC_SET_NETSERVER, false},
                {Qt::Key_Down, IDC_SET_NETSERVER, false},
                {Qt::Key_Up, IDC_SET_NETCLIENT, true},
                {Qt::Key_Up, IDC_SET_NETOFF, false},
            };
            for (const auto &step : walk) {
                QVERIFY2(keyMovesTo(step.key, {}, step.reached), qPrintable(QString::number(step.reached)));
                QCOMPARE(checkedNetworkButton(), step.reached);
                QCOMPARE(setupControl(IDC_SET_IPADDR)->isEnabled(), step.addressOn);
            }
        });
    });
}

void AccessibilityQtTest::statusLabelsTellTheirChanges_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("live");
    QTest::newRow("local keyer") << int{IDC_LOCAL_STATUS} << true;
    QTest::newRow("remote keyer") << int{IDC_REMOTE_STATUS} << true;
    QTest::newRow("network") << int{IDC_NET_STATUS} << true;
    QTest::newRow("busy mark") << int{IDC_BUSY} << false;
    QTest::newRow("heartbeat") << int{IDC_HEARTBEAT} << false;
}

// A live status is a status bar whose text is what it shows, and each
// change is sent as an update of that text: what a screen reader speaks
// wherever the focus is. The same text again is no change. The marks that
// flicker while keying are no live status.
void AccessibilityQtTest::statusLabelsTellTheirChanges()
{
    QFETCH(int, id);
    QFETCH(bool, live);
    needEvents();
    qtp_runMainWindow([&](QWidget *) {
        Dialog *main = g_hMainDlg.load();
        QWidget *label = mainControl(id);
        QAccessibleInterface *a = accessible(label);
        QCOMPARE(a->role() == QAccessible::StatusBar, live);
        const QString before = qtp_textOf(label);
        heard.clear();
        dlg_setText(main, id, "Connected to server.");
        dlg_setText(main, id, "Connected to server.");
        const std::vector<Heard> updates = heardOf(label, QAccessible::TextUpdated);
        if (!live) {
            QVERIFY(updates.empty());
            return;
        }
        QCOMPARE(updates.size(), size_t{1});
        QCOMPARE(updates[0].removed, before);
        QCOMPARE(updates[0].inserted, QStringLiteral("Connected to server."));
        QAccessibleTextInterface *text = a->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("Connected to server."));
        QCOMPARE(a->text(QAccessible::Value), QStringLiteral("Connected to server."));
    });
}

// The arrows are a spin button holding the speed: 16 WPM of 5 to 25 on a
// fresh configuration, in steps of 1. Increase and Decrease press an arrow
// as the mouse does; setting a value holds the arrow until the speed is
// there or at its limit. Each change is told as the arrows' new value.
void AccessibilityQtTest::speedArrowsAreTheSpeedInWpm()
{
    qtp_runMainWindow([&](QWidget *) {
        QAccessibleInterface *arrows = accessible(mainControl(IDC_WPM_ARROWS));
        QCOMPARE(arrows->role(), QAccessible::SpinBox);
        QAccessibleValueInterface *value = arrows->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 16);
        QCOMPARE(value->minimumValue().toInt(), 5);
        QCOMPARE(value->maximumValue().toInt(), 25);
        QCOMPARE(value->minimumStepSize().toInt(), 1);
        QAccessibleActionInterface *actions = arrows->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
        heard.clear();
        const struct {
            std::function<void()> act;
            int speed;
        } steps[] = {
            {[&] { actions->doAction(QAccessibleActionInterface::increaseAction()); }, 17},
            {[&] { actions->doAction(QAccessibleActionInterface::decreaseAction()); }, 16},
            {[&] { value->setCurrentValue(20); }, 20},
            {[&] { value->setCurrentValue(40); }, 25},
            {[&] { value->setCurrentValue(4); }, 5},
        };
        for (const auto &step : steps) {
            step.act();
            QCOMPARE(qtp_textOf(mainControl(IDC_WPM)), QString::number(step.speed));
            QCOMPARE(int{zarnf.zarnState.speed}, step.speed);
            QCOMPARE(value->currentValue().toInt(), step.speed);
        }
        if (listening) {
            const std::vector<Heard> changes = heardOf(mainControl(IDC_WPM_ARROWS), QAccessible::ValueChanged);
            QVERIFY(!changes.empty());
            QCOMPARE(changes.front().value.toInt(), 17);
            QCOMPARE(changes.back().value.toInt(), 5);
        }
    });
}

// The limits are the pot's, as Setup's Done leaves them.
void AccessibilityQtTest::speedArrowsFollowTheSpeedLimitsOfSetup()
{
    qtp_runMainWindow([&](QWidget *) {
        insideSetup([&](QWidget *win) {
            QVERIFY(qts_activated(win));
            for (const auto &[id, text] : {std::pair{int{IDC_SET_MAXWPM}, "30"}, std::pair{int{IDC_SET_MINWPM}, "8"}}) {
                QWidget *box = qts_focus(setupControl(id));
                QVERIFY(box);
                qts_type(box, QtsKeys{QTS_SELECT_ALL} + qts_keys(text));
            }
            qts_click(setupControl(IDC_SET_DONE));
            QTRY_VERIFY(!qts_window(IDD_SETUP));
        });
        QAccessibleValueInterface *value = accessible(mainControl(IDC_WPM_ARROWS))->valueInterface();
        QCOMPARE(value->minimumValue().toInt(), 8);
        QCOMPARE(value->maximumValue().toInt(), 30);
    });
}

// Each message button's tooltip and description say what it sends, and
// follow the message editor's Save. For the eye, a screenshot with M2's
// tooltip showing.
void AccessibilityQtTest::messageButtonsTellTheirMessage()
{
    StationConfig cfg;
    setFirstStartConfig(&cfg);
    std::strcpy(cfg.msg2Buf, "CQ CQ DE TEST\tK");
    std::memset(cfg.msg5Buf, 0, sizeof cfg.msg5Buf);
    const std::string contest = "TEST DE W1AW W1AW [S30]5NN 599 MA MA [X]TU QRZ? " + std::string(120, 'E');
    std::strcpy(cfg.msg6Buf, contest.c_str());
    config->writeConfig(&cfg, sizeof cfg);
    qtp_runMainWindow([&](QWidget *win) {
        const QString sends = QStringLiteral("F2 sends message 2: CQ CQ DE TEST K");
        QCOMPARE(accessible(mainControl(IDC_M2))->text(QAccessible::Description), sends);
        QCOMPARE(accessible(mainControl(IDC_M5))->text(QAccessible::Description),
                 QStringLiteral("F5 sends message 5, which is empty"));
        // A long message: read in one piece, shown in lines.
        const QString longer = QStringLiteral("F6 sends message 6: ") + QString::fromStdString(contest);
        QCOMPARE(accessible(mainControl(IDC_M6))->text(QAccessible::Description), longer);
        const QStringList lines = mainControl(IDC_M6)->toolTip().split(u'\n');
        QVERIFY(lines.size() > 1);
        QCOMPARE(lines.join(u' '), longer);
        for (const QString &line : lines.mid(0, lines.size() - 1))
            QVERIFY2(line.size() <= 60 || !line.contains(u' '), qPrintable(line));

        QVERIFY(QTest::qWaitForWindowExposed(win));
        QWidget *m2 = mainControl(IDC_M2);
        QTest::mouseMove(win->windowHandle(), m2->geometry().center());
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text().replace(u'\n', u' '), sends);
        QWidget *tip = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits("QTipLabel"))
                tip = w;
        QVERIFY(tip);
        const QString dir = QStringLiteral(VANTREL_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(qts_saveTogether({win, tip}, dir + QStringLiteral("/main-message-tooltip.png")));
        QToolTip::hideText();

        bool opened = false, saved = false;
        qts_whenShown(IDD_MSGEDIT, [&](QWidget *editor) {
            QVERIFY(qts_activated(editor));
            QWidget *text = qts_focus(qts_control(IDD_MSGEDIT, IDC_MSG_TEXT));
            QVERIFY(text);
            qts_type(text, QtsKeys{QTS_SELECT_ALL} + qts_keys("TU 73") + QtsKeys{QTS_ENTER});
            saved = QTest::qWaitFor([] { return !qts_window(IDD_MSGEDIT); });
        }, &opened);
        qts_press(m2, Qt::RightButton, m2->rect().center());
        QVERIFY(opened);
        QVERIFY(saved);
        QCOMPARE(accessible(m2)->text(QAccessible::Description), QStringLiteral("F2 sends message 2: TU 73"));
    });
}

QTEST_MAIN(AccessibilityQtTest)
#include "accessibility_qt_test.moc"
