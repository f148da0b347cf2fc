#pragma once

// What the modules beside the programs (the live engine, the media players) take from the program
// that loads them: the programs export the classes and functions marked so, and nothing else.
#define NORVALE_MODULE_API __attribute__((visibility("default")))
