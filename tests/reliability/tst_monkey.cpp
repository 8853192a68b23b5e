// Random clicks, keys, pastes and closes across every window of the trainer, run after run, with
// every box answered. After each step: answered cells keep their digit, marks stay, "&Проверка"
// is enabled at most once in a window's life and the journal holds only well-formed lines in the
// order a run writes them. Seeded: the seed is printed, and BRELION_SEED repeats a run;
// BRELION_MONKEY_STEPS sets the number of steps.
#include "bitmaps.h"
#include "exercise/exercisefactory.h"
#include "exercise/exercisewindow.h"
#include "support/signin.h"
#include "windowinput.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <vector>

namespace {

quint32 seedFromEnvironment()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("BRELION_SEED").toUInt(&ok);
    return ok ? seed : QRandomGenerator::global()->generate();
}

// The journal's lines in the order a run writes them: the header, then for every exercise the
// level and variant lines and at most one of the grade pair or the not-done pair. A new run may
// begin anywhere a line may follow.
class JournalGrammar final
{
public:
    // Empty when the line may stand here; otherwise what is wrong.
    QString accept(const QString& line)
    {
        static const QRegularExpression shape(QStringLiteral("^(.*) //9:05:07$"),
                                              QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = shape.match(line);
        if (!match.hasMatch())
            return QStringLiteral("not a journal line: ") + line.left(200);
        const QString message = match.captured(1);
        const Kind kind = kindOf(message);
        if (kind == Kind::Stars && m_next != Kind::Started) {
            m_next = Kind::Started; // a new run's header
            return {};
        }
        const bool fits = kind == m_next ||
                          (m_afterVariant && (kind == Kind::Grade || kind == Kind::NotDone)) ||
                          (m_betweenExercises && kind == Kind::Level);
        if (!fits)
            return QStringLiteral("out of order: ") + message.left(200);
        m_afterVariant = kind == Kind::Variant;
        m_betweenExercises = kind == Kind::Separator;
        m_next = kind == Kind::Started                          ? Kind::Surname
                 : kind == Kind::Surname                        ? Kind::Separator
                 : kind == Kind::Level                          ? Kind::Variant
                 : kind == Kind::Grade || kind == Kind::NotDone ? Kind::Separator
                                                                : Kind::None;
        return {};
    }

private:
    enum class Kind
    {
        None,
        Stars,
        Started,
        Surname,
        Separator,
        Level,
        Variant,
        Grade,
        NotDone
    };

    static Kind kindOf(const QString& message)
    {
        static const QRegularExpression level(
            QStringLiteral("^Уровень: (Легкий|Средний|Сложный)$"));
        static const QRegularExpression variant(QStringLiteral("^Вариант: [1-8]$"));
        static const QRegularExpression grade(QStringLiteral("^Оценка: [2-5]$"));
        if (message == QString(39, QLatin1Char('*')))
            return Kind::Stars;
        if (message == QStringLiteral("Программа запущена."))
            return Kind::Started;
        if (message.startsWith(QStringLiteral("Фамилия: ")) && message.size() > 9)
            return Kind::Surname;
        if (message == kJournalSeparator)
            return Kind::Separator;
        if (level.match(message).hasMatch())
            return Kind::Level;
        if (variant.match(message).hasMatch())
            return Kind::Variant;
        if (grade.match(message).hasMatch())
            return Kind::Grade;
        if (message == QStringLiteral("Задание не выполнено."))
            return Kind::NotDone;
        return Kind::None;
    }

    Kind m_next = Kind::None; // only a header's first line may open the journal
    bool m_afterVariant = false;
    bool m_betweenExercises = false;
};

// What the trainee has seen of one exercise window so far.
struct WindowRecord
{
    QPointer<ExerciseWindow> window;
    QList<QLabel*> cells;
    QStringList digits;
    QList<bool> marked;
    bool checkWasEnabled = false;
    int checkEnablings = 0;
};

struct MonkeyRun : TrainerRun
{
    explicit MonkeyRun(const QString& installDir)
    {
        key.value.text = installDir;
        context.exercises = &factory;
    }
    ExerciseWindowFactory factory{context};
};

const QStringList kPastes = {QStringLiteral("Иванов"),
                             QStringLiteral("  Петров \r\n"),
                             QStringLiteral("\x01\x02"),
                             QStringLiteral("😀"),
                             QStringLiteral(" //"),
                             QStringLiteral("9"),
                             QStringLiteral("-3"),
                             QStringLiteral("+5"),
                             QStringLiteral("2,5"),
                             QStringLiteral("0x8"),
                             QStringLiteral("$FF"),
                             QString(300, QLatin1Char('7')),
                             QString()};

const QList<int> kKeys = {
    Qt::Key_0,     Qt::Key_1,    Qt::Key_5,      Qt::Key_9,         Qt::Key_Plus,   Qt::Key_Minus,
    Qt::Key_Comma, Qt::Key_A,    Qt::Key_Return, Qt::Key_Enter,     Qt::Key_Tab,    Qt::Key_Backtab,
    Qt::Key_Up,    Qt::Key_Down, Qt::Key_Space,  Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Escape};

} // namespace

