#pragma once

#include "app/Unit2.h"
#include "exercise/exercisefactory.h"
#include "journal/answerkeys.h"
#include "support/signin.h"

#include <QPushButton>
#include <QTest>
#include <QTime>
#include <QToolButton>

#include <optional>

// One pupil at a computer of the installation: the trainer's own sign-in, level and exercise
// windows write the journal, driven as the pupil would.
class Pupil final
{
public:
    Pupil(const QString& installDir, QTime time)
    {
        m_run.key.value.text = installDir;
        m_run.clock.time = time;
        m_run.context.exercises = &m_factory;
    }

    // Runs the trainer with the privileged record writer at program, as an installation with one.
    void useWriter(const QString& program) { m_run.run.useWriter(program); }

    // Each step says whether it happened, and the caller checks: a step that fails leaves no
    // window for the next one to use.
    [[nodiscard]] bool signIn(const QString& surname) { return m_run.signIn(surname) != nullptr; }

    [[nodiscard]] bool start(Level level, int variant)
    {
        if (!startExercise(m_run.context.MainForm, level, QString::number(variant)))
            return false;
        m_level = level;
        m_variant = variant;
        return m_factory.newest(level) != nullptr;
    }

    // Answers with just enough right cells for the grade, checks and finishes.
    [[nodiscard]] bool answer(int grade)
    {
        ExerciseWindow* window = m_factory.newest(m_level);
        const std::optional<QStringList> key = FindAnswerKey(m_level, m_variant);
        if (!window || !key)
            return false;
        int right = 0;
        while (GradeFor(m_level, right) < grade)
            ++right;
        for (int cell = 0; cell < key->size(); ++cell) {
            const bool one = (cell < right) == (key->at(cell) == QLatin1String("1"));
            const int number = 2 * cell + (one ? 1 : 2);
            auto* button =
                window->findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(number));
            if (!button)
                return false;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        auto* check = window->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        auto* finish = window->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
        if (!check || !finish)
            return false;
        QTest::mouseClick(check, Qt::LeftButton);
        QTest::mouseClick(finish, Qt::LeftButton);
        return true;
    }

    // Closes the exercise window with cells still open.
    [[nodiscard]] bool abandon()
    {
        ExerciseWindow* window = m_factory.newest(m_level);
        return window && window->close();
    }

    const QList<ShownBox>& boxes() const { return m_run.boxes.shown; }

    void later(int seconds) { m_run.clock.time = m_run.clock.time.addSecs(seconds); }

private:
    TrainerRun m_run;
    ExerciseWindowFactory m_factory{m_run.context};
    Level m_level = Level::Easy;
    int m_variant = 1;
};
