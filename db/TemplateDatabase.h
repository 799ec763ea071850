#pragma once
// The template database Vexmoor.md: the four tables and the ten Engines rows, made from the
// SQL text under res/ (compiled into the program).

#include <string>

extern const char* const kTemplateSchemaSql;
extern const char* const kTemplateEnginesSql;

// Creates a new template database file at `path` (which must not exist yet). False with a
// one-line reason on failure; no half-made file is left behind.
bool CreateTemplateDatabase(const std::string& path, std::string& error);
