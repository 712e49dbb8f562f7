// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's port list of Setup on Qt widgets, run as the program runs it,
// with the serial devices of a fake /dev and /sys of the test's: com1 to
// com16 and then the devices present, each shown whole in the dropped-down
// list, and a device chosen with the mouse made the port's link. The list
// dropped down is saved as a screenshot for the eye.
#include "platform/qt/dialog_qt.h"
#include "qtprogram.h"
#include "qtsupport.h"
#include "resources/ids.h"
#include "station/config.h"
#include "support/configfolder.h"
#include "support/fakedevices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <filesystem>
#include <memory>

namespace {

// A desktop with a USB adapter and a board on USB, and one serial port on
// the motherboard.
const std::vector<std::string> fakeMachine = {
    "dev/ttyUSB0",
    "dev/ttyACM0",
    "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 -> ../../ttyUSB0",
    "dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_95735353032351A0A0C1-if00 -> ../../ttyACM0",
    "dev/ttyS0",
    "sys/class/tty/ttyS0/type = 4",
    "dev/ttyS1",
    "sys/class/tty/ttyS1/type = 0",
};

const QStringList devicesListed = {
    "usb-Arduino__www.arduino.cc__0043_95735353032351A0A0C1-if00 (ttyACM0)",
    "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (ttyUSB0)",
    "ttyUSB0",
    "ttyACM0",
    "ttyS0",
};

} // namespace

class SetupPortsQtTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        config = std::make_unique<ConfigHome>();
        devices = std::make_unique<TempDir>();
        QVERIFY(fakedevices_make(devices->path, fakeMachine));
        qputenv("VANTREL_DEVICE_ROOT", QFile::encodeName(QString::fromStdString(devices->path)));
        qtdlg_install();
    }
    void cleanup()
    {
        qunsetenv("VANTREL_DEVICE_ROOT");
        devices.reset();
        config.reset();
    }

    void listsTheNumberedPortsThenTheDevices();

private:
    std::unique_ptr<ConfigHome> config; // this test's configuration folder
    std::unique_ptr<TempDir> devices;   // the fake machine's /dev and /sys
};

// The list drops down with every entry whole; the FTDI adapter, picked with
// the mouse, becomes where com1 leads once Done is pressed.
void SetupPortsQtTest::listsTheNumberedPortsThenTheDevices()
{
    qtp_runMainWindow([&](QWidget *) {
        bool ran = false;
        qts_whenShown(IDD_SETUP, [&](QWidget *win) {
            QVERIFY(QTest::qWaitForWindowExposed(win));
            auto *ports = qts_control<QComboBox>(IDD_SETUP, IDC_SET_PORT);
            QVERIFY(ports);
            QStringList entries;
            for (int i = 0; i < ports->count(); ++i)
                entries << ports->itemText(i);
            QStringList expected;
            for (int n = 1; n <= 16; ++n)
                expected << QStringLiteral("com%1").arg(n);
            QCOMPARE(entries, expected + devicesListed);
            QCOMPARE(ports->currentText(), QStringLiteral("com1"));

            ports->showPopup();
            QAbstractItemView *list = ports->view();
            QTRY_VERIFY(list->isVisible());
            list->scrollTo(ports->model()->index(ports->count() - 1, 0)); // the devices in view
            const QModelIndex ftdi = ports->model()->index(17, 0);
            const QFontMetrics fm(list->font());
            for (const QString &entry : devicesListed)
                QVERIFY2(fm.horizontalAdvance(entry) <= list->viewport()->width(), qPrintable(entry));
            const QString dir = QStringLiteral(VANTREL_SCREENSHOT_DIR);
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(qts_saveTogether({win, list->window()}, dir + QStringLiteral("/setup-ports.png")));

            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(ftdi).center());
            QTRY_VERIFY(!list->isVisible());
            QCOMPARE(ports->currentIndex(), 17);
            QWidget *done = qts_focus(qts_control(IDD_SETUP, IDC_SET_DONE));
            QVERIFY(done);
            QTest::keyClick(done, Qt::Key_Space);
            QTRY_VERIFY(!qts_window(IDD_SETUP));
        }, &ran);
        qts_click(qts_control(IDD_MAIN, IDC_SETUP));
        QVERIFY(ran);
    });
    std::error_code ec;
    QCOMPARE(QString::fromStdString(std::filesystem::read_symlink(config->portLink(1), ec).string()),
             QString::fromStdString(devices->path + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    QCOMPARE(zarnf.comPort, 1);
}

QTEST_MAIN(SetupPortsQtTest)
#include "setupports_qt_test.moc"
