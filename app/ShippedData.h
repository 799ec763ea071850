#pragma once
// Data files shipped with the program (the files of res/data): installed under
// PREFIX/share/kestrova beside PREFIX/bin, and copied to BUILD/share/kestrova by the build, so
// that a program in BUILD/cli, BUILD/ui or BUILD/tests finds them the same way.

#include <string>
#include <string_view>

// The folder of the shipped data: $KESTROVA_DATA_DIR when set, else share/kestrova one level
// above the folder of the running program.
std::string ShippedDataFolder();

// The full path of the shipped data file `name`; empty when there is no such file.
std::string ShippedDataFile(std::string_view name);
