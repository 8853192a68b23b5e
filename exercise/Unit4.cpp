#include "exercise/Unit4.h"

// The table stands 8 pixels lower than in the other windows and the buttons one pixel further
// right; the trainer's pupils know the windows this way.
const ExerciseLayout TForm4::kLayout{
    .level = Level::Hard,
    .windowName = "Form4",
    .width = 273,
    .height = 372,
    .tableTop = 176,
    .inputs = {{{8, 33}, {32, 33}, {56, 25}}},
    .outputs = {{{88, 112, 144}, {184, 208, 240}}},
    .firstButtonWidth = 23,
    .checkLeft = 37,
    .finishLeft = 141,
    .buttonsTop = 336,
};

TForm4::TForm4(AppContext& context, int variant) : ExerciseWindow(context, kLayout, variant)
{
}