class TestMonkey final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomUseKeepsEveryRule();

private:
    QTemporaryDir m_install;
};

void TestMonkey::initTestCase()
{
    for (int level = 1; level <= 3; ++level) {
        QVERIFY(QDir().mkpath(m_install.filePath(QStringLiteral("SC%1").arg(level))));
        for (int variant = 1; variant <= 8; ++variant) {
            QFile file(
                m_install.filePath(QStringLiteral("SC%1/sc%1%2.bmp").arg(level).arg(variant)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bitmaps::file(30, 20, 24));
        }
    }
}

void TestMonkey::randomUseKeepsEveryRule()
{
    const quint32 seed = seedFromEnvironment();
    const int steps = qEnvironmentVariableIntValue("BRELION_MONKEY_STEPS") > 0
                          ? qEnvironmentVariableIntValue("BRELION_MONKEY_STEPS")
                          : 10000;
    qInfo("seed %u, %d steps (set BRELION_SEED to repeat)", seed, steps);
    QRandomGenerator random(seed);

    std::unique_ptr<MonkeyRun> run;
    std::vector<WindowRecord> records;
    JournalGrammar grammar;
    QFile journal(m_install.filePath(QStringLiteral("brelion.log")));
    qint64 journalRead = 0;
    int runs = 0;
    int exercises = 0;
    int grades = 0;
    int notDone = 0;
    int boxes = 0;
    int journalLines = 0;
    QString hidden; // the picture this run lacks, if any
    int pictureFailures = 0;
    const auto collect = [&](const MonkeyRun& ended) {
        boxes += int(ended.boxes.shown.size());
        for (const ShownBox& box : ended.boxes.shown)
            pictureFailures += box.text.startsWith(QStringLiteral("Файл не найден "));
    };

    for (int step = 0; step < steps; ++step) {
        const QString where = QStringLiteral("step %1 of seed %2: ").arg(step).arg(seed);
        if (!run || run->exitStatus != -1) {
            if (run)
                collect(*run);
            records.clear();
            run.reset();
            // Now and then a run meets a missing picture: its "Начать" ends the program.
            if (!hidden.isEmpty())
                QVERIFY(QFile::rename(hidden + QStringLiteral(".away"), hidden));
            hidden.clear();
            if (random.bounded(4) == 0) {
                hidden = m_install.filePath(QStringLiteral("SC%1/sc%1%2.bmp")
                                                .arg(1 + random.bounded(3))
                                                .arg(1 + random.bounded(8)));
                QVERIFY(QFile::rename(hidden, hidden + QStringLiteral(".away")));
            }
            run = std::make_unique<MonkeyRun>(m_install.path());
            QVERIFY(run->create());
            run->login->show();
            ++runs;
        }

        QList<QWidget*> windows;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                windows.append(top);
        }
        QVERIFY2(!windows.isEmpty(), qPrintable(where + QStringLiteral("no window is shown")));
        QWidget* window = windows.at(random.bounded(int(windows.size())));
        QList<QWidget*> controls;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->isVisibleTo(window) &&
                (qobject_cast<QAbstractButton*>(child) || qobject_cast<QLineEdit*>(child) ||
                 qobject_cast<QAbstractSpinBox*>(child) ||
                 child->objectName() == QLatin1String("Image1")))
                controls.append(child);
        }
        QWidget* focus = window->focusWidget() ? window->focusWidget() : window;

        const int action = random.bounded(100);
        if (action < 55 && !controls.isEmpty()) {
            QWidget* target = controls.at(random.bounded(int(controls.size())));
            const QPoint at(random.bounded(qMax(1, target->width())),
                            random.bounded(qMax(1, target->height())));
            if (random.bounded(10) == 0)
                QTest::mouseDClick(target, Qt::LeftButton, {}, at);
            else
                QTest::mouseClick(target, Qt::LeftButton, {}, at);
        } else if (action < 80) {
            typeText(focus, QString(QChar(u"ПетровИ1234589+-,ab "[random.bounded(20)])));
        } else if (action < 90) {
            const int key = kKeys.at(random.bounded(int(kKeys.size())));
            QTest::keyClick(focus, Qt::Key(key));
        } else if (action < 93) {
            // Accelerators: Alt+П is "&Проверка", Alt+З is "&Завершить". The button is pressed a
            // moment later, in a later step.
            const QChar letter = random.bounded(2) ? QChar(u'П') : QChar(u'З');
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key(letter.unicode()),
                                QString(letter.toLower()), Qt::AltModifier);
        } else if (action < 98) {
            pasteInto(focus, kPastes.at(random.bounded(int(kPastes.size()))));
        } else {
            window->close();
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Exercise windows opened by this step.
        for (Level level : kLevels) {
            ExerciseWindow* newest = run->factory.newest(level);
            if (!newest)
                continue;
            bool known = false;
            for (const WindowRecord& record : records)
                known = known || record.window == newest;
            if (known)
                continue;
            WindowRecord record;
            record.window = newest;
            const int first = rowCount(level) * inputCount(level) + 1;
            for (int cell = 0; cell < cellCount(level); ++cell) {
                record.cells.append(
                    newest->findChild<QLabel*>(QStringLiteral("Label%1").arg(first + cell)));
                QVERIFY2(record.cells.last(), qPrintable(where + QStringLiteral("cell missing")));
                record.digits.append(QStringLiteral("-"));
                record.marked.append(false);
            }
            records.push_back(record);
            ++exercises;
        }

        for (WindowRecord& record : records) {
            if (!record.window)
                continue; // closed and released
            for (int cell = 0; cell < record.cells.size(); ++cell) {
                const QString text = record.cells.at(cell)->text();
                const bool red = record.cells.at(cell)->palette().color(QPalette::WindowText) ==
                                 QColor(255, 0, 0);
                if (record.digits.at(cell) != QLatin1String("-"))
                    QVERIFY2(text == record.digits.at(cell),
                             qPrintable(where + QStringLiteral("an answered cell changed")));
                QVERIFY2(!record.marked.at(cell) || red,
                         qPrintable(where + QStringLiteral("a mark was cleared")));
                QVERIFY2(!red || text != QLatin1String("-"),
                         qPrintable(where + QStringLiteral("an open cell is marked")));
                record.digits[cell] = text;
                record.marked[cell] = red;
            }
            const bool checkEnabled =
                record.window->findChild<QAbstractButton*>(QStringLiteral("BitBtn1"))->isEnabled();
            if (checkEnabled && !record.checkWasEnabled)
                ++record.checkEnablings;
            record.checkWasEnabled = checkEnabled;
            QVERIFY2(record.checkEnablings <= 1,
                     qPrintable(where + QStringLiteral("\"&Проверка\" was enabled twice")));
        }

        // The lines this step wrote.
        if (journal.exists()) {
            QVERIFY(journal.open(QIODevice::ReadOnly));
            QVERIFY(journal.seek(journalRead));
            const QByteArray added = journal.readAll();
            journal.close();
            QVERIFY2(added.isEmpty() || added.endsWith("\r\n"),
                     qPrintable(where + QStringLiteral("a line without its CR LF")));
            journalRead += added.size();
            for (const QString& line :
                 decodeWindows1251(added).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                const QString fault = grammar.accept(line);
                QVERIFY2(fault.isEmpty(), qPrintable(where + fault));
                ++journalLines;
                grades += line.startsWith(QStringLiteral("Оценка: "));
                notDone += line.startsWith(QStringLiteral("Задание не выполнено."));
            }
        }
    }
    collect(*run);
    qInfo("%d steps: %d runs, %d exercises opened, %d graded, %d left undone, %d ended on a "
          "missing picture, %d boxes answered, %d journal lines",
          steps, runs, exercises, grades, notDone, pictureFailures, boxes, journalLines);
}

QTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
