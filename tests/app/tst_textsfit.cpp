// Every text of every window of the trainer and of the teacher's program fits its control in the
// font that is actually used: a text cut at the control's edge ("Введите свою фамил") is what a
// pupil would read.
#include "app/Unit2.h"
#include "app/Unit5.h"
#include "exercise/exercisefactory.h"
#include "exercise/exercisewindow.h"
#include "journal/windows1251.h"
#include "support/recordedrun.h"
#include "support/signin.h"
#include "teacher/TeacherWindow.h"
#include "teacher/filedialogs.h"
#include "ui/windowstyle.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

Q_DECLARE_METATYPE(Level)

namespace {

class NoFileDialogs final : public FileDialogs
{
public:
    QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
};

QString describe(const QWidget* widget, const QSize& need, const QSize& room)
{
    const QString name = widget->objectName().isEmpty()
                             ? QString::fromLatin1(widget->metaObject()->className())
                             : widget->objectName();
    return QStringLiteral("%1: needs %2 x %3, has %4 x %5")
        .arg(name)
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

// The room a control's style gives its text, and what the text needs there, for the kinds of
// controls the windows hold; an invalid room for anything else.
std::pair<QSize, QRect> textAndRoom(const QWidget* widget)
{
    const QFontMetrics fm = widget->fontMetrics();
    const QStyle* style = widget->style();
    const auto textSize = [&fm](const QString& text) {
        return fm.size(Qt::TextShowMnemonic, text);
    };

    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return {};
        const QRect room = label->contentsRect();
        if (label->wordWrap())
            return {QSize(room.width(), label->heightForWidth(room.width())), room};
        return {textSize(label->text()), room};
    }
    if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        QSize need = textSize(push->text());
        if (!push->icon().isNull())
            need.rwidth() += push->iconSize().width() + 4;
        return {need, style->subElementRect(QStyle::SE_PushButtonContents, &option, push)};
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return {textSize(box->text()),
                style->subElementRect(QStyle::SE_CheckBoxContents, &option, box)};
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        return {textSize(radio->text()),
                style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio)};
    }
    if (const auto* tool = qobject_cast<const QToolButton*>(widget)) {
        if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly ||
            !tool->icon().isNull())
            return {};
        // A flat answer button's text sits inside its frame.
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
        return {textSize(tool->text()), tool->rect().adjusted(frame, frame, -frame, -frame)};
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        // The text is drawn in the box's own line edit, wherever the style put it (a date box
        // with a calendar is laid out as a combo box, not as a spin box). The edit keeps two
        // pixels each side of its text, and scrolls the text once it and one pixel for the
        // cursor no longer fit: the date box showed "25.11.202(".
        const auto* edit = spin->findChild<const QLineEdit*>();
        if (!edit)
            return {};
        const QRect room =
            edit->contentsRect().marginsRemoved(edit->textMargins()).adjusted(2, 0, -2, 0);
        return {textSize(spin->text()) + QSize(1, 0), room};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        if (group->title().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.textAlignment = group->alignment();
        const QRect label =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // The title's own rectangle is made for its text; it must stay inside the box.
        return {textSize(group->title()), label.intersected(group->rect())};
    }
    return {};
}

// Every control of the window whose text does not fit, one line each.
QStringList misfits(const QWidget* window)
{
    QStringList out;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window))
            continue;
        const auto [need, room] = textAndRoom(widget);
        if (!room.isValid() && need.isEmpty())
            continue;
        if (need.width() > room.width() || need.height() > room.height())
            out.append(describe(widget, need, room.size()));
    }
    return out;
}

