// Buffer-level DES and triple-DES helpers on mbed TLS: the block loop, zero
// padding, key doubling and wiping of the key schedule.
#include <mbedtls/des.h>
#include <mbedtls/platform_util.h>

#include <cstring>

#include "link/include/devlink.h"

namespace {

// DES works on 8-byte blocks, and every length rule below is stated in terms of this size.
constexpr unsigned int kBlock = 8;

// Key schedules live on the stack and are wiped when they go out of scope.
struct DesKey {
    mbedtls_des_context ctx;
    // Init in the constructor and free in the destructor pair up on every return path of the
    // callers, early refusals included.
    DesKey() { mbedtls_des_init(&ctx); }
    ~DesKey() { mbedtls_des_free(&ctx); }
};

struct Des3Key {
    mbedtls_des3_context ctx;
    Des3Key() { mbedtls_des3_init(&ctx); }
    ~Des3Key() { mbedtls_des3_free(&ctx); }
};

// Sets up a triple-DES schedule from an 8-byte (doubled), 16- or 24-byte key.
bool setDes3Key(Des3Key& schedule, const unsigned char* key, unsigned int keyLen, bool encrypt) {
    // A null key or any length other than 8, 16 or 24 is refused before the schedule is touched.
    if (key == nullptr || (keyLen != 8 && keyLen != 16 && keyLen != 24)) return false;
    unsigned char work[32] = {};
    std::memcpy(work, key, keyLen);
    // An 8-byte key is copied twice to make a 16-byte two-key schedule whose two keys are equal.
    if (keyLen == 8) std::memcpy(work + 8, key, 8);
    int rc;
    if (keyLen == 24) {
        rc = encrypt ? mbedtls_des3_set3key_enc(&schedule.ctx, work)
                     : mbedtls_des3_set3key_dec(&schedule.ctx, work);
    } else {
        rc = encrypt ? mbedtls_des3_set2key_enc(&schedule.ctx, work)
                     : mbedtls_des3_set2key_dec(&schedule.ctx, work);
    }
    // The stack copy of the key is wiped whatever the key setup returned.
    mbedtls_platform_zeroize(work, sizeof(work));
    return rc == 0;
}

// The key must point at 8 bytes; there is no length to check.
bool setDesKey(DesKey& schedule, const unsigned char* key, bool encrypt) {
    if (key == nullptr) return false;
    const int rc = encrypt ? mbedtls_des_setkey_enc(&schedule.ctx, key)
                           : mbedtls_des_setkey_dec(&schedule.ctx, key);
    return rc == 0;
}

// A length with a missing input or output buffer is refused before any block is touched.
bool missingBuffer(unsigned char* out, const unsigned char* in, unsigned int len) {
    // With len 0, null buffers pass, since nothing will be read or written.
    return len > 0 && (out == nullptr || in == nullptr);
}

// ECB over whole blocks, then the zero-padded last partial block; returns the padded length.
template <class Crypt>
unsigned int ecbPadded(unsigned char* out, const unsigned char* in, unsigned int len, Crypt crypt) {
    // Example: len 13 gives whole 8. Block 0 is processed, the 5 remaining bytes are padded with
    // three zeros into a full block, and 16 is returned, so out must hold 16 bytes.
    const unsigned int whole = len - len % kBlock;
    for (unsigned int i = 0; i < whole; i += kBlock) crypt(in + i, out + i);
    // A length that is already a multiple of 8, including 0, needs no padding and is returned
    // unchanged.
    if (whole == len) return len;
    unsigned char last[kBlock] = {};
    std::memcpy(last, in + whole, len - whole);
    crypt(last, out + whole);
    return whole + kBlock;
}

// CBC encryption with a zero-padded copy of the last partial block.
unsigned int des3CbcEncryptPadded(Des3Key& schedule, unsigned char* out, const unsigned char* in,
                                  unsigned int len, unsigned char iv[8]) {
    const unsigned int whole = len - len % kBlock;
    // mbedtls advances iv over these blocks, so the padded last block continues the same chain.
    if (whole > 0) mbedtls_des3_crypt_cbc(&schedule.ctx, MBEDTLS_DES_ENCRYPT, whole, iv, in, out);
    if (whole < len) {
        unsigned char last[kBlock] = {};
        std::memcpy(last, in + whole, len - whole);
        mbedtls_des3_crypt_cbc(&schedule.ctx, MBEDTLS_DES_ENCRYPT, kBlock, iv, last, out + whole);
    }
    // The unpadded length is returned even though out then holds whole + 8 bytes.
    return len;
}

}  // namespace

