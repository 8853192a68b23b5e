// Preloaded (LD_PRELOAD) into a Qt Widgets program by bench_startup. At the first paint of a
// top-level window it writes one report line to the descriptor named by BRELION_BENCH_FD and ends
// the process at once, so the program under test is measured unchanged:
//   window=<objectName> class=<class> ns=<time since BRELION_BENCH_T0> hwm_kib=<peak RSS>
// With BRELION_BENCH_SMAPS set it also copies /proc/self/smaps to that file.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "procstatus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void copyFile(const char* from, const char* to)
{
    FILE* in = std::fopen(from, "r");
    FILE* out = std::fopen(to, "w");
    char buf[4096];
    size_t n;
    while (in && out && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
        std::fwrite(buf, 1, n, out);
    if (in)
        std::fclose(in);
    if (out)
        std::fclose(out);
}

class FirstPaintProbe final : public QObject
{
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (m_seen || event->type() != QEvent::Paint || !object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        if (!widget->isWindow())
            return false;
        m_seen = true;
        m_window = widget->objectName().toUtf8();
        m_class = widget->metaObject()->className();
        // Queued: the paint of the children and the flush to the display come first.
        QMetaObject::invokeMethod(this, &FirstPaintProbe::report, Qt::QueuedConnection);
        return false;
    }

private:
    void report()
    {
        const long long now = monotonicNs();
        const char* t0 = std::getenv("BRELION_BENCH_T0");
        const char* fd = std::getenv("BRELION_BENCH_FD");
        const long long elapsed = t0 ? now - std::atoll(t0) : -1;
        char line[512];
        const int n = std::snprintf(line, sizeof line, "window=%s class=%s ns=%lld hwm_kib=%ld\n",
                                    m_window.isEmpty() ? "-" : m_window.constData(),
                                    m_class.constData(), elapsed, procStatusKib("VmHWM:"));
        // For finding where the memory went: a copy of the mappings as they stand now.
        if (const char* maps = std::getenv("BRELION_BENCH_SMAPS"))
            copyFile("/proc/self/smaps", maps);
        const int out = fd ? std::atoi(fd) : STDERR_FILENO;
        if (n > 0 && ::write(out, line, static_cast<size_t>(n)) < 0)
            std::perror("firstpaint_probe");
        ::_exit(0);
    }

    bool m_seen = false;
    QByteArray m_window;
    QByteArray m_class;
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
