// A plug-in that only counts, in the environment, how often it was loaded.

#include <cstdlib>
#include <string>

extern "C" [[gnu::visibility("default")]] void loadPlug()
{
    constexpr auto counter = "KORVANE_TEST_PLUGIN_LOADS";
    const char* before = std::getenv(counter);
    setenv(counter, std::to_string((before ? std::atoi(before) : 0) + 1).c_str(), 1);
}
