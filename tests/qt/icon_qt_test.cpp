// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon as the build draws it: a PNG image for each size of the
// desktop's icon theme, on a transparent background with the design in its
// place; a self-contained SVG; and the window icon offering those images.
#include "platform/qt/qtwindow.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// The sizes a desktop's hicolor theme looks for, in pixels.
const int themeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
const int designUnits = 32; // the design's square

QString pngFile(int size)
{
    return QStringLiteral(VANTREL_ICON_DIR "/%1x%1/apps/vantrel.png").arg(size);
}

// The pixel of image under a point of the design's square.
QColor colourAt(const QImage &image, double x, double y)
{
    return image.pixelColor(int(x * image.width() / designUnits), int(y * image.height() / designUnits));
}

} // namespace

class IconQtTest : public QObject {
    Q_OBJECT

private slots:
    void drawnForEveryThemeSize_data();
    void drawnForEveryThemeSize();
    void scalableImageIsSelfContainedSvg();
    void windowIconOffersEveryThemeSize();
};

void IconQtTest::drawnForEveryThemeSize_data()
{
    QTest::addColumn<int>("size");
    for (int size : themeSizes)
        QTest::addRow("%dx%d", size, size) << size;
}

void IconQtTest::drawnForEveryThemeSize()
{
    QFETCH(int, size);
    const QImage image(pngFile(size));
    QVERIFY2(!image.isNull(), qPrintable(pngFile(size)));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());

    QCOMPARE(colourAt(image, 0, 0).alpha(), 0);   // the corner
    QCOMPARE(colourAt(image, 25, 12).alpha(), 0); // between the dah and the lever's end
    const QColor dah = colourAt(image, 25, 4);
    QCOMPARE(dah.alpha(), 255);
    QVERIFY2(dah.blue() > 2 * dah.red(), qPrintable(dah.name()));
    const QColor base = colourAt(image, 16, 29);
    QCOMPARE(base.alpha(), 255);
    QVERIFY2(base.red() > 2 * base.blue(), qPrintable(base.name()));
}

void IconQtTest::scalableImageIsSelfContainedSvg()
{
    QFile file(QStringLiteral(VANTREL_ICON_DIR "/scalable/apps/vantrel.svg"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QXmlStreamReader svg(&file);
    QVERIFY(svg.readNextStartElement());
    QCOMPARE(svg.name(), QStringLiteral("svg"));
    QCOMPARE(svg.namespaceUri(), QStringLiteral("http://www.w3.org/2000/svg"));
    QCOMPARE(svg.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 32 32"));
    int shapes = 0;
    while (svg.readNextStartElement()) {
        ++shapes;
        for (const QXmlStreamAttribute &a : svg.attributes())
            QVERIFY2(a.name() != QStringLiteral("href"), qPrintable(a.value().toString()));
        svg.skipCurrentElement();
    }
    QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
    QVERIFY(shapes > 0);
}

void IconQtTest::windowIconOffersEveryThemeSize()
{
    const QIcon icon = qtwindow_programIcon();
    const QList<QSize> offered = icon.availableSizes();
    for (int size : themeSizes) {
        QVERIFY2(offered.contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage shown = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown, QImage(pngFile(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

QTEST_MAIN(IconQtTest)
#include "icon_qt_test.moc"
