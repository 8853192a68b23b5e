#include "exercise/Unit3.h"

const ExerciseLayout TForm3::kLayout{
    .level = Level::Easy,
    .windowName = "Form3",
    .width = 271,
    .height = 311,
    .tableTop = 168,
    .inputs = {{{64, 33}, {88, 25}, {0, 0}}},
    .outputs = {{{120, 144, 176}, {0, 0, 0}}},
    .firstButtonWidth = 23,
    .checkLeft = 36,
    .finishLeft = 140,
    .buttonsTop = 270,
};

TForm3::TForm3(AppContext& context, int variant) : ExerciseWindow(context, kLayout, variant)
{
}
