#pragma once

#include "platform/lazylibrary.h"

// GStreamer's libraries (and GObject, and what they bring: ORC, libdw, GIO, ...) are opened when the
// live engine first starts, not when the program starts: the programs do not link them. The
// functions the engine calls are listed in livegstsymbols.txt. The engine's start loads first and
// fails, with the reason, when GStreamer is missing.
LazyLibrary& liveGstLibrary();
