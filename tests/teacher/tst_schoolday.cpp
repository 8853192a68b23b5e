// A school day as the teacher has it: real trainers through two lessons of two classes with a
// 10-minute break, a pupil absent, a surname mistyped, two pupils of one surname at once; the
// teacher's window then shows the lessons with their classes, who was absent, the slip merged,
// the namesakes marked, and the gradebook's every cell.
#include "journal/runlog.h"
#include "support/fakes.h"
#include "support/pupil.h"
#include "teacher/TeacherWindow.h"
#include "teacher/classlist.h"
#include "teacher/gradebook.h"
#include "teachertesting.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

const QDate kDay(2026, 12, 21);

void writePictures(const QString& installDir)
{
    for (Level level : kLevels) {
        for (int variant = 1; variant <= kVariantCount; ++variant) {
            const QString path = installDir + QLatin1Char('/') + pictureRelative(level, variant);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QImage image(257, 153, QImage::Format_RGB32);
            image.fill(Qt::white);
            QVERIFY(image.save(path, "BMP"));
        }
    }
}

// The trainers here run in one process on one computer within a second; a lab's are apart and
// keep their own clocks. Each run's record events get the lab computer given for it (runs in
// the order they signed in) and the date of the day at the time its journal lines carry, which
// is the trainer's clock. The journal itself is left as the trainers wrote it.
bool placeInTheLab(const QString& recordPath, const QStringList& computers)
{
    QFile file(recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    static const QRegularExpression time(QStringLiteral(" //(\\d{1,2}:\\d\\d:\\d\\d)$"));
    QStringList runs;
    QHash<QString, QDateTime> last;
    QByteArray placed;
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        std::optional<RunEvent> event = parseRunEvent(line);
        if (!event)
            return false;
        if (!runs.contains(event->runId))
            runs << event->runId;
        event->computer = computers.value(runs.indexOf(event->runId));
        QDateTime at = last.value(event->runId);
        for (const QString& journalLine : event->journal) {
            const QRegularExpressionMatch match = time.match(journalLine);
            if (match.hasMatch())
                at =
                    QDateTime(kDay, QTime::fromString(match.captured(1), QStringLiteral("H:mm:ss")),
                              Qt::OffsetFromUTC, 3 * 3600);
        }
        if (!at.isValid())
            return false;
        last[event->runId] = at;
        event->at = at;
        placed += runEventLine(*event);
    }
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(placed) >= 0;
}

template <typename T> T* child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

QStringList rollRow(const QTableWidget* roll, const QString& start)
{
    for (int r = 0; r < roll->rowCount(); ++r) {
        if (tableText(roll, r, 0).startsWith(start))
            return tableRow(roll, r).mid(1);
    }
    return {};
}

} // namespace

class TestSchoolDay final : public QObject
{
    Q_OBJECT

private slots:
    void twoLessonsOfTwoClasses();
};

