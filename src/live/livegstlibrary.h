#pragma once

#include <QString>

// GStreamer's libraries (and GObject, and the ones they bring: ORC, libdw, GIO, ...) are opened when
// the live engine first starts, not when the program starts: the programs do not link them. Each
// GStreamer function the engine calls (livegstsymbols.txt) is a small jump through a table that
// load() fills; a call before load() loads first. Where the build links GStreamer directly (other
// processors than x86-64), load() only says yes.
namespace LiveGstLibrary {

// Opens the libraries and binds every listed function (once per process, from any thread). False,
// with the reason in error, when a library or a function is missing; the engine then does not start.
bool load(QString* error = nullptr);

} // namespace LiveGstLibrary
