/*
 * Collects query strings by depth-first recursion: a string "expr" member is taken, and every
 * other member or array item is searched, "expr" values that are not strings included. Arrays keep
 * their order, and objects are visited in the json type's key order.
 */
#include "dashboardqueries.h"

std::vector<std::string> DashboardQueries(const nlohmann::json& node) {
    std::vector<std::string> queries;
    if (node.is_object()) {
        for (const auto& [key, value] : node.items()) {
            if (key == "expr" && value.is_string())
                queries.push_back(value.get<std::string>());
            else
                for (const std::string& q : DashboardQueries(value))
                    queries.push_back(q);
        }
    } else if (node.is_array()) {
        for (const auto& item : node)
            for (const std::string& q : DashboardQueries(item))
                queries.push_back(q);
    }
    return queries;
}
