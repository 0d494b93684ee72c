// olm-inspect: a developer's look into OLM archives through the program's own reader.
#include "tools/olm-inspect/InspectCommands.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc >= 2) {
        const std::string name = argv[1];
        for (const InspectCommand& command : InspectCommands())
            if (name == command.name) return command.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fputs("usage:\n", stderr);
    for (const InspectCommand& command : InspectCommands())
        std::fprintf(stderr, "  olm-inspect %s %s\n", command.name, command.usage);
    return 2;
}
