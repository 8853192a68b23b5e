// The truth table as it reaches the screen, pixel by pixel: run at 96 dpi and again at 144.

#include "exercise/picturepath.h"
#include "support/exerciserun.h"

#include <QGroupBox>

#include <cmath>

Q_DECLARE_METATYPE(Level)

namespace {

// The device pixels of a child's rectangle in a grab of one of its ancestors.
QImage grabbedPart(QWidget* ancestor, const QWidget* child)
{
    const QRect rect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
    return ancestor->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
}

// How a colour looks to an eye without colour, and to one without red cones (Machado, Oliveira
// and Fernandes 2009, full protanopia, applied to linear light).
QRgb greyOf(QRgb colour)
{
    const int grey = qGray(colour);
    return qRgb(grey, grey, grey);
}

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int encoded(double c)
{
    c = std::clamp(c, 0.0, 1.0);
    const double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return int(std::lround(v * 255));
}

QRgb protanopiaOf(QRgb colour)
{
    // clang-format off
    constexpr double m[3][3] = {{ 0.152286,  1.052583, -0.204868},
                                { 0.114503,  0.786281,  0.099216},
                                {-0.003882, -0.048116,  1.051998}};
    // clang-format on
    const double rgb[3] = {linear(qRed(colour)), linear(qGreen(colour)), linear(qBlue(colour))};
    int seen[3];
    for (int i = 0; i < 3; ++i)
        seen[i] = encoded(m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2]);
    return qRgb(seen[0], seen[1], seen[2]);
}

QRgb asShot(QRgb colour)
{
    return colour;
}

QImage seenAs(const QImage& image, QRgb (*view)(QRgb))
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = view(line[x]);
    }
    return out;
}

// The pixels of a rectangle that stand out from the background by their lightness: the ink an
// eye finds there whatever their colour.
int inkIn(const QImage& image, const QRect& rect, QRgb background)
{
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 48)
                ++ink;
        }
    }
    return ink;
}

void addLevelRows()
{
    QTest::addColumn<Level>("level");
    QTest::newRow("easy") << Level::Easy;
    QTest::newRow("medium") << Level::Medium;
    QTest::newRow("hard") << Level::Hard;
}

} // namespace

class TestTablePixels final : public QObject
{
    Q_OBJECT

private slots:
    void noFrameCrossesADigit_data() { addLevelRows(); }
    void noFrameCrossesADigit();
    void wrongCellsReadWithoutColour_data();
    void wrongCellsReadWithoutColour();
};

// The input boxes overlap their right-hand neighbours by 9 pixels. Every digit of the table looks
// in the window exactly as its own box draws it alone: no other box's border runs through it.
void TestTablePixels::noFrameCrossesADigit()
{
    QFETCH(Level, level);

    TrainerRun run;
    const std::unique_ptr<ExerciseWindow> window = makeExerciseWindow(level, 1, run.context);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    qInfo("%g device pixels to a pixel", window->devicePixelRatioF());

    const QList<QGroupBox*> boxes = window->findChildren<QGroupBox*>();
    QCOMPARE(boxes.size(), inputCount(level) + outputCount(level));
    int digits = 0;
    for (QGroupBox* box : boxes) {
        for (QLabel* label : box->findChildren<QLabel*>()) {
            const QImage inWindow = grabbedPart(window.get(), label);
            const QImage alone = grabbedPart(box, label);
            QVERIFY(!inWindow.isNull());
            if (inWindow != alone) {
                inWindow.save(QStringLiteral("%1/%2-in-window.png")
                                  .arg(QDir::tempPath(), label->objectName()));
                QFAIL(qPrintable(QStringLiteral("%1 in %2 (%3) is drawn over")
                                     .arg(label->objectName(), box->objectName(), box->title())));
            }
            ++digits;
        }
    }
    QCOMPARE(digits, rowCount(level) * (inputCount(level) + outputCount(level)));
}

void TestTablePixels::wrongCellsReadWithoutColour_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QList<int>>("wrongCells");

    // The same digit in every cell, so that only the marks tell wrong cells from right ones.
    QTest::newRow("easy") << Level::Easy << 4 << "1111" << QList<int>{0, 1, 3};
    QTest::newRow("medium") << Level::Medium << 1 << "00000000" << QList<int>{4, 5, 6};
    QTest::newRow("hard") << Level::Hard << 2 << QString(16, QLatin1Char('1'))
                          << QList<int>{9, 11, 13, 14, 15};
}

// A checked window as a pupil who sees no colour, or no red, sees it: every wrong cell carries
// more ink than any right one. Red alone gives none: it turns into a grey as dark as black's.
void TestTablePixels::wrongCellsReadWithoutColour()
{
    QFETCH(Level, level);
    QFETCH(int, variant);
    QFETCH(QString, answers);
    QFETCH(QList<int>, wrongCells);

    // The installation's own picture, so that a screenshot shows the whole exercise.
    const QImage picture(picturePath(QStringLiteral(BRELION_PICTURES_DIR), level, variant));
    QVERIFY(!picture.isNull());
    ExerciseRun run;
    QVERIFY(run.writePicture(level, variant, picture));
    QVERIFY(run.signIn());
    QVERIFY(startExercise(run.context.MainForm, level, QString::number(variant)));
    ExerciseWindow* window = run.factory.newest(level);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    answerAll(window, answers);
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("BitBtn1")), Qt::LeftButton);
    QCOMPARE(run.boxes.shown.size(), 1);
    for (int cell = 0; cell < answers.size(); ++cell)
        QCOMPARE(isRed(cellLabel(window, level, cell)), wrongCells.contains(cell));

    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double scale = shot.width() / double(window->width());
    const QRgb background = window->palette().color(QPalette::Window).rgb();
    const std::pair<const char*, QRgb (*)(QRgb)> views[] = {
        {"colour", asShot}, {"greyscale", greyOf}, {"protanopia", protanopiaOf}};
    for (const auto& [name, view] : views) {
        const QImage image = seenAs(shot, view);
        int leastWrong = std::numeric_limits<int>::max();
        int mostRight = 0;
        for (int cell = 0; cell < answers.size(); ++cell) {
            // The cell's row across its column's box, inside the box's frame.
            const QWidget* box = cellLabel(window, level, cell)->parentWidget();
            const int row = cell % rowCount(level);
            const QRect logical(box->x() + 3, box->y() + 16 * (row + 1) - 1, box->width() - 6, 15);
            const QRect rect(QPoint(int(std::ceil(logical.left() * scale)),
                                    int(std::ceil(logical.top() * scale))),
                             QPoint(int((logical.right() + 1) * scale) - 1,
                                    int((logical.bottom() + 1) * scale) - 1));
            const int ink = inkIn(image, rect, view(background));
            if (wrongCells.contains(cell))
                leastWrong = std::min(leastWrong, ink);
            else
                mostRight = std::max(mostRight, ink);
        }
        qInfo("%s: ink of the wrong cells from %d, of the right ones up to %d", name, leastWrong,
              mostRight);
        QVERIFY2(leastWrong > mostRight + mostRight / 2, name);
        const QString shots = qEnvironmentVariable("BRELION_SCREENSHOTS");
        if (!shots.isEmpty())
            QVERIFY(image.save(
                QStringLiteral("%1/checked-%2-%3.png")
                    .arg(shots, QLatin1String(QTest::currentDataTag()), QLatin1String(name))));
    }
}

QTEST_MAIN(TestTablePixels)
#include "tst_tablepixels.moc"
