#pragma once

#include <QString>
#include <gst/gst.h>
#include <memory>

// Small helpers for the live engine's GStreamer code.
namespace LiveGst {

// Initialises GStreamer once per process (any thread); false when it cannot start.
bool ensureInitialized();

// A bin made from a pipeline description ("videotestsrc is-live=true ! ..."), with its one
// unlinked source pad ghosted; null (with the reason logged) when the text does not parse.
GstElement* binFromDescription(const QString& description, const QString& name);

// Owning pointers for GStreamer objects.
struct ObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            gst_object_unref(object);
    }
};
template <typename T> using Ptr = std::unique_ptr<T, ObjectUnref>;

// Whether an element factory is installed (a plugin package may be missing).
bool hasElement(const char* factory);

// Keeps an installed element out of GStreamer's automatic choices for the rest of the process (its
// rank becomes "none"; it can still be made by name). False when GStreamer cannot start or no such
// element is installed.
bool excludeFromAutomaticChoice(const char* factory);
// The element's rank (GST_RANK_NONE and up); -1 when it is not installed or GStreamer cannot start.
int rankOf(const char* factory);
// Makes an element, takes it to READY and back and drops it: what it needs is loaded and set up
// (its plugins and their libraries, a device probe), so that the next such element starts quickly.
// False when GStreamer cannot start, the element is missing or it did not reach READY.
bool openAndClose(const char* factory);

} // namespace LiveGst
