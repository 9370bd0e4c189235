// The coin economy of the start screen: the counter's counting routine, the coins window with
// coins for a video, the daily coin allowance, the flying coins and the flying character, and
// the skin button's picture and badge.
//
// The balance is the state store's TotalCoins. A grant writes (and saves) the new balance first
// and then counts the counter up after a second, so the player sees the coins arrive; a spender
// writes the lower balance and then calls SpendCoins, which counts down from the next frame.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/MyDebug.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/ObjectTweens.h"
#include "engine/Sprites.h"
#include "engine/tween/TweenManager.h"
#include "frontend/StartUIController.h"
#include "gameplay/MainGameManager.h"
#include "services/AdsManager.h"
#include "services/SoundManager.h"
#include "services/TimeManager.h"

namespace {

SoundManager* Sound() {
    auto* tb = Toolbox::Instance();
    return tb ? tb->soundManager.Get() : nullptr;
}

void SetText(const engine::Ref<engine::ui::Text>& t, const std::string& text) {
    if (auto* p = t.Get()) p->SetText(text);
}

bool VideoAvailable() {
    AdsManager* ads = AdsManager::Instance();
    return ads && ads->IsRewardedAdAvailable();
}

} // namespace

// ---- positions ---------------------------------------------------------------------------------

void StartUIController::PlaceAt(engine::GameObject& element, engine::Vec2 p) {
    auto* rt = element.GetComponent<engine::ui::RectTransform>();
    if (!rt) return;
    // The pivot sits at the anchor point inside the parent's rect plus the anchored position.
    engine::ui::Rect parent;
    for (const engine::GameObject* g = element.parent(); g; g = g->parent())
        if (const auto* prt = g->GetComponent<engine::ui::RectTransform>()) {
            parent = prt->WorldRect();
            break;
        }
    rt->anchorMax = rt->anchorMin;
    rt->anchoredPosition = {p.x - (parent.x + rt->anchorMin.x * parent.w),
                            p.y - (parent.y + rt->anchorMin.y * parent.h)};
}

void StartUIController::PopScale(engine::GameObject& target) {
    target.engine().tweens().KillByTarget(&target, false);
    target.SetLocalScale({kArrivalPopScale, kArrivalPopScale, kArrivalPopScale});
    engine::TweenLocalScale(target, {1, 1, 1}, kArrivalPopTime);
}

// ---- the counting routine ----------------------------------------------------------------------

void StartUIController::StartTextLabelUpdate(const engine::Ref<engine::ui::Text>& label, int from, int to, float delay,
                                             bool withSound) {
    engine::ui::Text* t = label.Get();
    if (!t) return;
    // Two counts on one label would fight over it and could leave a stale total showing.
    if (auto it = _labelCounts.find(t); it != _labelCounts.end()) StopCoroutine(it->second);
    onCoinsCount.Raise(t->gameObject().name(), from, to, delay);
    _labelCounts[t] = StartCoroutine(TextLabelUpdate(label, from, to, delay, withSound));
}

engine::Routine StartUIController::TextLabelUpdate(engine::Ref<engine::ui::Text> label, int from, int to, float delay,
                                                   bool withSound) {
    // A delay of 0 still resumes on the next frame: a spend shows from the frame after it.
    co_await engine::WaitForSeconds(delay);
    float t = 0;
    do {
        t += engine().time.deltaTime;
        engine::ui::Text* text = label.Get();
        if (!text) break;
        const std::string before = text->text;
        float f = std::clamp(t / kCountTime, 0.0f, 1.0f);
        f = 3 * f * f - 2 * f * f * f;
        // Single precision, truncated toward zero; the end is written exactly, as a float cannot
        // hold every large total.
        const int value =
            f >= 1 ? to : static_cast<int>(f * static_cast<float>(to) + (1 - f) * static_cast<float>(from));
        text->SetText(std::to_string(value));
        if (withSound && text->text != before)
            if (SoundManager* s = Sound()) s->PlayCoinSound(1);
        co_await engine::NextFrame();
    } while (t < kCountTime);
    if (engine::ui::Text* text = label.Get()) _labelCounts.erase(text);
}

void StartUIController::SpendCoins(int ammount) {
    StatePersister* sp = _sp.Get();
    if (!sp) return;
    // The spender has lowered the balance already; keep it even if the game is killed now.
    sp->SaveSettings();
    const int now = sp->TotalCoins();
    StartTextLabelUpdate(allCoinsText, StatePersister::SaturatedCoins(now, ammount), now, 0, false);
}

// ---- the coins window --------------------------------------------------------------------------

// The window opened from the revive offer changes the run (a video's coins may pay for it).
void StartUIController::NoteRunInput(replay::InputKind kind) {
    if (MainGameManager* gm = _mainGameManager.Get()) gm->NoteRunInput(kind);
}

