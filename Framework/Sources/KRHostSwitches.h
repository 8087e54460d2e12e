#pragma once
// Which card generation to use, which host is running, and the preference
// switches read once per process.


// The legacy card and list are used: the host does not use the current
// interface, or it is the old friend-locating application. Evaluated each call.
bool KRUIShouldUseLegacyUI();
// The "KROldAppsUseModernUI" preference (read once), else whether the host was
// built for version code 16 or later.
bool KRUIOldAppsUseModernUI();
// The old friend-locating application ("com.orvane.loqui1" with numeric
// version 0). Not cached.
bool KRUIAppIsOldLQZ();
// The host is the video-call application ("com.orvane.glimcall"); cached.
bool KRUIIsGlimcall();

// Preference switches (any-application domain, read once; a value that is
// absent or not a boolean counts as NO).
bool KRUIIsUserFontSizesEnabled();
bool KRUIIsZoomPhotosEnabled();
