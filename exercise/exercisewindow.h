#pragma once

#include "journal/level.h"
#include "journal/runlog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

struct AppContext;
class ExerciseSheet;
class PictureArea;
class QLabel;
class QPushButton;
class QToolButton;

// Where the controls of one level's exercise window stand, in pixels of the client area. Rows,
// input digits, the names of the numbered controls and the size of the group boxes follow from
// the level.
struct ExerciseLayout
{
    struct Box
    {
        int left;
        int width;
    };
    // One output column: its "1" and "0" buttons and its group box.
    struct Output
    {
        int oneLeft;
        int zeroLeft;
        int boxLeft;
    };

    Level level;
    const char* windowName; // the window's objectName: "Form3", "Form1" or "Form4"
    int width;
    int height;
    int tableTop;                  // top of every group box; the first row is 16 lower
    std::array<Box, 3> inputs;     // X, Y and, except for Easy, Z
    std::array<Output, 2> outputs; // V and, for Hard only, K
    int firstButtonWidth;          // SpeedButton1
    int checkLeft;                 // BitBtn1
    int finishLeft;                // BitBtn2
    int buttonsTop;
};

// An exercise window: the circuit picture above the truth table, the "1" and "0" buttons of every
// output cell, "&Проверка" and "&Завершить". The state of the exercise lives in its sheet alone;
// the controls only show it.
class ExerciseWindow : public QWidget
{
    Q_OBJECT

public:
    ~ExerciseWindow() override;

    Level level() const;
    int variant() const;
    const ExerciseSheet& sheet() const { return *m_sheet; }

    // The caption and the picture of the window's variant. False when the picture could not be
    // loaded: the error box has been shown and the window must not be shown.
    bool FormCreate();
    // An exercise that was not graded is journalled as not done; then the level and variant
    // window comes back. Throws IoError when the journal cannot be written, once the window has
    // come back: the lines are kept for later.
    void FormCloseQuery();
    void BitBtn1Click();
    void BitBtn2Click();
    // Every answer button: the cell it answers and its digit.
    void SpeedButtonClick(int cell, const QString& digit);

protected:
    ExerciseWindow(AppContext& context, const ExerciseLayout& layout, int variant);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildTable();
    void bindSheet();
    void showCell(int cell);
    void fitLabel(QLabel* label);
    void markWrong(QLabel* label, int row);
    QString rowInputs(int row) const;
    QString columnName(int cell) const;
    RunEvent sheetEvent(RunEventKind kind) const;

    AppContext& m_context;
    const ExerciseLayout& m_layout;
    ExerciseSheet* m_sheet;
    PictureArea* m_image1;
    QList<QLabel*> m_cells;        // in cell order
    QList<QToolButton*> m_buttons; // "1" and "0" of cell i at 2i and 2i + 1
    QStringList m_rowInputs;       // "X = 0, Y = 1" of each row, for the accessible names
    QHash<QString, int> m_labelWidths;
    QPushButton* m_bitBtn1;
    QPushButton* m_bitBtn2;
    bool m_shownBefore = false;
};
