// A C++ program that declares the libraries' functions itself, the way a kiosk application
// without our headers writes them, and links the three shared libraries: every name it
// uses must be there, with the linkage the program chose, and behave like its twin.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstring>
#include <string>
#include <vector>

// The SDK object as a host sees it: three virtual operations, in this slot order, and
// the name and port the SDK class claimed.
class lib_dev {
  public:
    // Reached only through the object lib_init_sdk hands back, so each call dispatches by slot
    // position, not by name: this declaration must stay first, release_sdk second and call_method
    // third, or each call lands in a different library function.
    virtual int init_sdk();
    virtual int release_sdk();
    // The argument order differs from lib_call_method, which takes the flag second; the first test
    // requires both to give the same return code for one request.
    virtual int call_method(const char* argsJson, char* out, bool flag) = 0;
    // Static data members link by their mangled C++ names, so the library must export both with
    // exactly these types; the first test reads them after the SDK object is released.
    static char lib_name[255];
    static int url_port;
};

extern "C" {
// The SDK object comes back through the out-parameter; the first test requires 0 and a non-null
// pointer before using it.
int lib_init_sdk(lib_dev** out);
int lib_release_sdk(lib_dev* sdk);
int lib_call_method(lib_dev* sdk, bool flag, const char* argsJson, char* out);
}

// The DES helpers and WB2Bin without extern "C", with plain byte pointers.
unsigned int des_ecb_encrypt(unsigned char*, unsigned char*, unsigned int, unsigned char*);
// With C++ linkage each of these names links to a mangled symbol that encodes its parameter types,
// so the non-const byte pointers resolve only if the library exports an overload with exactly
// these types; adding const would name another symbol.
unsigned int des_ecb_decrypt(unsigned char*, unsigned char*, unsigned int, unsigned char*);
unsigned int des_cbc_encrypt(unsigned char*, unsigned char*, unsigned int, unsigned char*,
                             unsigned char*);
unsigned int des_cbc_decrypt(unsigned char*, unsigned char*, unsigned int, unsigned char*,
                             unsigned char*);
// The trailing unsigned int is passed 16 or 24 by the cases below, and only agreement between the
// two names is checked.
unsigned int des3_ecb_encrypt(unsigned char*, unsigned char*, unsigned int, unsigned char*,
                              unsigned int);
unsigned int des3_ecb_decrypt(unsigned char*, unsigned char*, unsigned int, unsigned char*,
                              unsigned int);
unsigned int des3_cbc_encrypt(unsigned char*, unsigned char*, unsigned int, unsigned char*,
                              unsigned int, unsigned char*);
unsigned int des3_cbc_decrypt(unsigned char*, unsigned char*, unsigned int, unsigned char*,
                              unsigned int, unsigned char*);
unsigned int des3_ecb_encrypt2(int, unsigned char*, unsigned char*, unsigned int, unsigned char*,
                               unsigned int);
unsigned int des3_ecb_decrypt2(int, unsigned char*, unsigned char*, unsigned int, unsigned char*,
                               unsigned int);
// The unnamed second int is passed 0 by the test; outLength receives the number of bytes written,
// two padded rows in the Wb2Bin test.
int WB2Bin(const char* pixels, int, int width, int height, char* out, int* outLength);
// Returns 0 when the text parses and -1 for truncated input, as the JSON test requires.
int parseJson(const char* text, Json::Value& value);
// Takes no buffer size, so out must hold the whole text; the test passes 128 bytes.
int parseJson2str(char* out, Json::Value& value, bool indented);

