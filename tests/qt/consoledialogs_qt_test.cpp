// SPDX-License-Identifier: GPL-3.0-or-later
// The setup dialog, the message editor, the about box and the secure link
// dialog on Qt widgets, run as the program runs them (opened from the main
// window of runProgram in this process): their look at two font sizes with
// screenshots for the eye, text that fits and controls that do not overlap,
// the Tab order and the first focus, an accessible name on every control of
// the five dialogs, the keyboard alone reaching everything a mouse does, and
// the desktop's clipboard.
#include "platform/paths.h"
#include "platform/qt/dialog_qt.h"
#include "qtprogram.h"
#include "qtsupport.h"
#include "resources/dialogs.h"
#include "resources/ids.h"
#include "station/config.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

QWidget *mainControl(int id) { return qts_control(IDD_MAIN, id); }

// The context-menu event that the menu key gives the focused control.
void sendMenuKey(QWidget *control)
{
    const QPoint at = control->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &menu);
}

// The main window's button pressed from the keyboard: focused, then Space.
void pressWithSpace(int id)
{
    QWidget *button = qts_focus(mainControl(id));
    QVERIFY(button);
    QTest::keyClick(button, Qt::Key_Space);
}

// The window menu's item picked from the keyboard: the menu key on Help.
void fromWindowMenu(const char *item)
{
    qts_pickInNextMenu(QString::fromLatin1(item));
    sendMenuKey(mainControl(IDC_HELP));
}

// The four dialogs and how the operator opens each from the main window,
// by keyboard (the mouse's ways are the main window test's).
struct Opening {
    const char *name;
    const DlgTemplate *tpl;
    void (*open)();
};

const Opening openings[] = {
    {"setup", &dlgSetup, [] { pressWithSpace(IDC_SETUP); }},
    {"editor", &dlgMsgEdit, [] { sendMenuKey(mainControl(IDC_M1)); }},
    {"about", &dlgAbout, [] { fromWindowMenu("About Vantrel"); }},
    {"secure", &dlgSecure, [] { fromWindowMenu("Secure link..."); }},
};

const Opening &openingOf(const QString &name)
{
    for (const Opening &o : openings)
        if (name == QLatin1String(o.name))
            return o;
    return openings[0];
}

// Opens the dialog and runs body inside it; the dialog is closed afterwards.
void inside(const Opening &o, const std::function<void(QWidget *win)> &body)
{
    bool ran = false;
    qts_whenShown(o.tpl->id, body, &ran);
    o.open();
    QVERIFY2(ran, o.name);
}

// The room a control's text needs, in pixels, as the style draws it.
QSize textRoom(QWidget *w)
{
    const QFontMetrics fm(w->font());
    QStyle *style = w->style();
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        const int indicator = style->pixelMetric(qobject_cast<QCheckBox *>(w) ? QStyle::PM_IndicatorHeight
                                                                                : QStyle::PM_ExclusiveIndicatorHeight, nullptr, w);
        return QSize(w->sizeHint().width(), std::max(indicator, fm.height())); // indicator, spacing and text
    }
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
        return QSize(fm.horizontalAdvance(b->text()) + 2 * frame + 2, fm.height() + 2 * frame);
    }
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return QSize(fm.horizontalAdvance(g->title()) + 2 * fm.averageCharWidth(), fm.height());
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text().isEmpty() ? QSize() : QSize(fm.horizontalAdvance(l->text()), fm.height());
    return QSize();
}

