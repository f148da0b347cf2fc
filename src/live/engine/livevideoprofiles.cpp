/*
 * Finds the picture size, frame rate and bit rate of a profile number by searching a constant
 * table.
 */
#include "live/engine/livevideoprofiles.h"

namespace {
struct Row
{
    int profile;
    ZoLiveVideoProfile value;
};

const Row kRows[] = {
    {0, {160, 120, 15, 65}},
    {20, {320, 180, 15, 140}},
    {30, {320, 240, 15, 200}},
    {40, {640, 360, 15, 400}},
    {50, {640, 480, 15, 500}},
    {55, {640, 480, 30, 750}},
    {60, {848, 480, 15, 610}},
    {70, {960, 540, 15, 750}},
    {80, {1280, 720, 15, 1130}},
};
} // namespace

bool LiveVideoProfiles::lookup(int profile, ZoLiveVideoProfile* out)
{
    for (const Row& row : kRows) {
        if (row.profile == profile) {
            // A null out only asks whether the number exists; for an unknown number out stays
            // untouched.
            if (out)
                *out = row.value;
            return true;
        }
    }
    return false;
}
