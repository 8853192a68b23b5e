// The program's two-button box as a pupil answers it: the first button, Escape and the box's
// close button choose the first answer, the one that loses nothing; only the second button itself
// chooses the second.
#include "ui/qtmessageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

Q_DECLARE_METATYPE(std::function<void(QMessageBox*)>)

class TestQuestionBox final : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
};

namespace {

QPushButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

} // namespace

void TestQuestionBox::answers_data()
{
    using Act = std::function<void(QMessageBox*)>;
    QTest::addColumn<Act>("act");
    QTest::addColumn<bool>("first");

    QTest::newRow("first button") << Act([](QMessageBox* box) {
        buttonNamed(box, u"Повторить"_qs)->click();
    }) << true;
    QTest::newRow("second button")
        << Act([](QMessageBox* box) { buttonNamed(box, u"Закрыть без записи"_qs)->click(); })
        << false;
    QTest::newRow("Enter") << Act([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); })
                           << true;
    QTest::newRow("Escape") << Act([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); })
                            << true;
    QTest::newRow("close button") << Act([](QMessageBox* box) { box->close(); }) << true;
}

void TestQuestionBox::answers()
{
    QFETCH(std::function<void(QMessageBox*)>, act);
    QFETCH(bool, first);

    QStringList texts;
    bool leftOpen = false;
    // Runs once the box's own event loop has started, with the box shown.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return QApplication::exit(1);
        for (QAbstractButton* button : box->buttons())
            texts << button->text();
        act(box);
        leftOpen = box->isVisible();
        if (leftOpen)
            box->done(QMessageBox::Cancel); // the act did not answer: fail rather than hang
    });
    QtMessageBoxes boxes;
    const bool answer = boxes.ask(u"Строк, ждущих записи: 2."_qs, u"Brelion 2.0"_qs,
                                  BoxIcon::Warning, u"Повторить"_qs, u"Закрыть без записи"_qs);
    QCOMPARE(texts, (QStringList{u"Повторить"_qs, u"Закрыть без записи"_qs}));
    QVERIFY(!leftOpen);
    QCOMPARE(answer, first);
}

QTEST_MAIN(TestQuestionBox)
#include "tst_questionbox.moc"
