// The truth table as it reaches the screen, pixel by pixel: run at 96 dpi and again at 144.

#include "support/exerciserun.h"

#include <QGroupBox>

Q_DECLARE_METATYPE(Level)

namespace {

// The device pixels of a child's rectangle in a grab of one of its ancestors.
QImage grabbedPart(QWidget* ancestor, const QWidget* child)
{
    const QRect rect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
    return ancestor->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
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
};

// The input boxes overlap their right-hand neighbours by 9 pixels. Every digit of the table looks
// in the window exactly as its own box draws it alone: no other box's border runs through it.
void TestTablePixels::noFrameCrossesADigit()
{
    QFETCH(Level, level);

    TrainerRun run;
    const std::unique_ptr<ExerciseWindow> window = makeExerciseWindow(level, run.context);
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

QTEST_MAIN(TestTablePixels)
#include "tst_tablepixels.moc"