extern "C" {

// Returns the padded length written, or 0 when a buffer or the key is missing; an empty input also
// returns 0.
unsigned int des_ecb_encrypt(unsigned char* out, const unsigned char* in, unsigned int len,
                             const unsigned char* key) {
    if (missingBuffer(out, in, len)) return 0;
    DesKey schedule;
    if (!setDesKey(schedule, key, true)) return 0;
    return ecbPadded(out, in, len, [&](const unsigned char* src, unsigned char* dst) {
        mbedtls_des_crypt_ecb(&schedule.ctx, src, dst);
    });
}

// Decryption needs whole blocks and removes no padding; it returns 0 on success and 1 on any
// refusal.
unsigned int des_ecb_decrypt(unsigned char* out, const unsigned char* in, unsigned int len,
                             const unsigned char* key) {
    if (missingBuffer(out, in, len)) return 1;
    if (len % kBlock != 0) return 1;
    DesKey schedule;
    if (!setDesKey(schedule, key, false)) return 1;
    for (unsigned int i = 0; i < len; i += kBlock)
        mbedtls_des_crypt_ecb(&schedule.ctx, in + i, out + i);
    return 0;
}

// Returns len whether it encrypts or refuses; the input must already be whole blocks, since
// nothing is padded here.
unsigned int des_cbc_encrypt(unsigned char* out, const unsigned char* in, unsigned int len,
                             const unsigned char* key, unsigned char* iv) {
    if (missingBuffer(out, in, len)) return len;
    if (len % kBlock != 0) return len;
    DesKey schedule;
    if (!setDesKey(schedule, key, true)) return len;
    unsigned char zero[kBlock] = {};
    // A caller's iv is advanced in place by mbedtls, so consecutive calls continue one chain; a
    // null iv uses a local zero block.
    mbedtls_des_crypt_cbc(&schedule.ctx, MBEDTLS_DES_ENCRYPT, len, iv != nullptr ? iv : zero, in,
                          out);
    return len;
}

// Returns 0 both after decrypting and on refusal.
unsigned int des_cbc_decrypt(unsigned char* out, const unsigned char* in, unsigned int len,
                             const unsigned char* key, unsigned char* iv) {
    if (missingBuffer(out, in, len)) return 0;
    if (len % kBlock != 0) return 0;
    DesKey schedule;
    if (!setDesKey(schedule, key, false)) return 0;
    unsigned char zero[kBlock] = {};
    mbedtls_des_crypt_cbc(&schedule.ctx, MBEDTLS_DES_DECRYPT, len, iv != nullptr ? iv : zero, in,
                          out);
    return 0;
}

// Follows the same padding and return rule as des_ecb_encrypt, with an 8-, 16- or 24-byte key.
unsigned int des3_ecb_encrypt(unsigned char* out, const unsigned char* in, unsigned int len,
                              const unsigned char* key, unsigned int keyLen) {
    if (missingBuffer(out, in, len)) return 0;
    Des3Key schedule;
    if (!setDes3Key(schedule, key, keyLen, true)) return 0;
    return ecbPadded(out, in, len, [&](const unsigned char* src, unsigned char* dst) {
        mbedtls_des3_crypt_ecb(&schedule.ctx, src, dst);
    });
}

// Returns len after decrypting and 1 on refusal.
unsigned int des3_ecb_decrypt(unsigned char* out, const unsigned char* in, unsigned int len,
                              const unsigned char* key, unsigned int keyLen) {
    if (missingBuffer(out, in, len)) return 1;
    if (len % kBlock != 0) return 1;
    Des3Key schedule;
    if (!setDes3Key(schedule, key, keyLen, false)) return 1;
    for (unsigned int i = 0; i < len; i += kBlock) {
        mbedtls_des3_crypt_ecb(&schedule.ctx, in + i, out + i);
    }
    return len;
}

unsigned int des3_cbc_encrypt(unsigned char* out, const unsigned char* in, unsigned int len,
                              const unsigned char* key, unsigned int keyLen, unsigned char* iv) {
    if (missingBuffer(out, in, len)) return 0;
    // CBC takes only 16- or 24-byte keys, while the ECB forms also accept 8.
    if (keyLen == 8) return 0;
    Des3Key schedule;
    if (!setDes3Key(schedule, key, keyLen, true)) return 0;
    unsigned char zero[kBlock] = {};
    // Returns len, not the padded length, so the caller must size out to len rounded up to 8.
    return des3CbcEncryptPadded(schedule, out, in, len, iv != nullptr ? iv : zero);
}

unsigned int des3_cbc_decrypt(unsigned char* out, const unsigned char* in, unsigned int len,
                              const unsigned char* key, unsigned int keyLen, unsigned char* iv) {
    if (missingBuffer(out, in, len)) return 1;
    if (len % kBlock != 0 || keyLen == 8) return 1;
    Des3Key schedule;
    if (!setDes3Key(schedule, key, keyLen, false)) return 1;
    unsigned char zero[kBlock] = {};
    // mbedtls is not called for an empty input, and len 0 returns 0.
    if (len > 0) {
        mbedtls_des3_crypt_cbc(&schedule.ctx, MBEDTLS_DES_DECRYPT, len, iv != nullptr ? iv : zero,
                               in, out);
    }
    return len;
}

// Mode 0 forwards to ECB. Any other mode runs the padded CBC encryption with an all-zero IV, and
// this path accepts an 8-byte key.
unsigned int des3_ecb_encrypt2(int mode, unsigned char* out, const unsigned char* in,
                               unsigned int len, const unsigned char* key, unsigned int keyLen) {
    if (missingBuffer(out, in, len)) return 0;
    if (mode == 0) return des3_ecb_encrypt(out, in, len, key, keyLen);
    Des3Key schedule;
    if (!setDes3Key(schedule, key, keyLen, true)) return 0;
    unsigned char iv[kBlock] = {};
    return des3CbcEncryptPadded(schedule, out, in, len, iv);
}

unsigned int des3_ecb_decrypt2(int mode, unsigned char* out, const unsigned char* in,
                               unsigned int len, const unsigned char* key, unsigned int keyLen) {
    if (mode == 0) return des3_ecb_decrypt(out, in, len, key, keyLen);
    // For a non-zero mode, an input shorter than one block returns its length before buffers or
    // key are checked, and nothing is written.
    if (len < kBlock) return len;
    if (missingBuffer(out, in, len)) return 1;
    Des3Key schedule;
    if (!setDes3Key(schedule, key, keyLen, false)) return 1;
    unsigned char iv[kBlock] = {};
    // Only whole blocks are decrypted: len 20 decrypts 16 bytes, leaves out[16..19] unwritten and
    // returns 20.
    mbedtls_des3_crypt_cbc(&schedule.ctx, MBEDTLS_DES_DECRYPT, len - len % kBlock, iv, in, out);
    return len;
}

}  // extern "C"

