// Builds the template database file from the SQL text compiled into the core.
#include <cstdio>
#include <filesystem>
#include <string>

#include "db/TemplateDatabase.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrova-mktemplate FILE\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::remove(argv[1], ec);
    std::string error;
    if (!CreateTemplateDatabase(argv[1], error)) {
        std::fprintf(stderr, "kestrova-mktemplate: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
