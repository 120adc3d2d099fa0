#pragma once

// Runs a piece of a test under a C library locale generated for the tests (fixture talvero_locales), as
// the application object sets it from the environment: every category, so printf, strtod and streams follow
// it. The locale before is back when the scope ends.

#include "TestPaths.h"

#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>

class TScopedCLocale {
public:
    explicit TScopedCLocale(const char* name) {
        ::setenv("LOCPATH", TestLocaleDir, 1);
        FPrevious = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, name) == nullptr) {
            throw std::runtime_error(std::string("C library locale not generated: ") + name);
        }
    }
    ~TScopedCLocale() { std::setlocale(LC_ALL, FPrevious.c_str()); }
    TScopedCLocale(const TScopedCLocale&) = delete;
    TScopedCLocale& operator=(const TScopedCLocale&) = delete;

private:
    std::string FPrevious;
};
