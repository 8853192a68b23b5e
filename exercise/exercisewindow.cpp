#include "exercise/exercisewindow.h"

#include "exercise/appcontext.h"
#include "exercise/circuitpicture.h"
#include "exercise/picturearea.h"
#include "exercise/picturedescription.h"
#include "exercise/picturepath.h"
#include "exercise/sheet.h"
#include "journal/journallines.h"
#include "journal/messageboxes.h"
#include "journal/run.h"
#include "ui/windowstyle.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolButton>

#include <stdexcept>

namespace {

constexpr int kRowStep = 16;
constexpr int kLabelLeft = 8;
constexpr int kLabelHeight = 13;
constexpr int kAnswerWidth = 23;
constexpr int kAnswerHeight = 17;
constexpr int kBitBtnWidth = 97;
constexpr int kBitBtnHeight = 25;
const QColor kMarkedColour(255, 0, 0);
constexpr int kMarkMargin = 3; // a wrong cell's frame and the gap inside it, each side

const char kInputNames[] = {'X', 'Y', 'Z'};
const char kOutputNames[] = {'V', 'K'};

QString numbered(const char* kind, int number)
{
    return QLatin1String(kind) + QString::number(number);
}

// The OK tick of "&Проверка", one icon for the whole run. The style makes a new icon at every
// call, looking it up in the icon theme each time, and the pixmap cache keeps the pixmaps drawn
// from each icon, so an icon per window cost time and left a few kilobytes behind with every
// exercise. It is never destroyed: no pixmap is freed after the application object has gone.
const QIcon& okGlyph(const QStyle& style)
{
    static const QIcon* const icon = new QIcon(style.standardIcon(QStyle::SP_DialogOkButton));
    return *icon;
}

// An answer button that shows when it has the keyboard focus: the style draws no focus frame on a
// flat tool button, and a pupil working without a mouse must see where Space will answer.
class AnswerButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Drawn whether the focus came by a key or not, as on the window's other controls.
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
};

} // namespace

ExerciseWindow::ExerciseWindow(AppContext& context, const ExerciseLayout& layout, int variant)
    : m_context(context), m_layout(layout), m_sheet(new ExerciseSheet(layout.level, variant, this)),
      m_image1(new PictureArea(this)),
      m_bitBtn1(new QPushButton(QStringLiteral("&Проверка"), this)),
      m_bitBtn2(new QPushButton(QStringLiteral("&Завершить"), this))
{
    setupTrainerWindow(this, QLatin1String(layout.windowName), QString(), layout.width,
                       layout.height);
    // A closed exercise window is never shown again, so closing releases it.
    setAttribute(Qt::WA_DeleteOnClose);

    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setAccessibleName(QStringLiteral("Схема"));
    m_image1->setGeometry(8, 8, 257, 153);

    for (int row = 0; row < rowCount(layout.level); ++row)
        m_rowInputs.append(rowInputs(row));
    buildTable();

    m_bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_bitBtn1->setGeometry(layout.checkLeft, layout.buttonsTop, kBitBtnWidth, kBitBtnHeight);
    m_bitBtn1->setIcon(okGlyph(*style()));
    m_bitBtn1->setDefault(true);
    m_bitBtn1->setEnabled(false);
    m_bitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    m_bitBtn2->setGeometry(layout.finishLeft, layout.buttonsTop, kBitBtnWidth, kBitBtnHeight);
    m_bitBtn2->setDefault(true);
    m_bitBtn2->setEnabled(false);
    // The picture, for a screen reader to read its description, then the answer buttons in cell
    // order, then "&Проверка" and "&Завершить". Answering a cell disables its pair, and Qt moves
    // the focus on to the next open cell.
    m_image1->setFocusPolicy(Qt::TabFocus);
    QWidget* previous = m_image1;
    for (QWidget* next : std::as_const(m_buttons)) {
        setTabOrder(previous, next);
        previous = next;
    }
    setTabOrder(previous, m_bitBtn1);
    setTabOrder(m_bitBtn1, m_bitBtn2);

    connect(m_bitBtn1, &QPushButton::clicked, this, &ExerciseWindow::BitBtn1Click);
    connect(m_bitBtn2, &QPushButton::clicked, this, &ExerciseWindow::BitBtn2Click);
    bindSheet();
}

ExerciseWindow::~ExerciseWindow() = default;

Level ExerciseWindow::level() const
{
    return m_layout.level;
}

int ExerciseWindow::variant() const
{
    return m_sheet->variant();
}

