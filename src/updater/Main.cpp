#include "updater/ZVInstaller.h"

#include <cstdlib>
#include <cstring>
#include <string>

// KorvaneUpdater --wait PROCESS --settings FILE    starts the new copy once the process has ended
// KorvaneUpdater --move SOURCE DESTINATION         puts a copy of the program's folder in place
int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--move") == 0)
        return moveBundle(argv[2], argv[3]);
    int processId = 0;
    std::string settings;
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--wait") == 0)
            processId = std::atoi(argv[index + 1]);
        else if (std::strcmp(argv[index], "--settings") == 0)
            settings = argv[index + 1];
    }
    if (processId <= 0 || settings.empty()) {
        logLine("KorvaneUpdater needs --wait PROCESS --settings FILE");
        return 2;
    }
    return ZVInstaller(processId, settings).run();
}
