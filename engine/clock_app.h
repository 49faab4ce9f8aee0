// What the clock program sets on its application before the window exists.
#pragma once

namespace engine {

// The application title "Dravenna" (the error boxes' caption; not a display
// name, which the desktop would append to every window caption), and the
// end of the program tied to the clock window alone: the clock window is a
// tool window, which the toolkit does not count as a main window, so closing
// a message box or a dialog would otherwise look like closing the last
// window and end the program.
void ConfigureClockApplication();

}  // namespace engine
