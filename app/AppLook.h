// The program's look: one visual style for every look command.
#pragma once

class QApplication;

namespace app {

// Fusion with a light blue-grey palette, and the style of the frame's own bars.
void ApplyLook(QApplication& application);

// Style sheet of the frame's bars (pane titles, caption bar, status bar).
const char* FrameStyleSheet();

} // namespace app