// Text cut off by its control, or controls over one another: a control lies
// inside a group box (below its title) or clear of it, and clear of every
// other control.
QStringList untidyControls(const DlgTemplate &tpl)
{
    QStringList problems;
    for (int i = 0; i < tpl.count; ++i) {
        const CtlTemplate &c = tpl.controls[i];
        QWidget *w = qts_control(tpl.id, c.id);
        const QSize need = textRoom(w);
        if (need.width() > w->width() || need.height() > w->height())
            problems << QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
                            .arg(c.id).arg(qtp_textOf(w)).arg(need.width()).arg(need.height()).arg(w->width()).arg(w->height());
        for (int k = i + 1; k < tpl.count; ++k) {
            QWidget *o = qts_control(tpl.id, tpl.controls[k].id);
            QRect a = w->geometry(), b = o->geometry();
            auto *ga = qobject_cast<QGroupBox *>(w);
            auto *gb = qobject_cast<QGroupBox *>(o);
            if (!a.intersects(b))
                continue;
            QGroupBox *group = ga ? ga : gb;
            const QRect inner = group ? group->geometry().adjusted(0, QFontMetrics(group->font()).height(), 0, 0) : QRect();
            if (group && inner.contains(ga ? b : a))
                continue;
            problems << QStringLiteral("%1 and %2 overlap").arg(c.id).arg(tpl.controls[k].id);
        }
    }
    return problems;
}

// The control that has the keyboard, by its id.
int focusedControl(QWidget *win)
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->parentWidget() == win)
            return w->objectName().toInt();
    return 0;
}

// The controls Tab visits, in the template's order, less the disabled ones.
std::vector<int> tabStops(const DlgTemplate &tpl)
{
    std::vector<int> ids;
    for (int i = 0; i < tpl.count; ++i)
        if ((tpl.controls[i].style & CS_TABSTOP) && qts_control(tpl.id, tpl.controls[i].id)->isEnabled())
            ids.push_back(tpl.controls[i].id);
    return ids;
}

// The name a screen reader speaks for a control: that of its accessible
// focus child where it has one (an editable list box's edit field; on Linux
// the list box itself is named by the value it holds), else its own.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    if (a && a->focusChild())
        a = a->focusChild();
    return a ? a->text(QAccessible::Name) : QString();
}

void checkNamed(const DlgTemplate &tpl)
{
    for (int i = 0; i < tpl.count; ++i) {
        QWidget *w = qts_control(tpl.id, tpl.controls[i].id);
        QVERIFY(w);
        QVERIFY2(!accessibleName(w).trimmed().isEmpty(), qPrintable(QStringLiteral("dialog %1, control %2").arg(tpl.id).arg(tpl.controls[i].id)));
    }
}

} // namespace

class ConsoleDialogsQtTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        config = std::make_unique<QTemporaryDir>();
        QVERIFY(config->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
        qtdlg_install();
    }
    void cleanup() { config.reset(); }

    void looksNeat_data();
    void looksNeat();
    void tabOrderAndFirstFocus_data();
    void tabOrderAndFirstFocus();
    void tabOrderFollowsTheLayout_data();
    void tabOrderFollowsTheLayout();
    void everyControlHasAnAccessibleName();
    void boxesAreNamedByTheirLabels();
    void keyboardOpensTheEditorAndTheAboutBox();
    void keyboardWorksTheSetupDialog();
    void keyboardWorksTheEditor();
    void editorLeftWithoutSaving_data();
    void editorLeftWithoutSaving();
    void aboutBoxKeys_data();
    void aboutBoxKeys();
    void secureLinkDialogMakesCopiesAndPastes();

private:
    std::unique_ptr<QTemporaryDir> config; // this test's configuration folder
};

void ConsoleDialogsQtTest::looksNeat_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("percent"); // of the application's font size
    for (const Opening &o : openings)
        for (int percent : {100, 150})
            QTest::newRow(qPrintable(QStringLiteral("%1 at %2 %").arg(o.name).arg(percent))) << QString(o.name) << percent;
    QTest::newRow("setup at 200 %") << "setup" << 200; // the largest, on a desktop scaled to 200 %
}

// A screen of 1920x1080 less a panel and the window's title bar.
const QSize roomOnAFullHdScreen(1920, 1080 - 2 * 40);