bool StartUIController::OpenCoins() {
    engine::GameObject* window = _coinsShopNode.Get();
    if (!window) return false;
    if (window->activeSelf()) {
        CloseCoins();
        return true;
    }
    StatePersister* sp = _sp.Get();
    if (sp) SetText(_coinsNumberBtnCopy, std::to_string(sp->TotalCoins()));
    if (sp) SetText(videoAmmountText, std::to_string(sp->Tunables().CoinsForVideo()));
    if (auto* b = _watchVideoButton.Get()) b->SetInteractable(VideoAvailable());
    PlayPopupSound();
    window->SetActive(true);
    return true;
}

void StartUIController::RefreshCoinsVideoButton() {
    // While the window is open its video button follows the ad network: right after a video the
    // next one is still loading, and the button would otherwise stay greyed until reopened.
    engine::GameObject* window = _coinsShopNode.Get();
    if (!window || !window->activeSelf()) return;
    if (auto* b = _watchVideoButton.Get()) b->SetInteractable(VideoAvailable());
}

void StartUIController::CloseCoins() {
    NoteRunInput(replay::InputKind::CoinsWindowClosed);
    SetActive(_coinsShopNode, false);
    OnCoinsShopClosed.Raise();
}

void StartUIController::WatchRewardAD() {
    AdsManager* ads = AdsManager::Instance();
    if (!ads || !ads->IsRewardedAdAvailable()) {
        MyDebug::Log("CNC: No video available");
        return;
    }
    NoteRunInput(replay::InputKind::CoinsWindowVideo);
    if (auto* b = _watchVideoButton.Get()) b->SetInteractable(false);
    engine::Ref<StartUIController> self = this;
    ads->ShowRewardedVideo([self](bool viewed) {
        if (StartUIController* ui = self.Get()) ui->OnVideoEnded(viewed);
    });
    // Counted when asked for: a video closed early still counts toward today's limit.
    if (StatePersister* sp = _sp.Get()) sp->IncreaseTodayVideosCounter();
}

void StartUIController::OnVideoEnded(bool videoViewed) {
    MyDebug::Log("UI: Video ended");
    if (auto* b = _watchVideoButton.Get()) b->SetInteractable(VideoAvailable());
    if (!videoViewed) return;
    if (AdsManager* ads = AdsManager::Instance()) ads->TrackEvent("VideoViewed");
    MyDebug::Log("UI: Video viewed");
    if (StatePersister* sp = _sp.Get()) GetCoinsFromVideo(sp->Tunables().CoinsForVideo());
}

void StartUIController::GetCoinsFromVideo(int ammount) {
    StatePersister* sp = _sp.Get();
    if (!sp) return;
    const int old = sp->GrantCoins(ammount);
    const int now = sp->TotalCoins();
    MyDebug::Log("UI: Got coins");
    StartTextLabelUpdate(allCoinsText, old, now, kGrantCountDelay, false);
    StartTextLabelUpdate(_coinsNumberBtnCopy, old, now, kGrantCountDelay, false);
    if (auto* from = watchVideoBtnTR.Get()) MakeFlyingCoins(CanvasPosition(*from));
    UpdateSkinsNotif();
}

// ---- flights -----------------------------------------------------------------------------------

