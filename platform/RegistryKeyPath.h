// Key paths as both registry implementations read them: parts joined by "\",
// empty parts dropped, a leading "\" meaning "from the root". Private to
// platform/.
#pragma once

#include <optional>
#include <string>

namespace orvella {

// Joins the parts of a path, dropping empty ones, so "\A\\B\" is "A\B".
std::string NormaliseKeyPath(const std::string& path);

// The key `path` names from the current key `current` (none: the root).
std::string ResolveKeyPath(const std::optional<std::string>& current, const std::string& path);

}  // namespace orvella
