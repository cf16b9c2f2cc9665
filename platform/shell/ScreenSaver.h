#pragma once
// Keeping the screen saver away while long disc work runs. The desktop's screen saver
// service on the session bus (org.freedesktop.ScreenSaver) is asked to hold it off and
// later released; without a session bus or without that service nothing happens.

// False holds the screen saver off (once, however often it is called); true lets it
// start again.
void SetScreenSaverActive(bool active);
