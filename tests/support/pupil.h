#pragma once

#include "app/SpinEdit.h"
#include "app/Unit2.h"
#include "exercise/answerkeys.h"
#include "exercise/exercisefactory.h"
#include "support/signin.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTime>
#include <QToolButton>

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

    void signIn(const QString& surname) { QVERIFY(m_run.signIn(surname)); }

    void start(Level level, int variant)
    {
        TMainForm* main = m_run.context.MainForm;
        QTest::mouseClick(main->findChild<QRadioButton*>(QLatin1String(levelRadioName(level))),
                          Qt::LeftButton);
        main->findChild<SpinEdit*>(QStringLiteral("SpinEdit1"))->setText(QString::number(variant));
        QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        m_level = level;
        m_variant = variant;
        QVERIFY(m_factory.newest(level));
    }

    // Answers with just enough right cells for the grade, checks and finishes.
    void answer(int grade)
    {
        ExerciseWindow* window = m_factory.newest(m_level);
        const QStringList key = *FindAnswerKey(m_level, m_variant);
        int right = 0;
        while (GradeFor(m_level, right) < grade)
            ++right;
        for (int cell = 0; cell < key.size(); ++cell) {
            const bool one = (cell < right) == (key[cell] == QLatin1String("1"));
            const int button = 2 * cell + (one ? 1 : 2);
            QTest::mouseClick(
                window->findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(button)),
                Qt::LeftButton);
        }
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                          Qt::LeftButton);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BitBtn2")),
                          Qt::LeftButton);
    }

    // Closes the exercise window with cells still open.
    void abandon() { QVERIFY(m_factory.newest(m_level)->close()); }

    const QList<ShownBox>& boxes() const { return m_run.boxes.shown; }

    void later(int seconds) { m_run.clock.time = m_run.clock.time.addSecs(seconds); }

private:
    TrainerRun m_run;
    ExerciseWindowFactory m_factory{m_run.context};
    Level m_level = Level::Easy;
    int m_variant = 1;
};
