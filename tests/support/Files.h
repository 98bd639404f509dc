// Whole files read and written by the tests.
#pragma once

#include <filesystem>
#include <string>

namespace tallymere_test {

// The bytes of the file at path (empty when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

// Writes bytes to the file at path, replacing what it held.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tallymere_test
