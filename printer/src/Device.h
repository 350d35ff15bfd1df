// Base of the printer transport: one request/reply exchange and the per-object trace file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/ByteTransport.h"
#include "base/TraceFile.h"

class Device : public kqbase::ByteTransport {
  public:
    ~Device() override;

    virtual int SendCommandAndWaitRec(short packageNum, short cmdCode, short state, char* data,
                                      int len, short* replyPackageNum, signed char* replyState,
                                      char* replyData, int* replyLen, int timeout);

    int WriteCommand(short packageNum, short cmdCode, signed char state, char* data, int len);
    int ReadCommand(short* packageNum, short* cmdCode, signed char* state, char* data, int* len,
                    int timeout);

    void Debug(const char* msg, const char* text, unsigned char* data, int len);
    void DeviceStringLog(char* text);
    // Whether trace lines are written now (the trace folder exists).
    static bool tracing();

    // Folder of the trace files (default "/var/log/kqlogs/"); tests point it elsewhere.
    static void setTraceDirectory(const std::string& dir);
    static std::string traceDirectory();

  private:
    kqbase::TraceFile mTrace;
};
