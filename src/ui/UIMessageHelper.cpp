/*
 * Forwards each animation event through one helper, which drops the message when the target is
 * gone or the name is empty.
 */
#include "ui/UIMessageHelper.h"

#include "ui/MessageReceiver.h"

namespace {
void Send(const engine::Ref<engine::GameObject>& target, const std::string& message) {
    if (engine::GameObject* go = target.Get(); go && !message.empty()) DeliverMessage(*go, message);
}
} // namespace

void UIMessageHelper::OnAnimationStarted() { Send(onAnimationStartedTarget, onAnimationStartedMessage); }

void UIMessageHelper::OnAnimationComplete() { Send(onAnimationCompleteTarget, onAnimationCompleteMessage); }

void UIMessageHelper::AnotherMessage(int messageIndex) {
    // The sign is tested first, so the cast to an unsigned index sees no negative number.
    if (messageIndex < 0 || static_cast<size_t>(messageIndex) >= anotherMessages.size()) return;
    Send(anotherMessageTarget, anotherMessages[static_cast<size_t>(messageIndex)]);
}
