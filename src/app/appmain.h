#pragma once

// Starts the program: the model, the application object, the main window
// and the event loop. Returns the event loop's exit code.
int runCorvale(int argc, char** argv);
