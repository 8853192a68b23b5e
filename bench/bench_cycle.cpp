// The exercise cycle in one process on a real display: "Начать" on the level and variant window,
// the exercise window shown and painted with its picture, then closed, and the level and variant
// window painted again. The same cycle runs with three other factories behind "Начать": the
// level's window built without its picture, a window of the same widget classes and texts with
// nothing behind them, and a top-level window with as many empty child widgets.
//
// bench_cycle INSTALL_DIR [--cycles N] [--callgrind-cycles C] [--memory-runs M]
//     the table rows: N timed cycles of each kind and level in turns; with C, instructions per
//     cycle from a callgrind run of C cycles per kind; with M, M fresh runs of --memory 20 1000
// bench_cycle INSTALL_DIR --memory W N        growth of resident memory over N cycles after W
// bench_cycle INSTALL_DIR --callgrind KIND N  N cycles of KIND (real, bare, kinds, plain) per
//                                             level, counted only inside them (under valgrind)
//
// Missing circuit pictures in INSTALL_DIR are replaced by stand-ins of the same size and depth, so
// that the bench runs before the pictures are built.
#include "benchstats.h"
#include "procstatus.h"

#include "app/Unit2.h"
#include "app/Unit5.h"
#include "exercise/appcontext.h"
#include "exercise/exercisefactory.h"
#include "journal/clock.h"
#include "journal/messageboxes.h"
#include "journal/run.h"
#include "platform/installkey.h"
#include "support/startexercise.h"
#include "ui/windowstyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>

namespace {

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "bench_cycle: %s\n", qPrintable(what));
    std::exit(1);
}

// Any box during the bench means something went wrong (a picture, the journal): it ends the run.
class FailingBoxes final : public MessageBoxes
{
public:
    void show(const QString& text, const QString& caption, BoxIcon) override
    {
        fail(QStringLiteral("a box was shown: %1 / %2").arg(caption, text));
    }
    bool ask(const QString& text, const QString& caption, BoxIcon, const QString&,
             const QString&) override
    {
        fail(QStringLiteral("a question was asked: %1 / %2").arg(caption, text));
    }
};

class FixedInstallKey final : public InstallKeyStore
{
public:
    explicit FixedInstallKey(QString dir) : m_dir(std::move(dir)) {}
    InstallKeyValue read() const override { return {InstallKeyValue::State::Text, m_dir, {}}; }

private:
    QString m_dir;
};

// The level's window as "Начать" would get it, with its caption but no picture loaded.
class WindowsWithoutPicture final : public ExerciseWindows
{
public:
    explicit WindowsWithoutPicture(AppContext& context) : m_context(context) {}
    QWidget* create(Level level, int variant) override
    {
        std::unique_ptr<ExerciseWindow> window = makeExerciseWindow(level, variant, m_context);
        window->setWindowTitle(QString::fromUtf8(levelFacts(level).captionPrefix) +
                               QString::number(variant));
        return window.release();
    }

private:
    AppContext& m_context;
};

// A top-level window with as many child widgets as the level's window, at the same places. Plain:
// every child an empty QWidget. Same kinds: every child of the class the trainer uses there, with
// the same text, but no sheet, no picture and no handlers. It is put in the middle of the screen,
// as the trainer puts its windows: where a window lands over the level and variant window decides
// how much the display has to redraw, and a copy left at Qt's default place came out a tenth
// cheaper for that alone. Closing it brings the level and variant window back the way an exercise
// window's close does (shown, raised, active), so that the two cycles differ in the exercise
// window only.
class CopiedWindow final : public QWidget
{
public:
    CopiedWindow(AppContext& context, const QWidget& model, bool sameKinds) : m_context(context)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(model.size());
        setWindowTitle(model.windowTitle());
        setFont(model.font());
        setPalette(model.palette());
        setAutoFillBackground(model.autoFillBackground());
        copyChildren(model, this, sameKinds);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        if (!m_shownBefore) {
            m_shownBefore = true;
            centreOnScreen(this);
        }
        QWidget::showEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (!m_context.returnWindow)
            fail(QStringLiteral("the level and variant window is missing"));
        m_context.returnWindow->comeBack();
        event->accept();
    }

