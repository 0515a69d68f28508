#include "ImagePath.h"
#include "Language.h"
#include "Logos.h"

#include <QImage>
#include <QImageReader>
#include <QtTest>

namespace {

// Header and window-icon sizes that the page layouts are built around.
struct EditionSizes {
    int edition;
    QSize shortLogo;
    QSize longLogo;
    QSize device;
    QSize icon;
};

const EditionSizes editionSizes[] = {
    {0, {250, 210}, {600, 280}, {250, 100}, {64, 64}},
    {1, {250, 77}, {250, 123}, {250, 100}, {64, 64}},
    {2, {160, 90}, {212, 99}, {160, 100}, {128, 128}},
};

int paintedPixels(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            painted += qAlpha(line[x]) > 0 ? 1 : 0;
    }
    return painted;
}

}  // namespace

class TestImages : public QObject {
    Q_OBJECT

private slots:
    void loadsAtItsSize_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("blank");

        for (const auto& e : editionSizes) {
            const Logos logos(e.edition);
            const auto row = [&](const char* role, const QString& file, QSize size, bool blank) {
                QTest::addRow("edition %d %s", e.edition, role) << file << size << blank;
            };
            row("short_company_logo", logos.short_company_logo, e.shortLogo, false);
            row("long_company_logo", logos.long_company_logo, e.longLogo, false);
            row("device_picture", logos.device_picture, e.device, false);
            row("icon_picture", logos.icon_picture, e.icon, false);
            // The blank stands in for the device picture, so it must take the same room.
            row("blank_image", logos.blank_image, e.device, true);
        }
        QTest::newRow("info_icon") << Logos::info_icon << QSize(20, 20) << false;
        QTest::newRow("eye_icon") << Logos::eye_icon << QSize(24, 24) << false;
        QTest::newRow("eye_crossed_icon") << Logos::eye_crossed_icon << QSize(24, 24) << false;
        for (const QString& figure : Language::info_figures)
            QTest::newRow(qPrintable(figure)) << figure << QSize(800, 484) << false;
    }

    void loadsAtItsSize()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(bool, blank);

        QImageReader reader(ImagePath::file(file));
        QVERIFY2(reader.canRead(), qPrintable(file + ": " + reader.errorString()));
        QCOMPARE(reader.size(), size);

        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(file + ": " + reader.errorString()));
        QCOMPARE(image.size(), size);
        // A picture that parses but draws nothing would leave an empty header unnoticed.
        if (blank)
            QCOMPARE(paintedPixels(image), 0);
        else
            QVERIFY2(paintedPixels(image) > image.width() * image.height() / 50, qPrintable(file));
    }
};

QTEST_MAIN(TestImages)
#include "test_images.moc"
