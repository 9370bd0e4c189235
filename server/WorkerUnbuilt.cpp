// A build without the game's replay library cannot check a run, so it accepts none: every
// replay is refused with the reason, and the server says so when it starts.
#include "WorkerGame.h"

namespace scores {

nlohmann::json WorkerHello() { return {{"simulation", 0}, {"pack", ""}, {"unbuilt", true}}; }

nlohmann::json WorkerVerify(const std::string&) {
    return {{"ok", false}, {"error", "this server was built without the game's simulation"}};
}

} // namespace scores
