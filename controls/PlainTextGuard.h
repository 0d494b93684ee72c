// One guard for the windows Qt makes itself to show a text: tooltips and message boxes.
#pragma once

class QApplication;

namespace controls {

// From now on every tooltip app shows draws its text as it is, never as
// markup, whoever set it: our widgets, Qt's own, the web engine (which hands
// a page's title attribute to Qt as it stands). A text that looks like markup
// keeps its lines as given, as any other text does. So does every message
// box that was not told how to take its text, such as those Qt's file dialog
// shows with a file's name. Once per application, on its thread; a second
// call does nothing.
void InstallPlainTextGuard(QApplication& app);

} // namespace controls
