// levelcheck: plays a Parkour level headless until it finds inputs that win it.

#include "tools/levelcheck/LevelCheck.h"

#include <iostream>

int main(int argc, char** argv) {
    return LevelCheckMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
