// olm-inspect: a developer's look into OLM archives through the program's own reader.
#include "tools/olm-inspect/InspectCommands.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return inspect::Run(std::vector<std::string>(argv + 1, argv + argc));
}