private:
    static QWidget* copyOf(const QWidget& from, QWidget* parent, bool sameKinds)
    {
        if (sameKinds) {
            if (const auto* box = qobject_cast<const QGroupBox*>(&from))
                return new QGroupBox(box->title(), parent);
            if (const auto* label = qobject_cast<const QLabel*>(&from))
                return new QLabel(label->text(), parent);
            if (const auto* tool = qobject_cast<const QToolButton*>(&from)) {
                auto* copy = new QToolButton(parent);
                copy->setText(tool->text());
                copy->setAutoRaise(tool->autoRaise());
                copy->setFocusPolicy(tool->focusPolicy());
                return copy;
            }
            if (const auto* push = qobject_cast<const QPushButton*>(&from)) {
                auto* copy = new QPushButton(push->icon(), push->text(), parent);
                copy->setDefault(push->isDefault());
                return copy;
            }
        }
        return new QWidget(parent);
    }

    static void copyChildren(const QWidget& from, QWidget* to, bool sameKinds)
    {
        for (QObject* object : from.children()) {
            if (!object->isWidgetType())
                continue;
            const auto* child = static_cast<const QWidget*>(object);
            QWidget* copy = copyOf(*child, to, sameKinds);
            copy->setGeometry(child->geometry());
            copy->setEnabled(child->isEnabled());
            copyChildren(*child, copy, sameKinds);
        }
    }

    AppContext& m_context;
    bool m_shownBefore = false;
};

class CopiedWindows final : public ExerciseWindows
{
public:
    CopiedWindows(AppContext& context, bool sameKinds) : m_context(context), m_sameKinds(sameKinds)
    {
    }
    QWidget* create(Level level, int variant) override
    {
        // The level's window is built once, hidden, as the model of every copy.
        std::unique_ptr<ExerciseWindow>& model = m_models[static_cast<size_t>(levelIndex(level))];
        if (!model) {
            model = makeExerciseWindow(level, variant, m_context);
            model->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        return new CopiedWindow(m_context, *model, m_sameKinds);
    }

private:
    AppContext& m_context;
    bool m_sameKinds;
    std::array<std::unique_ptr<ExerciseWindow>, 3> m_models;
};

// Passes "Начать" on to one of the factories and keeps the window it made.
class ChosenWindows final : public ExerciseWindows
{
public:
    QWidget* create(Level level, int variant) override
    {
        created = chosen->create(level, variant);
        return created;
    }
    ExerciseWindows* chosen = nullptr;
    QPointer<QWidget> created;
};

// Counts the paints of one widget.
class PaintCounter final : public QObject
{
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object == target)
            ++paints;
        return false;
    }
    QObject* target = nullptr;
    int paints = 0;
};

