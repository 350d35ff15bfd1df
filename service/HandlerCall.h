// Runs a session's handler calls where they belong: on the network thread
// when the handler needs no device or answers the request without one,
// otherwise one at a time on the device worker, with the reply posted back
// to the network thread. Owner is the session; it provides Engine(), Self(),
// IsClosed() and Deliver(Response&).
#pragma once

#include <boost/asio/post.hpp>
#include <memory>
#include <type_traits>
#include <utility>

#include "HandlerTables.h"
#include "IDeviceRequestHandler.h"
#include "WebEngine.h"

template <typename Owner, typename Response>
class HandlerCall {
  public:
    explicit HandlerCall(Owner& owner) : mOwner(owner) {}

    // Calls entry's handler for request; backlog is what the connection
    // still has to write. entry lives in the engine's tables.
    template <typename RequestAdapter>
    void Request(const RequestHandlerData* entry, RequestAdapter&& request, size_t backlog) {
        mEntry = entry;
        mRunning = true;
        Stamp(entry);
        Response response(backlog);
        IDeviceRequestHandler* const device = entry->device;
        if (device == nullptr || device->AnswerWithoutDevice(request.BodyText(), response,
                                                             mOwner.Engine().DeviceIdle())) {
            mOnDevice = false;
            if (device == nullptr) entry->handler->HandleHttpRequest(request, response);
            Done(response);
            return;
        }
        mOnDevice = true;
        auto shared =
            std::make_shared<std::decay_t<RequestAdapter>>(std::forward<RequestAdapter>(request));
        OnWorker(entry, 0, [entry, shared](Response& reply) mutable {
            entry->handler->HandleHttpRequest(*shared, reply);
            shared.reset();
        });
    }

    // Calls the handler's timer, where its request ran.
    void Timer(size_t backlog) {
        const RequestHandlerData* entry = mEntry;
        mRunning = true;
        if (!mOnDevice) {
            Stamp(entry);
            Response response(backlog);
            entry->handler->HandleTimer(response);
            Done(response);
            return;
        }
        OnWorker(entry, backlog, [entry](Response& reply) { entry->handler->HandleTimer(reply); });
    }

    // The handler of the request in hand, or null.
    const RequestHandlerData* Entry() const { return mEntry; }
    void Reset() { mEntry = nullptr; }
    // A call has not delivered its reply yet.
    bool Running() const { return mRunning; }

  private:
    // Stamped before the call, so the stamp is there once the client has its reply.
    void Stamp(const RequestHandlerData* entry) {
        entry->access->Touch();
        mOwner.Engine().Config().access->Touch();
    }

    void Done(Response& response) {
        mRunning = false;
        mOwner.Deliver(response);
    }

    template <typename Call>
    void OnWorker(const RequestHandlerData* entry, size_t backlog, Call call) {
        mOwner.Engine().DeviceCallQueued();
        mOwner.Engine().DeviceWorker().Post(
            [this, self = mOwner.Self(), entry, backlog, call = std::move(call)]() mutable {
                auto reply = std::make_shared<Response>(backlog);
                Stamp(entry);
                call(*reply);
                boost::asio::post(mOwner.Engine().Io(), [this, self = std::move(self), reply] {
                    mOwner.Engine().DeviceCallAnswered();
                    mRunning = false;
                    if (!mOwner.IsClosed()) mOwner.Deliver(*reply);
                });
            });
    }

    Owner& mOwner;
    const RequestHandlerData* mEntry = nullptr;
    bool mRunning = false;
    bool mOnDevice = false;
};
