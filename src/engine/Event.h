// A multicast event: handlers are called in the order they subscribed. Raising is safe while
// handlers subscribe or unsubscribe (a handler removed during a raise is not called afterwards;
// one added during a raise waits for the next raise).
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = int;

    Token Subscribe(Handler h) {
        const Token t = ++_nextToken;
        _handlers.push_back({t, std::move(h)});
        return t;
    }
    void Unsubscribe(Token& t) {
        for (auto& e : _handlers)
            if (e.token == t) e.token = 0;
        t = 0;
        if (_raising == 0) Compact();
    }
    void Raise(Args... args) {
        ++_raising;
        const size_t n = _handlers.size();
        for (size_t i = 0; i < n; ++i) {
            if (_handlers[i].token == 0) continue;
            Handler h = _handlers[i].fn; // copy: the handler may unsubscribe itself
            h(args...);
        }
        if (--_raising == 0) Compact();
    }
    size_t Count() const {
        size_t n = 0;
        for (const auto& e : _handlers) n += e.token != 0;
        return n;
    }
    void Clear() {
        for (auto& e : _handlers) e.token = 0;
        if (_raising == 0) Compact();
    }

private:
    struct Entry {
        Token token;
        Handler fn;
    };
    void Compact() {
        std::erase_if(_handlers, [](const Entry& e) { return e.token == 0; });
    }
    std::vector<Entry> _handlers;
    Token _nextToken = 0;
    int _raising = 0;
};

} // namespace engine
