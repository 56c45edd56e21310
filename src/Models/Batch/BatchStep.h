#pragma once

// The three steps of the batch window, in the order the window shows them.
enum class BatchStep { selectFiles, chooseOperation, execute };

// 1, 2 or 3: the step's place in the window's step indicator.
constexpr int batchStepOrder(BatchStep step)
{
    switch (step) {
    case BatchStep::selectFiles: return 1;
    case BatchStep::chooseOperation: return 2;
    case BatchStep::execute: return 3;
    }
    return 1;
}
