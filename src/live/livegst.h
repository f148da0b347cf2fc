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

} // namespace LiveGst
