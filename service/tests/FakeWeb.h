// In-memory request and response for calling handlers directly.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "IWebRequestHandler.h"

// Each accessor returns the field of the same name, so a test sets plain members and passes the
// object wherever a request is read.
struct FakeRequest : IWebRequest {
    std::string uri = "/", method = "GET", proto = "HTTP/1.1", query, body;
    std::map<std::string, std::string> variables, headers;

    std::string Uri() const override { return uri; }
    std::string Method() const override { return method; }
    std::string Proto() const override { return proto; }
    std::string Query() const override { return query; }
    std::string Body() const override { return body; }
    std::string GetVariable(const std::string& name) const override {
        auto it = variables.find(name);
        // An absent variable reads as an empty string, the same as a variable that is present but
        // empty.
        return it == variables.end() ? std::string() : it->second;
    }
    std::map<std::string, std::string> Headers() const override { return headers; }
};

// Send, Printf and both chunk variants all append to sent, so a test compares the whole text a
// handler produced; SendError records only the code and text and leaves sent alone.
struct FakeResponse : IWebResponse {
    std::string sent;
    int errorCode = 0;
    std::string errorText;
    bool closed = false;
    std::vector<uint32_t> timers;
    // ToSendDataLength returns this value as set; nothing in this type changes it.
    size_t waiting = 0;
    // The format text of each Printf call, as given.
    std::vector<std::string> printfFormats;

    size_t ToSendDataLength() const override { return waiting; }
    void Send(const uint8_t* buffer, size_t length) override {
        sent.append(reinterpret_cast<const char*>(buffer), length);
    }
    // The format indexes are 2 and 3 because the implicit this parameter counts as argument 1.
    __attribute__((format(printf, 2, 3))) void Printf(const char* fmt, ...) override {
        printfFormats.emplace_back(fmt);
        va_list args;
        va_start(args, fmt);
        sent += Format(fmt, args);
        va_end(args);
    }
    void SendChunk(const uint8_t* buffer, size_t length) override { Send(buffer, length); }
    // Unlike Printf, this does not record its format in printfFormats.
    __attribute__((format(printf, 2, 3))) void PrintfChunk(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        sent += Format(fmt, args);
        va_end(args);
    }
    void SendError(int code, const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        errorCode = code;
        // A null format leaves errorText empty.
        errorText = fmt != nullptr ? Format(fmt, args) : "";
        va_end(args);
    }
    void CloseConnection() override { closed = true; }
    void SetTimer(uint32_t msec) override { timers.push_back(msec); }

    static std::string Format(const char* fmt, va_list args) {
        char buffer[4096];
        const int n = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
        // vsnprintf returns the full length it wanted, so the copy is capped at 4095 bytes: a
        // 5000-byte expansion keeps its first 4095. A negative return gives an empty string.
        return n < 0 ? std::string() : std::string(buffer, std::min<size_t>(n, sizeof(buffer) - 1));
    }
};