// C++ programs often declare these helpers themselves, without extern "C" and with plain
// byte pointers for every buffer; the same functions answer under those C++ names.
unsigned int des_ecb_encrypt(unsigned char* out, unsigned char* in, unsigned int len,
                             unsigned char* key) {
    // The const_cast picks the extern "C" overload; without it the call would match this function
    // again and recurse.
    return des_ecb_encrypt(out, const_cast<const unsigned char*>(in), len,
                           const_cast<const unsigned char*>(key));
}

unsigned int des_ecb_decrypt(unsigned char* out, unsigned char* in, unsigned int len,
                             unsigned char* key) {
    return des_ecb_decrypt(out, const_cast<const unsigned char*>(in), len,
                           const_cast<const unsigned char*>(key));
}

unsigned int des_cbc_encrypt(unsigned char* out, unsigned char* in, unsigned int len,
                             unsigned char* key, unsigned char* iv) {
    return des_cbc_encrypt(out, const_cast<const unsigned char*>(in), len,
                           const_cast<const unsigned char*>(key), iv);
}

unsigned int des_cbc_decrypt(unsigned char* out, unsigned char* in, unsigned int len,
                             unsigned char* key, unsigned char* iv) {
    return des_cbc_decrypt(out, const_cast<const unsigned char*>(in), len,
                           const_cast<const unsigned char*>(key), iv);
}

unsigned int des3_ecb_encrypt(unsigned char* out, unsigned char* in, unsigned int len,
                              unsigned char* key, unsigned int keyLen) {
    return des3_ecb_encrypt(out, const_cast<const unsigned char*>(in), len,
                            const_cast<const unsigned char*>(key), keyLen);
}

unsigned int des3_ecb_decrypt(unsigned char* out, unsigned char* in, unsigned int len,
                              unsigned char* key, unsigned int keyLen) {
    return des3_ecb_decrypt(out, const_cast<const unsigned char*>(in), len,
                            const_cast<const unsigned char*>(key), keyLen);
}

unsigned int des3_cbc_encrypt(unsigned char* out, unsigned char* in, unsigned int len,
                              unsigned char* key, unsigned int keyLen, unsigned char* iv) {
    return des3_cbc_encrypt(out, const_cast<const unsigned char*>(in), len,
                            const_cast<const unsigned char*>(key), keyLen, iv);
}

unsigned int des3_cbc_decrypt(unsigned char* out, unsigned char* in, unsigned int len,
                              unsigned char* key, unsigned int keyLen, unsigned char* iv) {
    return des3_cbc_decrypt(out, const_cast<const unsigned char*>(in), len,
                            const_cast<const unsigned char*>(key), keyLen, iv);
}

// The mode forms forward the same way, so both linkages share one implementation.
unsigned int des3_ecb_encrypt2(int mode, unsigned char* out, unsigned char* in, unsigned int len,
                               unsigned char* key, unsigned int keyLen) {
    return des3_ecb_encrypt2(mode, out, const_cast<const unsigned char*>(in), len,
                             const_cast<const unsigned char*>(key), keyLen);
}

unsigned int des3_ecb_decrypt2(int mode, unsigned char* out, unsigned char* in, unsigned int len,
                               unsigned char* key, unsigned int keyLen) {
    return des3_ecb_decrypt2(mode, out, const_cast<const unsigned char*>(in), len,
                             const_cast<const unsigned char*>(key), keyLen);
}