// Headers of the window's tables that cut their text. A highlighting header is drawn bold while
// its column holds the selection, and a sortable one keeps room for the sort mark: both count.
QStringList cutHeaders(const QWidget* window)
{
    QStringList out;
    for (const QTableView* table : window->findChildren<QTableView*>()) {
        const QHeaderView* header = table->horizontalHeader();
        if (!table->isVisibleTo(window) || !header->isVisible() || !table->model())
            continue;
        QFont font = header->font();
        font.setBold(header->highlightSections());
        const QFontMetrics fm(font);
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // The style keeps the mark and a margin each side of it off the header's text.
        const int mark = table->isSortingEnabled() ? header->height() / 2 + 2 * margin : 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QString title = table->model()->headerData(c, Qt::Horizontal).toString();
            const QSize need = fm.size(0, title) + QSize(2 * margin + mark, 0);
            const QSize room(header->sectionSize(c), header->height());
            if (need.width() > room.width() || need.height() > room.height())
                out.append(table->objectName() + QStringLiteral(" «") + title +
                           QStringLiteral("»: needs %1 x %2, has %3 x %4")
                               .arg(need.width())
                               .arg(need.height())
                               .arg(room.width())
                               .arg(room.height()));
        }
    }
    return out;
}

// Controls a keyboard cannot reach or a screen reader cannot name: each control one works with
// takes Tab and has a name (its own text, its label's, or one given it).
QStringList unreachableOrUnnamed(const QWidget* window)
{
    QStringList out;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget);
        // A table's headers and corner, the tab bar's scroll arrows and a combo box's list are
        // the parts of another control.
        if (!control || !widget->isVisibleTo(window) || !widget->isEnabled() ||
            qobject_cast<QComboBox*>(widget->parentWidget()) ||
            qobject_cast<QAbstractItemView*>(widget->parentWidget()) ||
            widget->inherits("QTabBar") || widget->parentWidget()->inherits("QTabBar"))
            continue;
        const QString name = widget->objectName().isEmpty()
                                 ? QString::fromLatin1(widget->metaObject()->className())
                                 : widget->objectName();
        if (!(widget->focusPolicy() & Qt::TabFocus))
            out.append(name + QStringLiteral(": no Tab"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            out.append(name + QStringLiteral(": no name"));
    }
    return out;
}

// Everything of the teacher's window or dialog that a teacher could not read or reach.
QStringList teacherProblems(const QWidget* window)
{
    return misfits(window) + cutHeaders(window) + unreachableOrUnnamed(window);
}

// Controls of a trainer window drawn in another font than the windows' own.
QStringList otherFonts(const QWidget* window)
{
    QStringList out;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        const QString family = QFontInfo(widget->font()).family();
        if (family != windowFontFamily())
            out.append(widget->objectName() + QStringLiteral(": ") + family);
    }
    return out;
}

} // namespace

class TestTextsFit final : public QObject
{
    Q_OBJECT

private slots:
    void signInWindow();
    void levelAndVariantWindow();
    void exerciseWindows_data();
    void exerciseWindows();
    void teacherWindow();
    void teacherDay_data();
    void teacherDay();
};

void TestTextsFit::signInWindow()
{
    TrainerRun run;
    QVERIFY(run.create());
    run.login->show();
    QVERIFY(QTest::qWaitForWindowExposed(run.login.get()));
    QCOMPARE(otherFonts(run.login.get()), QStringList());
    QCOMPARE(misfits(run.login.get()), QStringList());
    // The prompt starts where it always did and is as wide as its text.
    auto* label = run.login->findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(label->pos(), QPoint(16, 8));
    QCOMPARE(label->size(), label->sizeHint());
}

void TestTextsFit::levelAndVariantWindow()
{
    TrainerRun run;
    TMainForm* form = run.signIn();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(otherFonts(form), QStringList());
    QCOMPARE(misfits(form), QStringList());
}

void TestTextsFit::exerciseWindows_data()
{
    QTest::addColumn<Level>("level");
    QTest::newRow("easy") << Level::Easy;
    QTest::newRow("medium") << Level::Medium;
    QTest::newRow("hard") << Level::Hard;
}