// Screenshots go to screenshots/ in the build folder. Each dialog fits a
// 1920x1080 screen whose desktop doubles the size of everything.
void ConsoleDialogsQtTest::looksNeat()
{
    QFETCH(QString, dialog);
    QFETCH(int, percent);
    const Opening &o = openingOf(dialog);
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPointSizeF(saved.pointSizeF() * percent / 100);
    QApplication::setFont(font);
    qtp_runMainWindow([&](QWidget *) {
        inside(o, [&](QWidget *win) {
            QVERIFY(QTest::qWaitForWindowExposed(win));
            const QString dir = QStringLiteral(VANTREL_SCREENSHOT_DIR);
            QVERIFY(QDir().mkpath(dir));
            const QString file = QStringLiteral("%1/%2%3.png").arg(dir, dialog, percent == 100 ? QString() : QStringLiteral("-%1").arg(percent));
            QVERIFY(win->grab().save(file));
            const QStringList problems = untidyControls(*o.tpl);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
            const QSize atDouble = win->frameGeometry().size() * 200 / percent;
            QVERIFY2(roomOnAFullHdScreen.expandedTo(atDouble) == roomOnAFullHdScreen,
                     qPrintable(QStringLiteral("%1x%2 at 200 %").arg(atDouble.width()).arg(atDouble.height())));
        });
    });
    QApplication::setFont(saved);
}

void ConsoleDialogsQtTest::tabOrderAndFirstFocus_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("first"); // the control the focus starts on
    QTest::newRow("setup") << "setup" << int{IDC_CANCEL};
    QTest::newRow("editor") << "editor" << int{IDC_MSG_SAVE};
    QTest::newRow("about") << "about" << int{IDC_ABOUT_OK};
    QTest::newRow("secure") << "secure" << int{IDC_SEC_NAME};
}

// Tab goes through the template's order from the first focus, round to it.
void ConsoleDialogsQtTest::tabOrderAndFirstFocus()
{
    QFETCH(QString, dialog);
    QFETCH(int, first);
    const Opening &o = openingOf(dialog);
    qtp_runMainWindow([&](QWidget *) {
        inside(o, [&](QWidget *win) {
            QVERIFY(qts_activated(win));
            QTRY_COMPARE(focusedControl(win), first);
            std::vector<int> round = tabStops(*o.tpl);
            const auto at = std::find(round.begin(), round.end(), first);
            QVERIFY(at != round.end());
            std::rotate(round.begin(), at, round.end());
            round.push_back(first); // Tab comes round to the start
            std::vector<int> visited{focusedControl(win)};
            for (size_t i = 1; i < round.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited.push_back(focusedControl(win));
            }
            QCOMPARE(visited, round);
        });
    });
}

void ConsoleDialogsQtTest::tabOrderFollowsTheLayout_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<std::vector<int>>("order"); // the Tab stops, from the first focus on
    // Column by column, top to bottom, each group as it reads; the radio
    // buttons are reached with Alt and their number.
    QTest::newRow("setup") << "setup"
                           << std::vector<int>{IDC_CANCEL, IDC_SET_DONE, IDC_SET_RATIO, IDC_SET_COMP, IDC_SET_XTND, IDC_SET_SAMPLE,
                                               IDC_SET_WEIGHT, IDC_SET_LEADIN, IDC_SET_TAIL, IDC_SET_FARNS, IDC_SET_MODE,
                                               IDC_SET_DEFAULTS, IDC_SET_HANG, IDC_SET_SWAP, IDC_SET_AUTOSPACE, IDC_SET_CTSPACING,
                                               IDC_SET_PADDLEDOG, IDC_SET_PADDLEECHO, IDC_SET_SERIALECHO, IDC_SET_ENABLEPTT,
                                               IDC_SET_LETTERPADDLE, IDC_SET_PORT, IDC_SET_PORTENABLE, IDC_SET_MAXWPM,
                                               IDC_SET_MINWPM, IDC_SET_FREQ, IDC_SET_OUTPUT, IDC_SET_REMOTESIDETONE, IDC_SET_ROLE};
    QTest::newRow("editor") << "editor"
                            << std::vector<int>{IDC_MSG_SAVE, IDC_MSG_CANCEL, IDC_MSG_TEXT, IDC_MSG_SETPTT, IDC_MSG_CLEARPTT,
                                                IDC_MSG_MERGE, IDC_MSG_CANCELWPM, IDC_MSG_ARG, IDC_MSG_SETWPM, IDC_MSG_SETKEY,
                                                IDC_MSG_SETWAIT, IDC_MSG_RESTORE};
}

