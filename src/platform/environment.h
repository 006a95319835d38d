#pragma once
// The process environment as its entries "NAME=value", in their order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

using Environment = std::vector<std::string>;

// The environment of this process.
Environment processEnvironment();
// The value of the first entry named name, if any.
std::optional<std::string> lookup(const Environment& env, std::string_view name);

}  // namespace qm
