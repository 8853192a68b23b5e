#include "exercise/Unit1.h"

const ExerciseLayout TForm1::kLayout{
    .level = Level::Medium,
    .windowName = "Form1",
    .width = 273,
    .height = 372,
    .tableTop = 168,
    .inputs = {{{56, 33}, {80, 33}, {104, 25}}},
    .outputs = {{{136, 160, 192}, {0, 0, 0}}},
    // The first "1" button has always been two pixels wider than the others.
    .firstButtonWidth = 25,
    .checkLeft = 36,
    .finishLeft = 140,
    .buttonsTop = 336,
};

TForm1::TForm1(AppContext& context, int variant) : ExerciseWindow(context, kLayout, variant)
{
}