// Tab goes as the dialog reads (on a fresh configuration, without a keyer
// or a network: the boxes that are disabled then are passed over).
void ConsoleDialogsQtTest::tabOrderFollowsTheLayout()
{
    QFETCH(QString, dialog);
    QFETCH(std::vector<int>, order);
    const Opening &o = openingOf(dialog);
    qtp_runMainWindow([&](QWidget *) {
        inside(o, [&](QWidget *win) {
            QVERIFY(qts_activated(win));
            QTRY_COMPARE(focusedControl(win), order.front());
            std::vector<int> visited{focusedControl(win)};
            for (size_t i = 1; i < order.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited.push_back(focusedControl(win));
            }
            QCOMPARE(visited, order);
        });
    });
}

void ConsoleDialogsQtTest::everyControlHasAnAccessibleName()
{
    qtp_runMainWindow([&](QWidget *) {
        checkNamed(dlgMain);
        for (const Opening &o : openings)
            inside(o, [&](QWidget *) { checkNamed(*o.tpl); });
    });
}

void ConsoleDialogsQtTest::boxesAreNamedByTheirLabels()
{
    struct Named {
        int dialog, id;
        const char *name;
    };
    const Named named[] = {
        {IDD_MAIN, IDC_ECHO, "Echo line"},          {IDD_MAIN, IDC_SEND, "Send box"},
        {IDD_MAIN, IDC_WPM, "WPM"},                 {IDD_MAIN, IDC_BUSY, "Busy mark"},
        {IDD_MAIN, IDC_LOCAL_STATUS, "Local keyer: Local Zarn Closed"},
        {IDD_SETUP, IDC_SET_WEIGHT, "Weight"},      {IDD_SETUP, IDC_SET_RATIO, "Ratio"},
        {IDD_SETUP, IDC_SET_MAXWPM, "Max WPM"},     {IDD_SETUP, IDC_SET_IPADDR, "IP Address"},
        {IDD_SETUP, IDC_SET_IPPORT, "IP Port"},     {IDD_SETUP, IDC_SET_FREQ, "Freq"},
        {IDD_SETUP, IDC_SET_MODE, "Keyer Mode"},    {IDD_SETUP, IDC_SET_PORT, "Local Zarn Port"},
        {IDD_SETUP, IDC_SET_ROLE, "Station role"},  {IDD_SETUP, IDC_SET_DONE, "Done"},
        {IDD_SETUP, IDC_SET_NETCLIENT, "Net Client"},
        {IDD_MSGEDIT, IDC_MSG_TEXT, "Message text"}, {IDD_MSGEDIT, IDC_MSG_ARG, "Argument"},
        {IDD_MSGEDIT, IDC_MSG_TITLE, "Message number: Message 1"},
        {IDD_ABOUT, IDC_ABOUT_TITLE, "Program: Vantrel - Internet Capable Zarn"},
        {IDD_SECURE, IDC_SEC_NAME, "Name"},         {IDD_SECURE, IDC_SEC_LINE, "Key line"},
        {IDD_SECURE, IDC_SEC_KEYS, "Keys in link.keys: none: the link is plain"},
    };
    auto check = [&](int dialog) {
        for (const Named &n : named)
            if (n.dialog == dialog)
                QCOMPARE(accessibleName(qts_control(dialog, n.id)), QString(n.name));
    };
    qtp_runMainWindow([&](QWidget *) {
        check(IDD_MAIN);
        for (const Opening &o : openings)
            inside(o, [&](QWidget *) { check(o.tpl->id); });
    });
}

