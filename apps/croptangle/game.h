// The game's composition: the preference store in the data folder, the game session's managers, the shell
// application over the engine, and the first-load sequence, run until the window closes or the frame count.
#pragma once

#include "app.h"

namespace croptangle::app {

// The process exit code: 0, or 1 with the reason on stderr.
int RunGame(const AppOptions& options);

}  // namespace croptangle::app