void waitUntil(const std::function<bool()>& done, const char* what)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000)
            fail(QStringLiteral("timed out waiting for %1").arg(QLatin1String(what)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        // A closed window is released with deleteLater, which the trainer's event loop carries
        // out when the handler returns; here no loop runs, so it is done explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A circuit picture of the size the windows show, for an installation without the real ones.
void ensurePictures(const QString& installDir)
{
    int made = 0;
    for (int level = 1; level <= 3; ++level) {
        const QString folder = QStringLiteral("%1/SC%2").arg(installDir).arg(level);
        QDir().mkpath(folder);
        for (int variant = 1; variant <= 8; ++variant) {
            const QString path =
                QStringLiteral("%1/sc%2%3.bmp").arg(folder).arg(level).arg(variant);
            if (QFile::exists(path))
                continue;
            QImage image(257, 153, QImage::Format_RGB888);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.drawRect(20 + variant, 20, 80, 60);
            painter.drawLine(0, 50, 257, 50);
            painter.end();
            if (!image.save(path, "BMP"))
                fail(QStringLiteral("cannot write %1").arg(path));
            ++made;
        }
    }
    if (made > 0)
        std::fprintf(stderr, "bench_cycle: %d stand-in pictures written to %s\n", made,
                     qPrintable(installDir));
}

// What stands behind "Начать" in a cycle.
enum class Kind
{
    Real,           // the trainer's factory
    WithoutPicture, // the level's window without its picture
    SameKinds,      // a window of the same widget classes and texts
    Plain,          // a window of as many empty widgets
};

constexpr std::array<Kind, 4> kKinds{Kind::Real, Kind::WithoutPicture, Kind::SameKinds,
                                     Kind::Plain};
const char* const kKindNames[] = {"real", "bare", "kinds", "plain"};

// One run of the trainer past sign-in, with the four factories to put behind "Начать".
class Session
{
public:
    explicit Session(const QString& installDir)
        : m_installKey(installDir),
          m_context{m_boxes, m_clock, m_installKey,
                    [](int status) {
                        fail(QStringLiteral("the program was told to end (%1)").arg(status));
                    }},
          m_run([this] { return m_context.InstallDir; }, m_clock), m_real(m_context),
          m_withoutPicture(m_context), m_sameKinds(m_context, true), m_plain(m_context, false),
          m_login(m_context)
    {
        m_context.run = &m_run;
        m_context.exercises = &m_chosen;
        if (!m_login.FormCreate())
            fail(QStringLiteral("no installation"));
        m_login.show();
        m_login.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("Замеров"));
        m_login.Button1Click();
        m_main = m_context.MainForm;
        if (!m_main)
            fail(QStringLiteral("sign-in did not open the level and variant window"));
        m_mainPaints.target = m_main;
        m_main->installEventFilter(&m_mainPaints);
        waitUntil([this] { return m_mainPaints.paints > 0; }, "the level and variant window");
    }

    // One cycle; returns its time in microseconds.
    double cycle(Kind kind, Level level, int variant)
    {
        QPushButton* const start = chooseExercise(m_main, level, QString::number(variant));
        if (!start)
            fail(QStringLiteral("the level and variant window lacks a control"));
        ExerciseWindows* const factories[] = {&m_real, &m_withoutPicture, &m_sameKinds, &m_plain};
        m_chosen.chosen = factories[static_cast<size_t>(kind)];
        m_mainPaints.paints = 0;
        m_chosen.created = nullptr;

        QElapsedTimer timer;
        timer.start();
        start->click(); // "Начать"
        const QPointer<QWidget> window = m_chosen.created;
        if (!window || !window->isVisible() || m_main->isVisible())
            fail(QStringLiteral("\"Начать\" did not switch to an exercise window"));
        // Shown with its picture: wait for the paint of the picture area (a plain window: its
        // own paint), which the flush to the display follows within the same update.
        QWidget* picture = window->findChild<QWidget*>(QStringLiteral("Image1"));
        PaintCounter windowPaints;
        windowPaints.target = picture ? picture : window.data();
        windowPaints.target->installEventFilter(&windowPaints);
        waitUntil([&] { return windowPaints.paints > 0; }, "the exercise window");
        windowPaints.target->removeEventFilter(&windowPaints);

        window->close();
        waitUntil([&] { return window.isNull() && m_mainPaints.paints > 0; },
                  "the level and variant window after the close");
        return static_cast<double>(timer.nsecsElapsed()) / 1e3;
    }

private:
    FailingBoxes m_boxes;
    SystemClock m_clock;
    FixedInstallKey m_installKey;
    AppContext m_context;
    Run m_run;
    ExerciseWindowFactory m_real;
    WindowsWithoutPicture m_withoutPicture;
    CopiedWindows m_sameKinds;
    CopiedWindows m_plain;
    ChosenWindows m_chosen;
    TLoginForm m_login;
    TMainForm* m_main = nullptr;
    PaintCounter m_mainPaints;
};

// Times every kind of cycle for each level, in turns.
std::array<std::array<std::vector<double>, 4>, 3> timeCycles(Session& session, int cycles)
{
    std::array<std::array<std::vector<double>, 4>, 3> samples;
    for (Level level : kLevels) {
        auto& ofLevel = samples[static_cast<size_t>(levelIndex(level))];
        // A few cycles first, not counted: the first window of a level pays for its fonts and
        // style once.
        for (int i = 0; i < 5; ++i) {
            for (Kind kind : kKinds)
                session.cycle(kind, level, i % 8 + 1);
        }
        for (int i = 0; i < cycles; ++i) {
            for (size_t k = 0; k < kKinds.size(); ++k) {
                // Rotate the order so that no kind always follows the same one.
                const size_t at = (k + static_cast<size_t>(i)) % kKinds.size();
                ofLevel[at].push_back(session.cycle(kKinds[at], level, i % 8 + 1));
            }
        }
    }
    return samples;
}

// Runs this program again under callgrind for one kind; instructions per cycle for each level,
// in millions.
std::array<double, 3> countInstructions(const QString& installDir, Kind kind, int cycles)
{
    QTemporaryDir out;
    QProcess valgrind;
    valgrind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    valgrind.start(QStringLiteral("valgrind"),
                   {QStringLiteral("-q"), QStringLiteral("--tool=callgrind"),
                    QStringLiteral("--instr-atstart=no"),
                    QStringLiteral("--callgrind-out-file=%1/out.%p").arg(out.path()),
                    QCoreApplication::applicationFilePath(), installDir,
                    QStringLiteral("--callgrind"),
                    QLatin1String(kKindNames[static_cast<size_t>(kind)]), QString::number(cycles)});
    if (!valgrind.waitForStarted())
        fail(QStringLiteral("cannot start valgrind"));
    // Valgrind keeps the pid; a forked copy would write files of its own.
    const QString pid = QString::number(valgrind.processId());
    if (!valgrind.waitForFinished(300000) || valgrind.exitCode() != 0)
        fail(QStringLiteral("callgrind run failed"));
    // The process dumps once per level, in level order: out.<pid>.1 to .3.
    std::array<double, 3> perCycle{};
    const QDir dir(out.path());
    for (const QString& name : dir.entryList({QStringLiteral("out.%1.*").arg(pid)})) {
        const int part = name.section(QLatin1Char('.'), 2, 2).toInt();
        if (part < 1 || part > 3)
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(file.fileName()));
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("totals: "))
                perCycle[static_cast<size_t>(part - 1)] = line.mid(8).toDouble() / cycles / 1e6;
        }
    }
    for (double count : perCycle) {
        if (count <= 0)
            fail(QStringLiteral("no instruction counts from callgrind"));
    }
    return perCycle;
}

