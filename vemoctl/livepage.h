#pragma once

#include <string>

// The live page of `vemoctl serve`: one self-contained HTML page (no outside
// resources) that reads /state.json once a second.
const std::string& LivePage();
