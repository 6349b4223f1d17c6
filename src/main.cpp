// The executable's entry: everything happens in zorvane::run.

#include "lib/startup.hpp"

int main(int argc, char** argv) { return zorvane::run(argc, argv); }