void TestSchoolDay::twoLessonsOfTwoClasses()
{
    useEmptyTeacherFolder();
    TempInstall install;
    writePictures(install.dir());

    // The first lesson, 8А, from 8:30: Semyonov stays away, Makarov types "Макарв", and two
    // pupils named Ivanov work at once on two computers.
    {
        Pupil alekseeva(install.dir(), QTime(8, 33, 10));
        Pupil makarov(install.dir(), QTime(8, 33, 40));
        Pupil ivanovG(install.dir(), QTime(8, 34, 5));
        Pupil ivanovD(install.dir(), QTime(8, 34, 20));
        QVERIFY(alekseeva.signIn(QStringLiteral("Алексеева")));
        QVERIFY(makarov.signIn(QStringLiteral("Макарв")));
        QVERIFY(ivanovG.signIn(QStringLiteral("Иванов")));
        QVERIFY(ivanovD.signIn(QStringLiteral("Иванов")));
        for (Pupil* pupil : {&alekseeva, &makarov, &ivanovG, &ivanovD})
            pupil->later(300);
        QVERIFY(alekseeva.start(Level::Easy, 1));
        QVERIFY(makarov.start(Level::Medium, 2));
        QVERIFY(ivanovG.start(Level::Easy, 3));
        QVERIFY(ivanovD.start(Level::Hard, 4));
        for (Pupil* pupil : {&alekseeva, &makarov, &ivanovG, &ivanovD})
            pupil->later(600);
        QVERIFY(alekseeva.answer(3));
        QVERIFY(makarov.answer(4));
        QVERIFY(ivanovG.answer(5));
        QVERIFY(ivanovD.answer(2));
        alekseeva.later(60);
        QVERIFY(alekseeva.start(Level::Easy, 2));
        alekseeva.later(600);
        QVERIFY(alekseeva.answer(5)); // 9:03
    }
    // The break is 9:15 to 9:25. The second lesson, 8Б: Orlov stays away.
    {
        Pupil kuznetsov(install.dir(), QTime(9, 24, 0));
        Pupil lebedeva(install.dir(), QTime(9, 26, 30));
        QVERIFY(kuznetsov.signIn(QStringLiteral("Кузнецов")));
        QVERIFY(lebedeva.signIn(QStringLiteral("лебедева")));
        kuznetsov.later(120);
        lebedeva.later(120);
        QVERIFY(kuznetsov.start(Level::Medium, 5));
        QVERIFY(lebedeva.start(Level::Easy, 6));
        kuznetsov.later(700);
        lebedeva.later(700);
        QVERIFY(kuznetsov.answer(3));
        QVERIFY(lebedeva.answer(4));
    }
    QVERIFY(placeInTheLab(
        runRecordPathFor(install.journalPath()),
        {"каб12-пк01", "каб12-пк02", "каб12-пк03", "каб12-пк04", "каб12-пк01", "каб12-пк02"}));

    // The teacher's list, imported from the school's spreadsheet before.
    ClassList list;
    QString error;
    QVERIFY(importClassCsv(QStringLiteral("Класс;Фамилия;Имя\r\n8А;Алексеева;Анна\r\n"
                                          ";Иванов;Глеб\r\n;Иванов;Денис\r\n;Макаров;Иван\r\n"
                                          ";Семёнов;Пётр\r\n8Б;Кузнецов;Олег\r\n"
                                          ";Лебедева;Яна\r\n;Орлов;Ян\r\n")
                               .toUtf8(),
                           list.pupils, error));
    QVERIFY(saveClassList(teacherClassListPath(), list, error));

    FakeMessageBoxes boxes;
    FakeFileDialogs dialogs;
    TeacherWindow window(boxes, dialogs, install.dir());
    window.resize(1366, 768);
    window.show();
    QVERIFY(openAndShow(window, {install.journalPath()}));

    // The slip merged once, in the class list.
    child<QAction>(&window, "classListAction")->trigger();
    auto* listDialog = child<QDialog>(&window, "classListDialog");
    QVERIFY(listDialog);
    child<QTabWidget>(listDialog, "classListTabs")->setCurrentIndex(1);
    auto* surnames = child<QTableWidget>(listDialog, "surnamesTable");
    QCOMPARE(tableColumn(surnames, 0), QStringList{"Макарв"});
    auto* merge = qobject_cast<QComboBox*>(surnames->cellWidget(0, 2));
    QCOMPARE(merge->itemText(1), QStringLiteral("Макаров Иван, 8А"));
    merge->setCurrentIndex(1);
    child<QDialogButtonBox>(listDialog, "buttonBox")->button(QDialogButtonBox::Save)->click();

    // Two lessons, each with its class.
    auto* lessons = child<QComboBox>(&window, "lessonBox");
    QCOMPARE(lessons->count(), 3);
    QVERIFY2(lessons->itemText(1).startsWith(QStringLiteral("21.12.2026, урок 2, 8Б (9:24–")),
             qPrintable(lessons->itemText(1)));
    QVERIFY2(lessons->itemText(2).startsWith(QStringLiteral("21.12.2026, урок 1, 8А (8:33–")),
             qPrintable(lessons->itemText(2)));

    // Who came: the absent pupils of each class, the namesakes neither absent nor placed.
    const auto* roll = child<QTableWidget>(&window, "rollTable");
    QCOMPARE(rollRow(roll, QStringLiteral("21.12.2026, урок 1")),
             (QStringList{"8А", "2", "Семёнов Пётр", "", "Иванов (Иванов Глеб или Иванов Денис)"}));
    QCOMPARE(rollRow(roll, QStringLiteral("21.12.2026, урок 2")),
             (QStringList{"8Б", "2", "Орлов Ян", "", ""}));

    // The namesakes' row is marked, with the computers that overlapped.
    const auto* pupils = child<QTableView>(&window, "pupilTable");
    const int ivanov =
        static_cast<int>(tableColumn(pupils, 0).indexOf(QStringLiteral("Иванов ×2")));
    QVERIFY2(ivanov >= 0, qPrintable(tableColumn(pupils, 0).join(u'|')));
    QVERIFY(toolTipOf(pupils, ivanov, 0).contains(QStringLiteral("(каб12-пк03, каб12-пк04)")));

    // The gradebook of each class, every cell.
    child<QAction>(&window, "gradebookAction")->trigger();
    auto* book = child<QDialog>(&window, "gradebookDialog");
    QVERIFY(book);
    const auto csvOf = [&](int classIndex) {
        child<QComboBox>(book, "classBox")->setCurrentIndex(classIndex);
        const QString path = install.dir() + QStringLiteral("/оценки%1.csv").arg(classIndex);
        dialogs.answer = path;
        child<QPushButton>(book, "saveCsvButton")->click();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QCOMPARE(csvOf(0).split(QStringLiteral("\r\n")),
             (QStringList{"\uFEFF\"Класс 8А; оценка: последняя оценка за урок\"",
                          "\"№\";\"Ученик\";\"21.12.2026\"", "\"1\";\"Алексеева Анна\";\"5\"",
                          "\"2\";\"Иванов Глеб\";\"?\"", "\"3\";\"Иванов Денис\";\"?\"",
                          "\"4\";\"Макаров Иван\";\"4\"", "\"5\";\"Семёнов Пётр\";\"н\"",
                          "\"Иванов Глеб: под фамилией «Иванов» работали двое (21.12.2026), "
                          "оценку поставьте сами\"",
                          "\"Иванов Денис: под фамилией «Иванов» работали двое (21.12.2026), "
                          "оценку поставьте сами\"",
                          ""}));
    QCOMPARE(csvOf(1).split(QStringLiteral("\r\n")),
             (QStringList{"\uFEFF\"Класс 8Б; оценка: последняя оценка за урок\"",
                          "\"№\";\"Ученик\";\"21.12.2026\"", "\"1\";\"Кузнецов Олег\";\"3\"",
                          "\"2\";\"Лебедева Яна\";\"4\"", "\"3\";\"Орлов Ян\";\"н\"", ""}));
    QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.value(0).text));
    useEmptyTeacherFolder();
}

QTEST_MAIN(TestSchoolDay)
#include "tst_schoolday.moc"
