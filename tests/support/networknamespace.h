#pragma once

#include <QString>

// A test that runs the client's media inside the Janus fixture's member network moves itself there:
// from then on the calling thread, every thread it starts and every child process live in that
// network namespace, with its own loopback (the broker and the stand-in API it starts afterwards
// listen there) and the link to the media server. Needs root.
namespace NetworkNamespace {
// Enters the named namespace (as made by "ip netns add"); false with the reason in error.
bool enter(const QString& name, QString* error = nullptr);
} // namespace NetworkNamespace
