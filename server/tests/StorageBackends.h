#pragma once
// The storage tests run each case on both backends: this is their parameter.
#include <string>

namespace bv::service {

enum class Backend { Sqlite, Postgres };

// The case name's suffix: "Sqlite" or "Postgres".
inline std::string BackendName(Backend backend) { return backend == Backend::Sqlite ? "Sqlite" : "Postgres"; }

}  // namespace bv::service
