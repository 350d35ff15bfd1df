/*
 * Keeps handlers in two tables: a map of exact URIs and a list of sub-content handlers matched by
 * prefix. Find tries the exact URI first, then the list in the order it was added.
 */
#include "HandlerTables.h"

#include "IDeviceRequestHandler.h"

void HandlerTables::Add(const std::shared_ptr<IWebRequestHandler>& handler, UserGroup group) {
    if (!handler) return;
    RequestHandlerData data;
    data.handler = handler;
    data.device = dynamic_cast<IDeviceRequestHandler*>(handler.get());
    data.group = group;
    if (handler->CanHandleSubContent()) {
        mSubContent.push_back(std::move(data));
    } else {
        // emplace keeps an existing entry, so a second handler for the same URI is not stored.
        mExact.emplace(handler->Uri(), std::move(data));
    }
}

void HandlerTables::Remove(const std::shared_ptr<IWebRequestHandler>& handler) {
    if (!handler) return;
    mExact.erase(handler->Uri());
    for (auto it = mSubContent.begin(); it != mSubContent.end(); ++it) {
        if (it->handler == handler) {
            // Only the first matching entry is removed, since erase invalidates it.
            mSubContent.erase(it);
            break;
        }
    }
}

void HandlerTables::Clear() {
    mExact.clear();
    mSubContent.clear();
}

const RequestHandlerData* HandlerTables::Find(std::string_view uri) const {
    auto exact = mExact.find(uri);
    if (exact != mExact.end()) return &exact->second;
    for (const auto& data : mSubContent) {
        // Prefix test: a handler for "/api" also serves "/api/x" and "/apix". The earliest added
        // handler wins.
        if (uri.substr(0, data.handler->Uri().size()) == data.handler->Uri()) return &data;
    }
    return nullptr;
}
