// The line the program greets a person at the terminal with.
#pragma once

#include <string>

#include "cad/docs/DocumentManager.h"

namespace cad::program {

// "tallymere: NAME (RELEASE ACADVER, code page CODEPAGE, N entities in model space)",
// then, when the calculator module is loaded, how to open it and how to list the
// commands.
std::wstring Banner(const cad::docs::Document& drawing, bool moduleLoaded);

// The release a $ACADVER stands for ("AC1015": "R2000"); the value itself when unknown.
std::wstring ReleaseName(const std::string& acadver);

}  // namespace cad::program
