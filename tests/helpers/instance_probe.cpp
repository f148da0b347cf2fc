// A stand-in copy of the program for the single-instance rule.
//   instance_probe wait   prints "ready", then idles until it is ended (at most 60 s)
//   instance_probe kill   applies the single-instance rule once and prints the id it ended (0: none)
#include "platform/processutil.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "wait") == 0) {
        std::puts("ready");
        std::fflush(stdout);
        for (int i = 0; i < 600; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "kill") == 0) {
        ProcessUtil processUtil;
        std::printf("%lld\n", static_cast<long long>(processUtil.killOtherInstance()));
        return 0;
    }
    std::fputs("usage: instance_probe wait|kill\n", stderr);
    return 2;
}
