#include "exercise/sheet.h"

#include "journal/answerkeys.h"
#include "journal/journal.h"
#include "journal/messageboxes.h"

ExerciseSheet::ExerciseSheet(Level level, int variant, QObject* parent)
    : QObject(parent), m_level(level), m_variant(variant), m_cells(cellCount(level))
{
}

void ExerciseSheet::SetAnswer(int index, const QString& digit)
{
    if (index < 0 || index >= m_cells.size() || !m_cells.at(index).open)
        return;
    if (digit != QLatin1String("1") && digit != QLatin1String("0"))
        return;

    AnswerCell& target = m_cells[index];
    target.open = false;
    emit cellClosed(index);
    target.text = digit;
    emit cellTextChanged(index, digit);
    CheckDone();
}

bool ExerciseSheet::IsComplete() const
{
    for (const AnswerCell& c : m_cells) {
        if (c.open)
            return false;
    }
    return true;
}

void ExerciseSheet::CheckDone()
{
    if (!IsComplete() || m_checked)
        return;
    setCheckEnabled(true);
}

CheckResult ExerciseSheet::CheckAnswers()
{
    CheckResult result;
    if (const std::optional<QStringList> key = FindAnswerKey(m_level, m_variant)) {
        for (int i = 0; i < m_cells.size(); ++i) {
            if (m_cells.at(i).text == key->at(i)) {
                ++result.correct;
            } else if (!m_cells.at(i).marked && !m_graded) {
                m_cells[i].marked = true;
                emit cellMarked(i);
            }
        }
    }
    result.grade = GradeFor(m_level, result.correct);
    return result;
}

void ExerciseSheet::RunCheck(MessageBoxes& boxes, JournalWriter& journal,
                             const std::function<void()>& graded)
{
    // The check stays enabled while the grade box is open; m_checked keeps a second press, or a
    // handler run from the box's event loop, from grading the sheet twice.
    if (!m_checkEnabled || m_checked)
        return;
    m_checked = true;
    const CheckResult result = CheckAnswers();
    const QString digit = QString::number(result.grade);
    // The grade reaches the journal before its box is shown: a trainer that ends while the box
    // is open (killed, logged out, powered off) has still recorded the grade, and closing it then
    // does not turn a bad grade into no grade. A journal failure is reported before the grade.
    runGuarded(boxes, [&journal, &result] {
        journal.ToLog(QStringList{journalGradeLine(result.grade), kJournalSeparator});
    });
    m_graded = true;
    m_grade = result.grade;
    if (graded)
        graded();
    boxes.show(QStringLiteral("Оценка - ") + digit, GradeWord(result.grade), BoxIcon::None);
    setFinishEnabled(true);
    setCheckEnabled(false);
}

void ExerciseSheet::setCheckEnabled(bool enabled)
{
    if (m_checkEnabled == enabled)
        return;
    m_checkEnabled = enabled;
    emit checkEnabledChanged(enabled);
}

void ExerciseSheet::setFinishEnabled(bool enabled)
{
    if (m_finishEnabled == enabled)
        return;
    m_finishEnabled = enabled;
    emit finishEnabledChanged(enabled);
}