// The same functions under their plain names, as a program declaring them in extern "C".
namespace plain {
extern "C" {
// Inside extern "C" the enclosing namespace does not enter the symbol name, so
// plain::des_ecb_encrypt links to the unmangled export, and the const qualifiers do not change
// that symbol either.
unsigned int des_ecb_encrypt(unsigned char*, const unsigned char*, unsigned int,
                             const unsigned char*);
unsigned int des_ecb_decrypt(unsigned char*, const unsigned char*, unsigned int,
                             const unsigned char*);
unsigned int des_cbc_encrypt(unsigned char*, const unsigned char*, unsigned int,
                             const unsigned char*, unsigned char*);
unsigned int des_cbc_decrypt(unsigned char*, const unsigned char*, unsigned int,
                             const unsigned char*, unsigned char*);
unsigned int des3_ecb_encrypt(unsigned char*, const unsigned char*, unsigned int,
                              const unsigned char*, unsigned int);
unsigned int des3_ecb_decrypt(unsigned char*, const unsigned char*, unsigned int,
                              const unsigned char*, unsigned int);
unsigned int des3_cbc_encrypt(unsigned char*, const unsigned char*, unsigned int,
                              const unsigned char*, unsigned int, unsigned char*);
unsigned int des3_cbc_decrypt(unsigned char*, const unsigned char*, unsigned int,
                              const unsigned char*, unsigned int, unsigned char*);
unsigned int des3_ecb_encrypt2(int, unsigned char*, const unsigned char*, unsigned int,
                               const unsigned char*, unsigned int);
unsigned int des3_ecb_decrypt2(int, unsigned char*, const unsigned char*, unsigned int,
                               const unsigned char*, unsigned int);
// Same parameter types as the C++ declaration, but C linkage makes it a separate function bound to
// the unmangled symbol, so the tests can take the address of both.
int WB2Bin(const char* pixels, int, int width, int height, char* out, int* outLength);
int parseJson(const char* text, Json::Value& value);
int parseJson2str(char* out, Json::Value& value, bool indented);
}
}  // namespace plain

// Fills out with a call_method reply and writes six ints into results; the last test checks every
// one of them.
extern "C" int c_host_calls(char* out, int* results);

