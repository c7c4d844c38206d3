/*
 * Builds the tagged line from the virtual TypeName, so a derived class shows its own name without
 * overriding LogLine.
 */
#include "services/AppBehaviour.h"

#include "platform/engine/Log.h"

namespace bv {

std::string AppBehaviour::LogLine(std::string_view message) const {
    std::string line(kTag);
    line += TypeName();
    line += "]";
    line += message;
    return line;
}

void AppBehaviour::Log(std::string_view message) const { bv::Log::Debug("APP", LogLine(message)); }

}  // namespace bv
