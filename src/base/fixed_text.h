#pragma once
// printf("%f") of a float widened to double, as the OBJ, .mtl and .omt writers and the reports
// print numbers. Here, in the lowest library, so that all of them share the one formatter.

#include <cstddef>
#include <string>

namespace kalvex {

// Room for one number: a float's largest value has 39 integer digits.
inline constexpr size_t kFixed6Room = 64;

// Writes the number at p (at most kFixed6Room characters) and returns the end.
char* writeFixed6(char* p, float value);
void appendFixed6(std::string& out, float value);
std::string fixed6(float value);

} // namespace kalvex
