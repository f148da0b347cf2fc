#pragma once

// Results of the engine's int operations.
namespace ZoLiveResult {
enum
{
    Ok = 0,
    Failed = -1,
    InvalidArgument = -2,
    NotReady = -3, // no such device, or nothing to act on
    NotInitialized = -7, // the engine is not started
};
} // namespace ZoLiveResult
