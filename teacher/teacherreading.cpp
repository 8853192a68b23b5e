// The teacher's window: opening the journals and following them as pupils write.
#include "teacher/TeacherWindow.h"

#include "journal/messageboxes.h"
#include "journal/runlog.h"
#include "teacher/journalloader.h"
#include "teacher/lessons.h"
#include "teacher/teacherday.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

void TeacherWindow::setPollInterval(int milliseconds)
{
    m_pollTimer->setInterval(milliseconds);
}

bool TeacherWindow::openJournal(const QString& path)
{
    return openJournals({path});
}

bool TeacherWindow::openJournals(const QStringList& paths)
{
    if (paths.isEmpty())
        return false;
    for (const QString& path : paths) {
        // What can be told at once is told before the open journals are left; the rest (a file
        // too large, a read that fails) comes from the reading.
        const QFileInfo info(path);
        QString error;
        QFile file(path);
        if (info.isDir())
            error = QStringLiteral("это папка, а не файл журнала");
        else if (info.exists() && !file.open(QIODevice::ReadOnly))
            error = file.errorString();
        if (!error.isEmpty()) {
            m_boxes.show(QStringLiteral("Не удалось открыть журнал «%1»: %2")
                             .arg(QDir::toNativeSeparators(path), error),
                         kTeacherErrorCaption, BoxIcon::Error);
            return false;
        }
    }
    m_paths = paths;
    m_report = {};
    m_load = {};
    m_lessons.clear();
    m_shownRuns.clear();
    m_summary = {};
    m_pupils.view->clearSelection();
    m_stamps = stampsOf(m_paths);
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    setWindowTitle(kTeacherTitle + QStringLiteral(" — ") + shown.join(QStringLiteral(", ")));
    m_loader->open(m_paths);
    showData();
    watch();
    m_pollTimer->start();
    return true;
}

void TeacherWindow::reloadIfChanged()
{
    if (m_paths.isEmpty())
        return;
    if (stampsOf(m_paths) == m_stamps) {
        watch(); // a file replaced under the same name drops out of the watch
        return;
    }
    reload();
}

void TeacherWindow::reload()
{
    if (m_paths.isEmpty())
        return;
    // Taken before the reading, so that what is written during it brings another.
    m_stamps = stampsOf(m_paths);
    m_loader->update();
}

void TeacherWindow::loaded(const JournalLoad& load)
{
    m_readProgress->hide();
    if (load.fresh) {
        // Told once, when the journals are opened; later readings say it in the status line.
        for (int i = 0; i < m_paths.size(); ++i) {
            const QString path = QDir::toNativeSeparators(m_paths[i]);
            if (!load.errors.value(i).isEmpty()) {
                m_boxes.show(
                    QStringLiteral("Не удалось открыть журнал «%1»: %2").arg(path, load.errors[i]),
                    kTeacherErrorCaption, BoxIcon::Error);
            } else if (load.notJournal.value(i)) {
                m_boxes.show(QStringLiteral("Файл «%1» — не журнал тренажёра: ни одна строка в нём "
                                            "не похожа на строку журнала.")
                                 .arg(path),
                             kTeacherErrorCaption, BoxIcon::Warning);
            }
        }
    }
    m_load = load;
    m_report = load.report;
    m_lessons = m_day->lessonsOf(m_report.runs);
    showLessons();
    applyFilter();
    watch();
    emit reloaded();
}

QList<TeacherWindow::FileStamp> TeacherWindow::stampsOf(const QStringList& paths)
{
    QList<FileStamp> stamps;
    for (const QString& path : paths) {
        for (const QString& file : {path, runRecordPathFor(path)}) {
            const QFileInfo info(file);
            stamps.append({info.exists(), info.exists() ? info.size() : -1,
                           info.exists() ? info.lastModified() : QDateTime()});
        }
    }
    return stamps;
}

void TeacherWindow::watch()
{
    QStringList files;
    QStringList folders;
    for (const QString& path : m_paths) {
        // The folder tells when a journal that does not exist yet is created.
        folders << QFileInfo(path).absolutePath();
        for (const QString& file : {path, runRecordPathFor(path)}) {
            if (QFileInfo::exists(file))
                files << file;
        }
    }
    for (const QString& file : m_watcher->files()) {
        if (!files.contains(file))
            m_watcher->removePath(file);
    }
    for (const QString& dir : m_watcher->directories()) {
        if (!folders.contains(dir))
            m_watcher->removePath(dir);
    }
    for (const QString& dir : folders) {
        if (!m_watcher->directories().contains(dir) && QFileInfo(dir).isDir())
            m_watcher->addPath(dir);
    }
    for (const QString& file : files) {
        if (!m_watcher->files().contains(file))
            m_watcher->addPath(file);
    }
}
