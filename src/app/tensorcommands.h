// The commands that open the tensor window: Calculate > "Enter as Tensor"
// and Window > "Tensor Window".
#pragma once

namespace TensorCommands {

// Tells the user, when the main window's σ fields are all filled and no
// tensor is calculated yet, which coordinate system the tensor starts in.
void coordinateSystemMessage();
// The message, then the tensor window (made and opened on first use) in
// front; with Shift held, on its "Principal Stress Format" tab.
bool CalculateEnterasTensor_Action();
// The message, then the tensor window in front on its "Principal Stress
// Format" tab.
bool WindowTensorWindow_Action();
// Registers both commands.
void registerHandlers();
// Lets a refresh of a tensor window that was closed make a new one.
void installFactory();

}  // namespace TensorCommands
