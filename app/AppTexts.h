// The user-visible texts that more than one command or worker shows.
#pragma once

namespace app::text {

// Texts reused by more than one command or worker. The three "Please …" lines answer a request
// made while a process runs, and kAskClose and kAskStop are yes/no questions.
inline constexpr char kProductTitle[] = "Lumeris";
inline constexpr char kAnotherInstance[] = "Another instance of application is already running";
inline constexpr char kStopToContinue[] = "Please stop the running process to continue the process.";
inline constexpr char kStopToClose[] = "Please stop the running process to close the application.";
inline constexpr char kWaitForProcess[] = "Please wait for the running process.";
inline constexpr char kAskClose[] = "Do you want to close the application?";
// The search dialog's Stop asks this with Yes and No, and only Yes ends the walk.
inline constexpr char kAskStop[] = "Are you sure to stop the running process?";
inline constexpr char kClosedLogLine[] = "Application has been closed.";
inline constexpr char kLogWindow[] = "Log Window";
inline constexpr char kFileViewer[] = "File Viewer";
inline constexpr char kFolderList[] = "Folder List";

} // namespace app::text