namespace {

using Bytes = std::vector<unsigned char>;

// A slot mismatch in lib_dev would make these calls run the wrong library function, which the
// exact heart_beat reply below would catch.
TEST(DeclaredByHost, SdkObjectAnswersThroughItsVirtualSlots) {
    lib_dev* sdk = nullptr;
    ASSERT_EQ(lib_init_sdk(&sdk), 0);
    ASSERT_NE(sdk, nullptr);
    // 1 << 16 gives a 65536-byte reply buffer; call_method has no size parameter, so the buffer
    // must exceed any reply.
    std::vector<char> out(1 << 16);
    EXPECT_EQ(sdk->call_method("{\"funccode\":\"heart_beat\"}", out.data(), false), 0);
    EXPECT_STREQ(out.data(), "{\"msg\":\"成功\",\"result\":0}");
    // Neither base operation touches the object: it still answers afterwards.
    EXPECT_EQ(sdk->init_sdk(), 0);
    EXPECT_EQ(sdk->release_sdk(), 0);
    // Cleared because both calls below write into the same buffer; only their return codes are
    // compared, not a fixed value.
    std::fill(out.begin(), out.end(), '\0');
    EXPECT_EQ(sdk->call_method("{\"funccode\":\"no_such_method\"}", out.data(), false),
              lib_call_method(sdk, false, "{\"funccode\":\"no_such_method\"}", out.data()));
    // Ends the object's life; only the static members, which belong to no instance, are read after
    // this.
    EXPECT_EQ(lib_release_sdk(sdk), 0);
    EXPECT_STREQ(lib_dev::lib_name, "VXDevice");
    EXPECT_EQ(lib_dev::url_port, 12531);
}

// Each helper under its C++ name gives the same result and bytes as under its C name.
TEST(DeclaredByHost, DesHelpersUnderCxxNames) {
    unsigned char key[24];
    // Key bytes step by 0x11: 0x11, 0x22, up to 0xFF at i = 14, and at i = 15 the value 0x110
    // truncates to 0x10 through the cast.
    for (unsigned i = 0; i < sizeof key; ++i) key[i] = static_cast<unsigned char>(0x11 * (i + 1));
    unsigned char in[24];
    for (unsigned i = 0; i < sizeof in; ++i) in[i] = static_cast<unsigned char>(i * 7 + 3);
    // One signature for every helper lets ECB and CBC cases share the loop; ECB lambdas ignore the
    // fifth argument, and capture-less generic lambdas convert to these function-pointer types.
    struct Case {
        const char* name;
        unsigned int len;
        unsigned int (*cxx)(unsigned char* out, unsigned char* in, unsigned int len,
                            unsigned char* key, unsigned char* iv);
        unsigned int (*c)(unsigned char* out, const unsigned char* in, unsigned int len,
                          const unsigned char* key, unsigned char* iv);
    };
    // Lengths of 13 are not a multiple of the 8-byte DES block; the cases only require both names
    // to agree, whatever a helper does with the partial block.
    const Case cases[] = {
        {"des_ecb_encrypt", 13,
         [](auto o, auto i, auto l, auto k, auto) { return des_ecb_encrypt(o, i, l, k); },
         [](auto o, auto i, auto l, auto k, auto) { return plain::des_ecb_encrypt(o, i, l, k); }},
        {"des_ecb_decrypt", 16,
         [](auto o, auto i, auto l, auto k, auto) { return des_ecb_decrypt(o, i, l, k); },
         [](auto o, auto i, auto l, auto k, auto) { return plain::des_ecb_decrypt(o, i, l, k); }},
        {"des_cbc_encrypt", 16,
         [](auto o, auto i, auto l, auto k, auto v) { return des_cbc_encrypt(o, i, l, k, v); },
         [](auto o, auto i, auto l, auto k, auto v) {
             return plain::des_cbc_encrypt(o, i, l, k, v);
         }},
        {"des_cbc_decrypt", 16,
         [](auto o, auto i, auto l, auto k, auto v) { return des_cbc_decrypt(o, i, l, k, v); },
         [](auto o, auto i, auto l, auto k, auto v) {
             return plain::des_cbc_decrypt(o, i, l, k, v);
         }},
        {"des3_ecb_encrypt", 13,
         [](auto o, auto i, auto l, auto k, auto) { return des3_ecb_encrypt(o, i, l, k, 16); },
         [](auto o, auto i, auto l, auto k, auto) {
             return plain::des3_ecb_encrypt(o, i, l, k, 16);
         }},
        {"des3_ecb_decrypt", 16,
         [](auto o, auto i, auto l, auto k, auto) { return des3_ecb_decrypt(o, i, l, k, 24); },
         [](auto o, auto i, auto l, auto k, auto) {
             return plain::des3_ecb_decrypt(o, i, l, k, 24);
         }},
        {"des3_cbc_encrypt", 13,
         [](auto o, auto i, auto l, auto k, auto v) { return des3_cbc_encrypt(o, i, l, k, 24, v); },
         [](auto o, auto i, auto l, auto k, auto v) {
             return plain::des3_cbc_encrypt(o, i, l, k, 24, v);
         }},
        {"des3_cbc_decrypt", 24,
         [](auto o, auto i, auto l, auto k, auto v) { return des3_cbc_decrypt(o, i, l, k, 16, v); },
         [](auto o, auto i, auto l, auto k, auto v) {
             return plain::des3_cbc_decrypt(o, i, l, k, 16, v);
         }},
        {"des3_ecb_encrypt2", 16,
         [](auto o, auto i, auto l, auto k, auto) { return des3_ecb_encrypt2(1, o, i, l, k, 16); },
         [](auto o, auto i, auto l, auto k, auto) {
             return plain::des3_ecb_encrypt2(1, o, i, l, k, 16);
         }},
        {"des3_ecb_decrypt2", 16,
         [](auto o, auto i, auto l, auto k, auto) { return des3_ecb_decrypt2(1, o, i, l, k, 8); },
         [](auto o, auto i, auto l, auto k, auto) {
             return plain::des3_ecb_decrypt2(1, o, i, l, k, 8);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zeroed 24-byte outputs, as large as the longest case, so bytes a helper leaves unwritten
        // compare equal between the two runs.
        unsigned char cxxOut[24] = {}, cOut[24] = {};
        // Separate IV copies because the CBC helpers take the IV through a non-const pointer; the
        // IV comparison below requires both runs to leave it in the same state.
        unsigned char cxxIv[8] = {1, 2, 3, 4, 5, 6, 7, 8}, cIv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        const unsigned int cxxResult = c.cxx(cxxOut, in, c.len, key, cxxIv);
        EXPECT_EQ(cxxResult, c.c(cOut, in, c.len, key, cIv));
        EXPECT_EQ(Bytes(cxxOut, cxxOut + sizeof cxxOut), Bytes(cOut, cOut + sizeof cOut));
        EXPECT_EQ(Bytes(cxxIv, cxxIv + 8), Bytes(cIv, cIv + 8));
        // Guards against both names doing nothing: the first output block must not be all zero.
        EXPECT_NE(Bytes(cxxOut, cxxOut + 8), Bytes(8, 0));
    }
    // A known answer through the C++ name: key 133457799BBCDFF1, block 0123456789ABCDEF.
    unsigned char desKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    unsigned char block[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    unsigned char cipher[8];
    // Eight input bytes make one block, so the expected return is 8.
    EXPECT_EQ(des_ecb_encrypt(cipher, block, 8, desKey), 8u);
    EXPECT_EQ(Bytes(cipher, cipher + 8), (Bytes{0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05}));
}

TEST(DeclaredByHost, Wb2BinUnderBothNames) {
    struct Case {
        int width;
        Bytes row;
    };
    const Case cases[] = {
        {16, {0xAA, 0xAA, 0x00, 0x00}},
        {12, {0xAA, 0xA0, 0x00, 0x00}},
        {33, {0xAA, 0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        std::vector<char> pixels(static_cast<size_t>(c.width) * 2);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (i % static_cast<size_t>(c.width)) % 2 == 0;
        for (auto wb2bin : {&WB2Bin, &plain::WB2Bin}) {
            // Sized to exactly two padded rows and prefilled with 0x55, so any byte the helper
            // skips, padding included, shows in the comparison.
            std::vector<char> out(c.row.size() * 2, 0x55);
            // Starts at -1 so the length check fails if the helper never sets it.
            int length = -1;
            EXPECT_EQ(wb2bin(pixels.data(), 0, c.width, 2, out.data(), &length), 0);
            EXPECT_EQ(length, static_cast<int>(c.row.size() * 2));
            Bytes twoRows = c.row;
            twoRows.insert(twoRows.end(), c.row.begin(), c.row.end());
            EXPECT_EQ(Bytes(out.begin(), out.end()), twoRows);
        }
    }
}

TEST(DeclaredByHost, JsonHelpersUnderBothNames) {
    struct Names {
        int (*parse)(const char*, Json::Value&);
        int (*write)(char*, Json::Value&, bool);
    };
    for (const Names& names :
         {Names{&parseJson, &parseJson2str}, Names{&plain::parseJson, &plain::parseJson2str}}) {
        Json::Value value;
        // Keys given as b then a come back as a then b, since a jsoncpp object keeps its members
        // ordered by key; the non-ASCII string is expected back as raw UTF-8, not escaped.
        ASSERT_EQ(names.parse("{\"b\":[1,\"中\"],\"a\":true}", value), 0);
        char out[128];
        EXPECT_EQ(names.write(out, value, false), 0);
        EXPECT_STREQ(out, "{\"a\":true,\"b\":[1,\"中\"]}");
        // Truncated input must fail with -1; value is reused from the successful parse.
        EXPECT_EQ(names.parse("{\"a\":", value), -1);
    }
}

// A C program with the installed C headers reaches every library.
TEST(DeclaredByHost, CProgramWithTheCHeaders) {
    std::vector<char> out(1 << 16);
    int results[6] = {};
    ASSERT_EQ(c_host_calls(out.data(), results), 0);
    EXPECT_STREQ(out.data(), "{\"msg\":\"成功\",\"result\":0}");
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 16);
    EXPECT_EQ(results[2], 4);
    EXPECT_EQ(results[3], 13);  // no buffer: the needed length is reported
    EXPECT_EQ(results[4], 6);
    EXPECT_EQ(results[5], 0);
}

}  // namespace
