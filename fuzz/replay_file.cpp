// The replay parser: never a crash or an exception, a refusal always says where, and whatever it
// reads is written back to the very same bytes (one replay has one encoding).
#include "FuzzTarget.h"
#include "replay/Replay.h"

TL_FUZZ_TARGET {
    const std::string_view bytes = fuzz::Text(data, size);
    const replay::ParseResult p = replay::Parse(bytes);
    if (!p.replay) {
        fuzz::Check(p.error.rfind("replay: ", 0) == 0, "a refusal names the replay and the place");
        return 0;
    }
    fuzz::Check(p.error.empty() == !p.otherSimulation, "only another simulation is read with a message");
    fuzz::Check(replay::Serialize(*p.replay) == bytes, "what is read is written back the same");
    for (std::size_t i = 1; i < p.replay->inputs.size(); ++i)
        fuzz::Check(p.replay->inputs[i - 1].step <= p.replay->inputs[i].step, "inputs come in order");
    if (!p.replay->inputs.empty()) fuzz::Check(p.replay->inputs.back().step <= p.replay->steps, "within the run");
    return 0;
}
