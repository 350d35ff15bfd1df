/*
 * Out-of-line destructor and default transport methods: each ignores its arguments and returns 0,
 * meaning success.
 */
#include "base/ByteTransport.h"

namespace kqbase {

ByteTransport::~ByteTransport() = default;

int ByteTransport::WriteBuffer(unsigned char*, int) {
    return 0;
}

int ByteTransport::ReadBuffer(unsigned char*, int*, int) {
    return 0;
}

int ByteTransport::Close() {
    return 0;
}

}  // namespace kqbase