void TestTextsFit::exerciseWindows()
{
    QFETCH(Level, level);

    TrainerRun run;
    QVERIFY(run.signIn());
    const QString path = run.install.dir() + QLatin1Char('/') + pictureRelative(level, 5);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QImage picture(257, 153, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QVERIFY(picture.save(path, "BMP"));

    const std::unique_ptr<ExerciseWindow> window = makeExerciseWindow(level, 5, run.context);
    QVERIFY(window->FormCreate());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(otherFonts(window.get()), QStringList());
    QCOMPARE(misfits(window.get()).join(u";"), QString());
}

void TestTextsFit::teacherWindow()
{
    TempInstall install;
    QFile journal(install.journalPath());
    QVERIFY(journal.open(QIODevice::WriteOnly));
    FakeClock clock;
    const Journal writer([] { return QString(); }, clock, QStringLiteral("H:mm:ss"));
    for (const QString& line :
         {QString(39, QLatin1Char('*')), QStringLiteral("Программа запущена."),
          QStringLiteral("Фамилия: Константинопольская"), kJournalSeparator,
          QStringLiteral("Уровень: Сложный"), QStringLiteral("Вариант: 8"),
          QStringLiteral("Оценка: 4"), kJournalSeparator, QStringLiteral("что-то чужое")})
        journal.write(writer.lineBytes(line, clock.time));
    journal.close();

    FakeMessageBoxes boxes;
    NoFileDialogs dialogs;
    TeacherWindow window(boxes, dialogs, install.dir());
    window.show();
    QVERIFY(window.openJournal(install.journalPath()));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList problems = misfits(&window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void TestTextsFit::teacherDay_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("window and its tabs") << QString() << QString();
    QTest::newRow("bells") << "bellsAction"
                           << "bellScheduleDialog";
    QTest::newRow("class list") << "classListAction"
                                << "classListDialog";
    QTest::newRow("gradebook") << "gradebookAction"
                               << "gradebookDialog";
    QTest::newRow("mistakes") << "mistakesAction"
                              << "mistakesDialog";
    QTest::newRow("progress") << "progressAction"
                              << "progressDialog";
}

// The window and each of its dialogs of the school day at the smallest screen, with the longest
// names a class has.
void TestTextsFit::teacherDay()
{
    QFETCH(QString, action);
    QFETCH(QString, dialog);

    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).removeRecursively();
    TempInstall install;
    QFile list(install.dir() + QStringLiteral("/classes.csv"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(encodeWindows1251(
        QStringLiteral("Класс;Фамилия;Имя\r\n8А;Константинопольская;Александра\r\n"
                       "8А;Макаров;Иван\r\n8А;Семёнов;Пётр\r\n8Б;Кузнецов;Олег\r\n")));
    list.close();
    const QDateTime day(QDate(2026, 12, 21), QTime(8, 35));
    writeRecordedRun(install.journalPath(), QStringLiteral("Константинопольская"),
                     {"E1=5", "M2=4:1,3", "H3=3"}, day, "pc1");
    writeRecordedRun(install.journalPath(), QStringLiteral("Макарв"), {"E2=3"}, day.addSecs(60),
                     "pc2");
    writeRecordedRun(install.journalPath(), QStringLiteral("Кузнецов"), {"M2=2:1"},
                     day.addSecs(3600), "pc1");

    FakeMessageBoxes boxes;
    NoFileDialogs dialogs;
    TeacherWindow window(boxes, dialogs, install.dir());
    window.resize(1366, 768);
    window.show();
    QSignalSpy shownJournal(&window, &TeacherWindow::reloaded);
    QVERIFY(window.openJournal(install.journalPath()));
    QVERIFY(shownJournal.count() > 0 || shownJournal.wait());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (action.isEmpty()) {
        // Each of the tabs below the pupils, the roll among them.
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("bottomTabs"));
        QStringList problems;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            problems += teacherProblems(&window);
        }
        problems.removeDuplicates();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        return;
    }
    window.findChild<QAction*>(action)->trigger();
    auto* shown = window.findChild<QDialog*>(dialog);
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    const QStringList problems = teacherProblems(shown);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

QTEST_MAIN(TestTextsFit)
#include "tst_textsfit.moc"