void ExerciseWindow::buildTable()
{
    const Level level = m_layout.level;
    const int inputs = inputCount(level);
    const int rows = rowCount(level);
    const int boxHeight = rows * kRowStep + 25;
    const int firstRowTop = m_layout.tableTop + kRowStep;
    int boxNumber = 1;

    for (int input = 0; input < inputs; ++input) {
        const ExerciseLayout::Box& place = m_layout.inputs[static_cast<size_t>(input)];
        auto* box = new QGroupBox(QString(QLatin1Char(kInputNames[input])), this);
        box->setObjectName(numbered("GroupBox", boxNumber++));
        box->setGeometry(place.left, m_layout.tableTop, place.width, boxHeight);
        // Each input box overlaps its right-hand neighbour. Opaque boxes, stacked in the order
        // they are made, hide the earlier box's right border under the later one, where it would
        // otherwise run through the neighbour's digits.
        box->setAutoFillBackground(true);
        for (int row = 0; row < rows; ++row) {
            const int digit = (row >> (inputs - 1 - input)) & 1;
            auto* label = new QLabel(QString::number(digit), box);
            label->setObjectName(numbered("Label", row * inputs + input + 1));
            label->move(kLabelLeft, kRowStep * (row + 1));
            fitLabel(label);
            label->setAccessibleName(
                QStringLiteral("%1 = %2").arg(QLatin1Char(kInputNames[input])).arg(digit));
        }
    }

    const int firstCellLabel = rows * inputs + 1;
    for (int output = 0; output < outputCount(level); ++output) {
        const ExerciseLayout::Output& place = m_layout.outputs[static_cast<size_t>(output)];
        auto* box = new QGroupBox(QString(QLatin1Char(kOutputNames[output])), this);
        box->setObjectName(numbered("GroupBox", boxNumber++));
        box->setGeometry(place.boxLeft, m_layout.tableTop, 25, boxHeight);
        box->setAutoFillBackground(true);
        for (int row = 0; row < rows; ++row) {
            const int cell = output * rows + row;
            const int top = firstRowTop + kRowStep * row;

            auto* label = new QLabel(m_sheet->cell(cell).text, box);
            label->setObjectName(numbered("Label", firstCellLabel + cell));
            label->move(kLabelLeft, kRowStep * (row + 1));
            m_cells.append(label);

            for (int zero = 0; zero < 2; ++zero) {
                const int number = 2 * cell + zero + 1;
                const QString digit = zero ? QStringLiteral("0") : QStringLiteral("1");
                auto* button = new AnswerButton(this);
                button->setObjectName(numbered("SpeedButton", number));
                button->setText(digit);
                button->setAutoRaise(true);
                // Reached by Tab and pressed with Space, for the pupil without a mouse; a click
                // leaves the focus where it was.
                button->setFocusPolicy(Qt::TabFocus);
                const int width = number == 1 ? m_layout.firstButtonWidth : kAnswerWidth;
                button->setGeometry(zero ? place.zeroLeft : place.oneLeft, top, width,
                                    kAnswerHeight);
                button->setAccessibleName(QStringLiteral("Ответ %1: столбец %2, %3")
                                              .arg(digit, columnName(cell), m_rowInputs.at(row)));
                connect(button, &QToolButton::clicked, this,
                        [this, cell, digit] { SpeedButtonClick(cell, digit); });
                m_buttons.append(button);
            }
            showCell(cell);
        }
    }
}

void ExerciseWindow::bindSheet()
{
    connect(m_sheet, &ExerciseSheet::cellClosed, this, [this](int cell) {
        m_buttons.at(2 * cell)->setEnabled(false);
        m_buttons.at(2 * cell + 1)->setEnabled(false);
    });
    connect(m_sheet, &ExerciseSheet::cellTextChanged, this, &ExerciseWindow::showCell);
    connect(m_sheet, &ExerciseSheet::cellMarked, this, &ExerciseWindow::showCell);
    // The last answer leaves no open cell to take the focus: "&Проверка" takes it.
    connect(m_sheet, &ExerciseSheet::checkEnabledChanged, this, [this](bool enabled) {
        m_bitBtn1->setEnabled(enabled);
        if (enabled && isActiveWindow())
            m_bitBtn1->setFocus(Qt::OtherFocusReason);
    });
    connect(m_sheet, &ExerciseSheet::finishEnabledChanged, m_bitBtn2, &QPushButton::setEnabled);
}

void ExerciseWindow::showCell(int cell)
{
    const AnswerCell& state = m_sheet->cell(cell);
    QLabel* label = m_cells.at(cell);
    label->setText(state.text);
    fitLabel(label);
    const int row = cell % rowCount(m_layout.level);
    if (state.marked)
        markWrong(label, row);

    QString name = QStringLiteral("Столбец %1, %2: ").arg(columnName(cell), m_rowInputs.at(row));
    name += state.open ? QStringLiteral("нет ответа") : state.text;
    if (state.marked)
        name += QStringLiteral(", неверно");
    label->setAccessibleName(name);
}

// A wrong cell's digit is red and, for the pupil who tells red from black poorly, struck through
// inside a frame of its own: both read in greyscale too. The frame leaves 2 pixels beside the
// digit and takes 1 above and below the label, within the row's 16 pixels and the column's box.
void ExerciseWindow::markWrong(QLabel* label, int row)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kMarkedColour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setStrikeOut(true);
    label->setFont(font);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(kLabelLeft - kMarkMargin, kRowStep * (row + 1) - 1,
                       label->width() + 2 * kMarkMargin, kLabelHeight + 2);
}