void StartUIController::MakeFlyingCoins(engine::Vec2 position) {
    engine::ui::RectTransform* container = _flyingCoinsContainer.Get();
    engine::GameObject* icon = allCoinsImg.Get();
    if (!container || !icon || !_coinsIconTemplate) {
        engine().log.Warning("UI: no flying coins: the coin template, its container or the counter's icon is missing");
        return;
    }
    onFly.Raise("coins", position);
    auto& tw = engine().tweens();
    auto& rng = engine().effectsRandom;
    const engine::Vec2 target = CanvasPosition(*icon);
    const engine::Ref<engine::GameObject> iconRef = icon;
    engine::Vec2 offset{0, 0};
    for (int i = 0; i < kFlyingCoins; ++i) {
        engine::GameObject* coin = engine().Instantiate(_coinsIconTemplate, {}, &container->gameObject());
        if (!coin) return;
        PlaceAt(*coin, position);
        // The bursts add up, so the coins spread as a random walk.
        offset.x += rng.Range(-kCoinBurstStep, kCoinBurstStep);
        offset.y += rng.Range(-kCoinBurstStep, kCoinBurstStep);
        // The burst and the flight run together: the flight carries the coin from wherever the
        // burst has put it to the counter, and what is left of the burst fades out with it, so
        // every coin lands on the counter's icon. The icon is followed while the coins fly: after
        // a run the menu is still sliding in when the end-of-game chest's coins set off.
        struct Path {
            engine::Vec2 origin, burst, flightFrom, target;
            float b = 0, bAtFlight = 0, f = 0;
            bool flying = false;
        };
        auto path = std::make_shared<Path>();
        path->origin = position;
        path->burst = offset;
        path->target = target;
        auto* rt = coin->GetComponent<engine::ui::RectTransform>();
        auto show = [path, coin, rt, iconRef] {
            if (engine::GameObject* target = iconRef.Get()) path->target = CanvasPosition(*target);
            engine::Vec2 p = path->origin + path->burst * path->b;
            if (path->flying) {
                const engine::Vec2 rest = path->burst * ((path->b - path->bAtFlight) * (1 - path->f));
                p = path->flightFrom + (path->target - path->flightFrom) * path->f + rest;
            }
            if (rt) PlaceAt(*coin, p);
        };
        tw.To<float>([path] { return path->b; },
                     [path, show](float v) {
                         path->b = v;
                         show();
                     },
                     1.0f, kCoinBurstTime)
            ->SetEase(engine::tween::Ease::OutSine)
            .SetTarget(coin);
        tw.To<float>([path] { return path->f; },
                     [path, show](float v) {
                         path->f = v;
                         show();
                     },
                     1.0f, kCoinFlightTime)
            ->SetEase(engine::tween::Ease::InSine)
            .SetDelay(static_cast<float>(i) * kCoinFlightStagger)
            .SetTarget(coin)
            .OnStart([path] {
                path->flying = true;
                path->flightFrom = path->origin + path->burst * path->b;
                path->bAtFlight = path->b;
            })
            .OnComplete([coin, iconRef] {
                engine::Engine& e = coin->engine();
                e.Destroy(coin);
                if (engine::GameObject* target = iconRef.Get()) PopScale(*target);
                if (SoundManager* s = Sound()) s->PlayCoinSound(1);
            });
        coin->SetLocalScale({1, 1, 1});
    }
}

void StartUIController::MakeFlyingChar(engine::Vec2 position, int charIndex) {
    StatePersister* sp = _sp.Get();
    engine::GameObject* button = skinBtnTr.Get();
    if (!sp || !button || !_flyingCharTemplate || charIndex < 0 || charIndex >= static_cast<int>(sp->chars.size())) {
        engine().log.Warning("UI: no flying character: its template, the skin button or the row " +
                             std::to_string(charIndex) + " is missing");
        return;
    }
    onFly.Raise("char", position);
    engine::GameObject* pic = engine().Instantiate(_flyingCharTemplate, {}, &gameObject());
    if (!pic) return;
    if (auto* img = pic->GetComponentInChildren<engine::ui::Image>())
        img->overrideSprite = CharPicture(sp->chars[charIndex], false);
    PlaceAt(*pic, position);
    auto* rt = pic->GetComponent<engine::ui::RectTransform>();
    if (!rt) return;
    auto& tw = engine().tweens();
    auto get = [rt] { return rt->anchoredPosition; };
    auto set = [rt](engine::Vec2 v) { rt->anchoredPosition = v; };
    tw.To<engine::Vec2>(get, set, engine::Vec2{0, kCharRise}, kCharRiseTime)
        ->SetRelative()
        .SetEase(engine::tween::Ease::OutCubic)
        .SetTarget(pic);
    engine::TweenLocalScale(*pic, {kCharShrinkScale, kCharShrinkScale, kCharShrinkScale}, kCharShrinkTime)
        ->SetDelay(kCharRiseTime);
    // The flight follows the button, which may still be sliding in with the menu after a run.
    engine::Ref<engine::GameObject> buttonRef = button;
    auto from = std::make_shared<engine::Vec2>();
    auto share = std::make_shared<float>(0.0f);
    tw.To<float>([share] { return *share; },
                 [share, from, pic, buttonRef](float f) {
                     *share = f;
                     if (engine::GameObject* b = buttonRef.Get())
                         PlaceAt(*pic, *from + (CanvasPosition(*b) - *from) * f);
                 },
                 1.0f, kCharFlightTime)
        ->SetEase(engine::tween::Ease::InSine)
        .SetDelay(kCharRiseTime)
        .SetTarget(pic)
        .OnStart([from, pic] { *from = CanvasPosition(*pic); })
        .OnComplete([pic, buttonRef] {
            pic->engine().Destroy(pic);
            if (engine::GameObject* b = buttonRef.Get()) PopScale(*b);
            if (SoundManager* s = Sound()) s->PlayBounceSound();
        });
    pic->SetLocalScale({1, 1, 1});
}

// ---- the daily coin allowance ------------------------------------------------------------------

