#pragma once

#include "journal/level.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class JournalWriter;
class MessageBoxes;

// One output cell of the truth table: "-" while open, then the trainee's "1" or "0" for good.
struct AnswerCell
{
    QString text = QStringLiteral("-");
    bool open = true;
    bool marked = false; // found wrong by the check; shown as a red digit
};

struct CheckResult
{
    int correct = 0;
    int grade = 2;
};

// The answer table of one exercise, of one level and variant: cells answered once each, the check
// enabled on the last answer, the check marking the wrong cells and grading the sheet. It holds no
// window code; a window binds its controls to the signals and never keeps a second copy of the
// state.
class ExerciseSheet final : public QObject
{
    Q_OBJECT

public:
    ExerciseSheet(Level level, int variant, QObject* parent = nullptr);

    Level level() const { return m_level; }
    int variant() const { return m_variant; }
    int count() const { return static_cast<int>(m_cells.size()); }
    const AnswerCell& cell(int index) const { return m_cells.at(index); }
    bool checkEnabled() const { return m_checkEnabled; }
    bool finishEnabled() const { return m_finishEnabled; }
    // True once the check has graded this sheet: only then does the exercise count as done.
    bool isGraded() const { return m_graded; }
    int grade() const { return m_grade; } // 2 to 5 once graded

    // Answers an open cell with "1" or "0", then runs CheckDone. A closed cell, an index out of
    // range or any other text changes nothing.
    void SetAnswer(int index, const QString& digit);
    // Enables the check once no cell is open any more; it takes effect once, on the last answer.
    void CheckDone();
    bool IsComplete() const;
    // Compares every cell with the key of the sheet's level and variant and marks the wrong ones.
    // Without a key nothing is compared or marked and the count is 0. Once the sheet is graded its
    // marks are final: the count is still given, but no further cell is marked.
    CheckResult CheckAnswers();

    // The check of "&Проверка", in order: marks, the grade line and the separator through the
    // journal, the grade box, finish enabled, check disabled for good. Does nothing unless the
    // check is enabled, and runs at most once per sheet, even when called again while its box is
    // open. A journal failure is shown in the default error box before the grade box and stops the
    // journal lines there; the sheet is graded all the same and nothing retries.
    // graded, when given, runs once the sheet is graded and its lines are journalled, before the
    // box: whatever else records the grade is then written before the box too.
    void RunCheck(MessageBoxes& boxes, JournalWriter& journal,
                  const std::function<void()>& graded = {});

signals:
    void cellTextChanged(int index, const QString& text);
    void cellClosed(int index);
    void cellMarked(int index);
    void checkEnabledChanged(bool enabled);
    void finishEnabledChanged(bool enabled);

private:
    void setCheckEnabled(bool enabled);
    void setFinishEnabled(bool enabled);

    Level m_level;
    int m_variant;
    QList<AnswerCell> m_cells;
    bool m_checkEnabled = false;
    bool m_finishEnabled = false;
    bool m_checked = false; // the check has run: it is never enabled again
    bool m_graded = false;
    int m_grade = 0;
};
