// The main frame's messages: their values, kept for logs and tests; the
// transport is a synchronous hand-over to the user-interface thread.
#pragma once

namespace app {

enum FrameMessage : unsigned {
    WM_FOLDER_CLICKED = 0x496,    // folder tree: a label was clicked
    WM_FOLDER_RCLICKED = 0x498,   // folder tree: right button; nothing acts on it
    WM_PROGRESS_RANGE = 0x49B,    // progress range lo..hi, position back to 0
    WM_PROGRESS_POS = 0x49C,      // progress position, only when above 0
    WM_ITEM_CLICKED = 0x4A5,      // item grid: a row was clicked (row id)
    WM_ITEM_RCLICKED = 0x4AA,     // item grid: right click on a row
    WM_SHOW_OUTPUT_TAB = 0x4B3,   // 0 "Log Window", 1 "File Viewer"
    WM_SET_CAPTION_TEXT = 0x4B5,  // caption-bar text
    WM_SHOW_PREVIEW_FILE = 0x4B6, // the preview shows a local file
    WM_APPEND_LOG_LINE = 0x4B7,   // one more log row
};

} // namespace app
