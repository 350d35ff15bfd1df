/* The four C headers in one strict C99 translation unit (pedantic, prototypes only), and
 * one call through each library as a C program makes it. */
#include <stdbool.h>
#include <stddef.h>

#include "cardpaint.h"
#include "devlink.h"
#include "devsdk.h"
#include "kqCR80Printer.h"

int c_host_calls(char* out, int* results);

/* results: heart_beat, DES length, WB2Bin length, canvas commit, UTF-16 length, close. */
int c_host_calls(char* out, int* results) {
    lib_dev* sdk = NULL;
    if (lib_init_sdk(&sdk) != 0) return -1;
    results[0] = lib_call_method(sdk, false, "{\"funccode\":\"heart_beat\"}", out);
    lib_release_sdk(sdk);

    unsigned char key[16] = "0123456789abcdef", plain[13] = "hello, world", cipher[16];
    results[1] = (int)des3_ecb_encrypt(cipher, plain, 13, key, 16);

    char pixels[16] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, rows[4];
    results[2] = -1;
    WB2Bin(pixels, 0, 16, 1, rows, &results[2]);

    DrawContext* canvas = NULL;
    int length = 0;
    DrawPrepareCanvas(&canvas, 0, 1, 16, 8);
    results[3] = DrawCommitCanvas(canvas, NULL, &length);
    DrawClearCanvas(canvas);

    unsigned char utf16[8];
    results[4] = utf8_to_utf16("abc", 3, utf16, (int)sizeof utf16);
    results[5] = kq_ecp_close();
    return 0;
}
