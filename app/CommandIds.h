// Command ids of the main window, the values its commands are known by.
#pragma once

namespace app {

// Looks (no ribbon element carries them; the frame applies one at creation).
inline constexpr int ID_VIEW_APPLOOK_FIRST = 210;
inline constexpr int ID_VIEW_APPLOOK_LAST = 215;
inline constexpr int ID_VIEW_APPLOOK_VS_2010 = 215;
inline constexpr int ID_VIEW_CAPTION_BAR = 221;

inline constexpr int ID_RIBBON_OPEN = 313;
inline constexpr int ID_RIBBON_STOP = 314;
inline constexpr int ID_RIBBON_SAVE = 315;
inline constexpr int ID_RIBBON_LOG = 317;
inline constexpr int ID_RIBBON_SNAPSHOT_LOAD = 318;
inline constexpr int ID_RIBBON_SNAPSHOT_SAVE = 319;
inline constexpr int ID_RIBBON_HELP = 322;
inline constexpr int ID_RIBBON_ABOUT = 323;
inline constexpr int ID_RIBBON_EXPORT = 343;

// Status-bar pane with the product title.
inline constexpr int ID_STATUSBAR_PANE1 = 120;

} // namespace app
