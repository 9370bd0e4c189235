#include "core/Require.h"

#include <map>
#include <memory>
#include <utility>

#include "core/Toolbox.h"
#include "engine/Engine.h"

namespace require_detail {

namespace {
// The fields each component has reported, with the component's life: an entry whose
// component is gone does not silence a new component that happens to sit at the same address.
struct Reported {
    std::map<std::pair<const engine::Component*, std::string>, std::weak_ptr<engine::LifeToken>> fields;
};
} // namespace

void ReportMissing(const engine::Component& owner, const char* prefix, const char* field) {
    auto& reported = Toolbox::Instance()->Slot<Reported>().fields;
    auto [it, fresh] = reported.try_emplace({&owner, field}, owner.Life());
    if (!fresh) {
        if (!it->second.expired()) return;
        it->second = owner.Life();
    }
    owner.engine().log.Error(std::string(prefix) + field + " is not wired on '" + owner.gameObject().name() +
                             "'; the step that needs it is skipped");
}

} // namespace require_detail
