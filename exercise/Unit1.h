#pragma once

#include "exercise/exercisewindow.h"

// The medium exercise window: inputs X, Y and Z, eight rows, output V.
class TForm1 final : public ExerciseWindow
{
    Q_OBJECT

public:
    explicit TForm1(AppContext& context);

    static const ExerciseLayout kLayout;
};
