#pragma once

#include "teacher/bellschedule.h"

#include <QDialog>

class MessageBoxes;
class QTableWidget;

// The bells as the teacher edits them: a row per lesson, its start and end. Saving checks the
// whole day first; a wrong row is named in a box and the dialog stays open.
class BellScheduleDialog final : public QDialog
{
    Q_OBJECT

public:
    BellScheduleDialog(const BellSchedule& bells, MessageBoxes& boxes, QWidget* parent);

    // What was accepted; the schedule given until then.
    const BellSchedule& schedule() const { return m_schedule; }

    void accept() override;

private:
    void fill(const BellSchedule& bells);
    void addLesson();

    MessageBoxes& m_boxes;
    BellSchedule m_schedule;
    QTableWidget* m_table;
};