void StartUIController::CheckCoinAllowance() {
    StatePersister* sp = _sp.Get();
    QB::TimeManager* clock = QB::TimeManager::Instance();
    if (!sp || !clock) return;
    const char* key = Constants::kTMCheckSubcriptionLastTimeKey;
    if (!clock->HasKey(key)) clock->ResetTimeStampForKey(key, 0);
    // Without trusted time the elapsed time reads -1; the clock's update event brings the
    // examination back once it is ready.
    if (!clock->IsReady()) return;
    _allowanceExamined = true;
    clock->ResetStampIfAhead(key, kSubscriptionCoinsPeriodTime);
    const std::int64_t s = clock->ElapsedTimeForKey(key);
    std::int64_t p = s / kSubscriptionCoinsPeriodTime;
    if (p <= 0) return;
    p = std::min<std::int64_t>(p, kMaxAllowancePeriods);
    const long long coins = static_cast<long long>(sp->Tunables().SubscriptionCoins()) * p;
    onAllowance.Raise(static_cast<int>(p), static_cast<int>(coins));
    GiveAllowanceCoins(static_cast<int>(coins));
}

void StartUIController::GiveAllowanceCoins(int coins) {
    StatePersister* sp = _sp.Get();
    if (!sp) return;
    // The coins and the period's new start in one save: never paid twice for one period.
    const StatePersister::Change change(*sp);
    sp->GrantCoins(coins);
    AnimateAllowanceCoins(coins);
    // The part of a period already gone is not carried over.
    if (QB::TimeManager* clock = QB::TimeManager::Instance())
        clock->ResetTimeStampForKey(Constants::kTMCheckSubcriptionLastTimeKey, 0);
}

void StartUIController::AnimateAllowanceCoins(int coins) {
    StatePersister* sp = _sp.Get();
    if (!sp) return;
    const int now = sp->TotalCoins();
    StartTextLabelUpdate(allCoinsText, StatePersister::SaturatedCoins(now, -static_cast<long long>(coins)), now,
                         kGrantCountDelay, false);
    // Said on screen, as every other grant is, so the counter's jump has its reason.
    ShowToast(AllowanceMessage(coins));
    if (auto* g = _screenCenter.Get()) MakeFlyingCoins(CanvasPosition(*g));
}

std::string StartUIController::AllowanceMessage(int coins) { return "Daily coins: +" + std::to_string(coins); }

// ---- the skin button ---------------------------------------------------------------------------

std::string StartUIController::CharPicture(const CharInfo& row, bool big) const {
    auto drawn = [this](const std::string& art) { return !art.empty() && engine().sprites().Find(art) != nullptr; };
    if (big && drawn(row.bigSprite)) return row.bigSprite;
    if (drawn(row.shopSprite)) return row.shopSprite;
    return "char_" + row.name;
}

void StartUIController::UpdateSkinButtonAfterSelect() {
    StatePersister* sp = _sp.Get();
    engine::ui::Image* icon = skinBtnIcon.Get();
    if (!sp || !icon || sp->chars.empty()) return;
    int row = sp->CurrentCharIndex();
    if (row < 0 || row >= static_cast<int>(sp->chars.size())) row = 0;
    icon->sprite = CharPicture(sp->chars[static_cast<size_t>(row)], false);
    icon->preserveAspect = true; // the picture keeps its own proportions inside the button
    if (MainGameManager* gm = _mainGameManager.Get()) gm->ShowSelectedCharWaiting();
}

bool StartUIController::CanBuyCharsForCoins(int coinsNumber) const {
    const StatePersister* sp = _sp.Get();
    if (!sp) return false;
    const int low = sp->Tunables().LowPriceTier();
    const int high = sp->Tunables().HighPriceTier();
    for (size_t i = 1; i < sp->chars.size(); ++i) {
        const CharInfo& c = sp->chars[i];
        if (c.howToGet != HowToGet::ForCoins || c.openedFromStart || sp->IfCharOpened(c.name)) continue;
        if ((c.priceTier == PriceTier::LowPrice ? low : high) <= coinsNumber) return true;
    }
    return false;
}

void StartUIController::UpdateSkinsNotif() {
    StatePersister* sp = _sp.Get();
    if (!sp) return;
    const bool m = sp->MustShowKlichnikForChar();
    const bool k = sp->KlichnikShowedForCoins();
    bool shown = m;
    if (!k) {
        const bool a = CanBuyCharsForCoins(sp->TotalCoins());
        _showingKlichnikForCoins = a;
        shown = m || a;
    }
    SetActive(skinNotifNode, shown);
    if (_lastBadge != static_cast<int>(shown)) {
        _lastBadge = shown;
        onBadge.Raise(shown);
    }
}