// A label as wide as its text, so that the digit is never cut. Every label of the table has the
// window's font, so each text is measured once: the measure is most of a label's cost.
void ExerciseWindow::fitLabel(QLabel* label)
{
    auto width = m_labelWidths.constFind(label->text());
    if (width == m_labelWidths.constEnd())
        width = m_labelWidths.insert(label->text(), label->sizeHint().width());
    label->resize(*width, kLabelHeight);
}

QString ExerciseWindow::rowInputs(int row) const
{
    const int inputs = inputCount(m_layout.level);
    QStringList parts;
    for (int input = 0; input < inputs; ++input) {
        parts.append(QStringLiteral("%1 = %2")
                         .arg(QLatin1Char(kInputNames[input]))
                         .arg((row >> (inputs - 1 - input)) & 1));
    }
    return parts.join(QStringLiteral(", "));
}

QString ExerciseWindow::columnName(int cell) const
{
    return QString(QLatin1Char(kOutputNames[cell / rowCount(m_layout.level)]));
}

bool ExerciseWindow::FormCreate()
{
    setWindowTitle(QString::fromUtf8(levelFacts(m_layout.level).captionPrefix) +
                   QString::number(variant()));

    const QString path = picturePath(m_context.InstallDir, m_layout.level, variant());
    const std::optional<QImage> picture = loadCircuitPicture(path);
    if (!picture) {
        m_context.boxes.show(QStringLiteral("Файл не найден ") + path, QStringLiteral("Ошибка"),
                             BoxIcon::Error);
        return false;
    }
    // On a high-density screen the picture drawn at twice the size, where the installation has
    // one of this very picture; the plain picture alone decides whether the exercise can be shown.
    QImage doubleDensity;
    if (devicePixelRatioF() > 1) {
        const std::optional<QImage> dense = loadCircuitPicture(doubleDensityPicturePath(path));
        if (dense && isDoubleDensityOf(*dense, *picture))
            doubleDensity = *dense;
    }
    m_image1->setPicture(*picture, doubleDensity);
    // The circuit in words for a screen reader, from the circuit the installed picture was drawn
    // from.
    m_image1->setAccessibleDescription(pictureDescription(m_layout.level, variant()));
    return true;
}

// The run record's event for this sheet: its answers so far and, once graded, the wrong cells.
RunEvent ExerciseWindow::sheetEvent(RunEventKind kind) const
{
    RunEvent event;
    event.kind = kind;
    event.level = m_layout.level;
    event.variant = variant();
    event.grade = m_sheet->grade();
    for (int cell = 0; cell < m_sheet->count(); ++cell) {
        event.answers += m_sheet->cell(cell).text;
        if (m_sheet->cell(cell).marked)
            event.wrong.append(cell);
    }
    return event;
}

void ExerciseWindow::FormCloseQuery()
{
    ReturnWindow* back = m_context.returnWindow;
    if (!back)
        throw std::logic_error("the level and variant window is missing");
    // Lines the journal cannot take are kept for the run's next line, so a failed write closes
    // the window all the same: kept open, a second close would journal the exercise twice.
    const auto comeBack = qScopeGuard([back] { back->comeBack(); });
    // Only a graded exercise counts as done: a filled but unchecked one was abandoned.
    if (!m_sheet->isGraded()) {
        Run& run = *m_context.run;
        const auto record =
            qScopeGuard([this, &run] { run.record(sheetEvent(RunEventKind::NotDone)); });
        run.ToLog(QStringList{kJournalNotDone, kJournalSeparator});
    }
}

void ExerciseWindow::BitBtn1Click()
{
    runGuarded(m_context.boxes, [this] {
        Run& run = *m_context.run;
        // A privileged writer grades the sheet itself before it takes the journal's grade line.
        if (m_sheet->IsComplete() && !m_sheet->isGraded())
            run.noteAnswers(sheetEvent(RunEventKind::Check).answers);
        // The run record takes the check with the journal's grade line, before the grade box.
        m_sheet->RunCheck(m_context.boxes, run,
                          [this, &run] { run.record(sheetEvent(RunEventKind::Check)); });
    });
}

void ExerciseWindow::BitBtn2Click()
{
    close();
}

void ExerciseWindow::SpeedButtonClick(int cell, const QString& digit)
{
    m_sheet->SetAnswer(cell, digit);
}

void ExerciseWindow::showEvent(QShowEvent* event)
{
    if (!m_shownBefore) {
        m_shownBefore = true;
        centreOnScreen(this);
        m_buttons.first()->setFocus(Qt::OtherFocusReason);
    }
    QWidget::showEvent(event);
}

void ExerciseWindow::closeEvent(QCloseEvent* event)
{
    // Without a window to come back to, closing would leave the run with none on screen.
    if (!runGuarded(m_context.boxes, [this] { FormCloseQuery(); }) && !m_context.returnWindow) {
        event->ignore();
        return;
    }
    event->accept();
}

void ExerciseWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter presses whichever default button is enabled; the two never are at once.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_bitBtn1->isEnabled())
            m_bitBtn1->click();
        else if (m_bitBtn2->isEnabled())
            m_bitBtn2->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