// Resident memory growth, in MiB, of a fresh run of this program over the cycles after warm-up.
double measureGrowth(const QString& installDir, int warmUp, int cycles)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(
        QCoreApplication::applicationFilePath(),
        {installDir, QStringLiteral("--memory"), QString::number(warmUp), QString::number(cycles)});
    if (!run.waitForFinished(300000) || run.exitCode() != 0)
        fail(QStringLiteral("memory run failed"));
    const QByteArray output = run.readAllStandardOutput();
    const qsizetype at = output.indexOf("rss_kib=");
    if (at < 0)
        fail(QStringLiteral("memory run printed no figure"));
    return output.mid(at + 8).split('\t').first().trimmed().toDouble() / 1024.0;
}

Summary single(double value)
{
    return {value, value, value, value};
}

int runReport(Session& session, const QString& installDir, int cycles, int callgrindCycles,
              int memoryRuns)
{
    const auto samples = timeCycles(session, cycles);
    std::array<std::array<double, 3>, 4> instructions{};
    if (callgrindCycles > 0) {
        for (Kind kind : kKinds)
            instructions[static_cast<size_t>(kind)] =
                countInstructions(installDir, kind, callgrindCycles);
    }

    const std::string plainName = "window, same child count";
    const std::string kindsName = "same widgets, no model";
    for (Level level : kLevels) {
        const size_t l = static_cast<size_t>(levelIndex(level));
        const Summary real = summarize(samples[l][0]);
        const Summary bare = summarize(samples[l][1]);
        const Summary kinds = summarize(samples[l][2]);
        const Summary plain = summarize(samples[l][3]);
        const std::string name = std::string("Exercise cycle, ") + levelFacts(level).name + " (" +
                                 std::to_string(cycles) + " cycles)";
        // Judged against the window of the same widget kinds and texts: Qt's own cost of building
        // and painting those widgets is what no exercise window can avoid.
        printRow({name, "us", real, kindsName, kinds, "ratio <= 1.15", 1.15});
        printRow(
            {"  99th percentile", "us", single(real.p99), kindsName, single(kinds.p99), "", 0});
        printRow({"  the same against the window without its picture", "us", real,
                  "same window, no picture", bare, "", 0});
        printRow({"  the same against as many empty widgets", "us", real, plainName, plain, "", 0});
        if (callgrindCycles > 0) {
            const std::string perCycle = "  instructions per cycle, callgrind (" +
                                         std::to_string(callgrindCycles) + " cycles)";
            printRow({perCycle, "M instr", single(instructions[0][l]), kindsName,
                      single(instructions[2][l]), "", 0});
            printRow({"  the same against as many empty widgets", "M instr",
                      single(instructions[0][l]), plainName, single(instructions[3][l]), "", 0});
        }
    }

    if (memoryRuns > 0) {
        std::vector<double> growth;
        for (int i = 0; i < memoryRuns; ++i)
            growth.push_back(measureGrowth(installDir, 20, 1000));
        printRow(
            {"Memory growth over 1000 cycles after 20 (" + std::to_string(memoryRuns) + " runs)",
             "MiB",
             summarize(growth),
             "",
             {},
             "<= 1 MiB",
             1.0});
    }
    return 0;
}

