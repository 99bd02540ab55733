#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Every PromQL query ("expr") anywhere in a Grafana dashboard's JSON, in the
// order they appear.
std::vector<std::string> DashboardQueries(const nlohmann::json& node);
