#pragma once

// The tmux helper is shared with the soak run and the display benchmark.
#include "tools/tmux/Tmux.h"