int runMemory(Session& session, int warmUp, int cycles)
{
    int n = 0;
    auto next = [&] {
        const Level level = kLevels[static_cast<size_t>(n % 3)];
        session.cycle(Kind::Real, level, n / 3 % 8 + 1);
        ++n;
    };
    for (int i = 0; i < warmUp; ++i)
        next();
    const long rssBefore = procStatusKib("VmRSS:");
    const size_t heapBefore = mallinfo2().uordblks;
    for (int i = 0; i < cycles; ++i)
        next();
    const long rssAfter = procStatusKib("VmRSS:");
    const size_t heapAfter = mallinfo2().uordblks;
    std::printf("MEMORY\trss_kib=%ld\theap_bytes=%lld\n", rssAfter - rssBefore,
                static_cast<long long>(heapAfter) - static_cast<long long>(heapBefore));
    std::fflush(stdout);
    // For finding what grows: ending here leaves every live block to a heap profiler's leak list.
    if (std::getenv("BRELION_BENCH_ABANDON"))
        std::_Exit(0);
    return 0;
}

int runCallgrind(Session& session, Kind kind, int cycles)
{
    for (Level level : kLevels) {
        for (int i = 0; i < 5; ++i)
            session.cycle(kind, level, i % 8 + 1);
        CALLGRIND_ZERO_STATS;
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < cycles; ++i)
            session.cycle(kind, level, i % 8 + 1);
        CALLGRIND_STOP_INSTRUMENTATION;
        CALLGRIND_DUMP_STATS_AT(levelFacts(level).name);
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The run ends when the bench is done, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    setupTrainerApplication();
    const QStringList args = QApplication::arguments();
    if (args.size() < 2)
        fail(QStringLiteral("usage: bench_cycle INSTALL_DIR [--cycles N] [--callgrind-cycles N] "
                            "[--memory-runs N] | --memory W N | --callgrind KIND N"));
    const QString installDir = QDir(args.at(1)).absolutePath();
    ensurePictures(installDir);
    Session session(installDir);

    auto option = [&args](const char* name, int otherwise) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : otherwise;
    };
    if (args.contains(QLatin1String("--memory")))
        return runMemory(session, option("--memory", 20), args.last().toInt());
    if (args.contains(QLatin1String("--callgrind"))) {
        const qsizetype at = args.indexOf(QLatin1String("--callgrind"));
        const QString kind = args.value(at + 1);
        for (Kind k : kKinds) {
            if (kind == QLatin1String(kKindNames[static_cast<size_t>(k)]))
                return runCallgrind(session, k, args.value(at + 2).toInt());
        }
        fail(QStringLiteral("no such kind: %1").arg(kind));
    }
    return runReport(session, installDir, option("--cycles", 500), option("--callgrind-cycles", 0),
                     option("--memory-runs", 0));
}