// The menu key stands in for the right button: on a message button it
// opens the editor, on any other button the window's menu (and its About
// Vantrel the about box). Shift+F10 does what
// the menu key does.
void ConsoleDialogsQtTest::keyboardOpensTheEditorAndTheAboutBox()
{
    qtp_runMainWindow([&](QWidget *) {
        bool shown = false;
        QString number;
        qts_whenShown(IDD_MSGEDIT, [&](QWidget *) { number = qtp_textOf(qts_control(IDD_MSGEDIT, IDC_MSG_TITLE)); }, &shown);
        QTest::keyClick(qts_focus(mainControl(IDC_M2)), Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(shown);
        QCOMPARE(number, QStringLiteral("Message 2"));
        qts_pickInNextMenu(QStringLiteral("About Vantrel"));
        qts_whenShown(IDD_ABOUT, [](QWidget *) {}, &shown);
        QTest::keyClick(qts_focus(mainControl(IDC_SETUP)), Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(shown);

        bool ran = false;
        QString title;
        qts_whenShown(IDD_MSGEDIT, [&](QWidget *) { title = qtp_textOf(qts_control(IDD_MSGEDIT, IDC_MSG_TITLE)); }, &ran);
        sendMenuKey(mainControl(IDC_M4));
        QVERIFY(ran);
        QCOMPARE(title, QStringLiteral("Message 4"));
        qts_whenShown(IDD_ABOUT, [](QWidget *) {}, &ran);
        fromWindowMenu("About Vantrel");
        QVERIFY(ran);
    });
}

// Alt with a number chooses a network radio button, which is no Tab stop;
// Escape cancels.
void ConsoleDialogsQtTest::keyboardWorksTheSetupDialog()
{
    qtp_runMainWindow([&](QWidget *) {
        bool ended = false;
        inside(openings[0], [&](QWidget *win) {
            QVERIFY(qts_activated(win));
            auto *client = qts_control<QRadioButton>(IDD_SETUP, IDC_SET_NETCLIENT);
            QVERIFY(!qts_control(IDD_SETUP, IDC_SET_IPADDR)->isEnabled());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::AltModifier);
            QTRY_VERIFY(client->isChecked());
            QVERIFY(!qts_control<QRadioButton>(IDD_SETUP, IDC_SET_NETOFF)->isChecked());
            QVERIFY(qts_control(IDD_SETUP, IDC_SET_IPADDR)->isEnabled());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ended = qts_window(IDD_SETUP) == nullptr;
        });
        QVERIFY(ended);
        QCOMPARE(zarnf.netCfg & NETCFG_MODE_MASK, 0); // cancelled
    });
}

// Typing, a token button pressed with Space, and Enter in the message box,
// which saves.
void ConsoleDialogsQtTest::keyboardWorksTheEditor()
{
    qtp_runMainWindow([&](QWidget *) {
        inside(openings[1], [&](QWidget *win) {
            QVERIFY(qts_activated(win));
            QWidget *text = qts_focus(qts_control(IDD_MSGEDIT, IDC_MSG_TEXT));
            QVERIFY(text);
            qts_type(text, qts_keys("cq "));
            QWidget *ptt = qts_focus(qts_control(IDD_MSGEDIT, IDC_MSG_SETPTT));
            QVERIFY(ptt);
            QTest::keyClick(ptt, Qt::Key_Space);
            text = qts_focus(qts_control(IDD_MSGEDIT, IDC_MSG_TEXT));
            qts_type(text, qts_keys("de") + QtsKeys{QTS_ENTER});
            QTRY_VERIFY(qts_window(IDD_MSGEDIT) == nullptr);
        });
        QCOMPARE(QByteArray(zarnf.msg1Buf), QByteArray("cq [P]de"));
    });
}

void ConsoleDialogsQtTest::editorLeftWithoutSaving_data()
{
    QTest::addColumn<int>("focused");
    QTest::addColumn<int>("key");
    QTest::newRow("Enter on Cancel") << int{IDC_MSG_CANCEL} << int{Qt::Key_Return};
    QTest::newRow("Escape in the message box") << int{IDC_MSG_TEXT} << int{Qt::Key_Escape};
    QTest::newRow("Escape on Save") << int{IDC_MSG_SAVE} << int{Qt::Key_Escape};
}

// Typed text, then a key that leaves: the editor closes and the message and
// its file stay as they were.
void ConsoleDialogsQtTest::editorLeftWithoutSaving()
{
    QFETCH(int, focused);
    QFETCH(int, key);
    qtp_runMainWindow([&](QWidget *) {
        const QByteArray before(zarnf.msg1Buf);
        bool closed = false;
        inside(openings[1], [&](QWidget *win) {
            QVERIFY(qts_activated(win));
            QWidget *text = qts_focus(qts_control(IDD_MSGEDIT, IDC_MSG_TEXT));
            QVERIFY(text);
            qts_type(text, qts_keys("new"));
            QWidget *target = qts_focus(qts_control(IDD_MSGEDIT, focused));
            QVERIFY(target);
            QTest::keyClick(target, static_cast<Qt::Key>(key));
            closed = qts_window(IDD_MSGEDIT) == nullptr;
        });
        QVERIFY(closed);
        QCOMPARE(QByteArray(zarnf.msg1Buf), before);
    });
}

void ConsoleDialogsQtTest::aboutBoxKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter on OK") << int{Qt::Key_Return};
    QTest::newRow("Escape") << int{Qt::Key_Escape};
}

