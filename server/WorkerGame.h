// What a verification worker of the server's own binary plays: the game's simulation, linked
// in from the replay library. WorkerHello says which version it plays; WorkerVerify replays one
// submission and answers in the form VerdictFromJson reads.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace scores {

nlohmann::json WorkerHello();
nlohmann::json WorkerVerify(const std::string& replay);

} // namespace scores
