// ravsal-server: the publisher's HTTPS server and its admin commands.
#include "commands.h"

#include <iostream>

int main(int argc, char* argv[])
{
    return runCommand(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