// Enter on OK and Escape close the about box.
void ConsoleDialogsQtTest::aboutBoxKeys()
{
    QFETCH(int, key);
    qtp_runMainWindow([&](QWidget *) {
        bool closed = false;
        inside(openings[2], [&](QWidget *win) {
            QVERIFY(qts_activated(win));
            QTRY_COMPARE(focusedControl(win), int{IDC_ABOUT_OK});
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
            closed = qts_window(IDD_ABOUT) == nullptr;
        });
        QVERIFY(closed);
    });
}

// Make key from the keyboard, and Copy puts its line on the desktop's
// clipboard; a line that another program copied (with its line break) comes
// in with Paste, and Add key keeps it in link.keys after the first.
void ConsoleDialogsQtTest::secureLinkDialogMakesCopiesAndPastes()
{
    const QString club = QStringLiteral("club 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    qtp_runMainWindow([&](QWidget *) {
        QString made;
        auto press = [](int id) { QTest::keyClick(qts_focus(qts_control(IDD_SECURE, id)), Qt::Key_Space); };
        inside(openings[3], [&](QWidget *win) {
            QVERIFY(qts_activated(win));
            qts_type(qts_focus(qts_control(IDD_SECURE, IDC_SEC_NAME)), qts_keys("home"));
            press(IDC_SEC_MAKE);
            made = qtp_textOf(qts_control(IDD_SECURE, IDC_SEC_LINE));
            press(IDC_SEC_COPY);
            QCOMPARE(QGuiApplication::clipboard()->text(), made);
            QGuiApplication::clipboard()->setText(club + QStringLiteral("\n"));
            press(IDC_SEC_PASTE);
            QCOMPARE(qtp_textOf(qts_control(IDD_SECURE, IDC_SEC_LINE)), club);
            press(IDC_SEC_ADD);
            QCOMPARE(qtp_textOf(qts_control(IDD_SECURE, IDC_SEC_KEYS)), QStringLiteral("home, club"));
        });
        QVERIFY2(QRegularExpression(QStringLiteral("^home [0-9a-f]{64}$")).match(made).hasMatch(), qPrintable(made));
        QFile keys(QString::fromStdString(paths_linkKeys()));
        QVERIFY(keys.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(keys.readAll()), made + QStringLiteral("\n") + club + QStringLiteral("\n"));
    });
}

QTEST_MAIN(ConsoleDialogsQtTest)
#include "consoledialogs_qt_test.moc"
