/*
 * Tests the per-class Registry tables: listing registered method names, calling a member by name,
 * creating a registered subclass by name, and looking up static functions by a joined key. The
 * owner classes are local to this file, so their tables hold only what these tests enter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Registry.h"

namespace {

// A registry owner of its own, so the tables start empty here.
class Owner {
  public:
    // Virtual so that an object made by create reports its own kind through an Owner pointer.
    virtual ~Owner() = default;
    virtual std::string kind() const { return "Owner"; }

    int echo(const char* argsJson, char* out) {
        last = argsJson;
        return result_json_code(22, out, "echo");
    }
    std::string last;
};

class Special : public Owner {
  public:
    std::string kind() const override { return "Special"; }
    static std::unique_ptr<Owner> _CreateObjectByName() { return std::make_unique<Special>(); }
};

std::string written(const std::vector<char>& out) {
    // The document ends at its terminator; the 'x' fill behind it is not part of the result.
    return out.data();
}

// Owners whose method tables only the listing test touches.
class EmptyOwner {};
class ListedOwner {
  public:
    int method(const char*, char*) { return 0; }
};

TEST(RegistryTest, FuncSetListIsNullWhileEmptyThenInKeyOrder) {
    std::vector<char> out(512, 'x');
    EXPECT_EQ(Registry<EmptyOwner>::_get_func_set("", out.data()), 0);
    EXPECT_EQ(written(out), R"({"data":null,"msg":"成功","result":0})");

    // The expected list is in byte order, so uppercase "Alpha" comes before "alpha".
    for (const char* name : {"zeta", "Alpha", "alpha"}) {
        Registry<ListedOwner>::_register(name, &ListedOwner::method);
    }
    EXPECT_EQ(Registry<ListedOwner>::_get_func_set("", out.data()), 0);
    EXPECT_EQ(written(out), R"({"data":["Alpha","alpha","zeta"],"msg":"成功","result":0})");
}

TEST(RegistryTest, CallMethodRunsTheMemberOrAnswersIncorrectFunction) {
    Registry<Owner>::_register("echo", &Owner::echo);
    Owner owner;
    std::vector<char> out(512, 'x');
    EXPECT_EQ(Registry<Owner>::_call_method(owner, "echo", R"({"a":1})", out.data()), 22);
    EXPECT_EQ(owner.last, R"({"a":1})") << "the member gets the argument text unchanged";
    EXPECT_EQ(written(out), R"({"msg":"无效命令echo","result":22})");

    // Lookup is case-sensitive, so an unregistered spelling returns 1 with the fixed message.
    EXPECT_EQ(Registry<Owner>::_call_method(owner, "Echo", "{}", out.data()), 1);
    EXPECT_EQ(written(out), R"({"msg":"函数不正确","result":1})");
}

// One registration flag per class: a second registration object of the same
// class, even under another name, enters nothing.
ClassRegistration<Owner, Special> firstEntry("Special");
// Constructed during static initialization, before any test runs; only the first of the two enters
// its class.
ClassRegistration<Owner, Special> secondEntry("SpecialAgain");

TEST(RegistryTest, ClassIsEnteredOnceAndCreatedByName) {
    EXPECT_EQ(Registry<Owner>::class_set().count("Special"), 1u);
    EXPECT_EQ(Registry<Owner>::class_set().count("SpecialAgain"), 0u);
    std::unique_ptr<Owner> made = Registry<Owner>::create("Special");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind(), "Special");
    EXPECT_EQ(Registry<Owner>::create("special"), nullptr) << "names compare byte for byte";
}

int staticCheck(const char*, char* out) {
    return result_json_code(0, out, "");
}

TEST(RegistryTest, StaticKeyIsClassNameThenFunctionName) {
    StaticRegistration<Owner> entry("Special", "checkconnects", &staticCheck);
    EXPECT_EQ(Registry<Owner>::findStatic("Specialcheckconnects"), &staticCheck);
    EXPECT_EQ(Registry<Owner>::findStatic("Special"), nullptr);
    // Both parts join to the same key, and the entry already there is kept rather than replaced by
    // null.
    StaticRegistration<Owner> again("Specialcheck", "connects", nullptr);
    EXPECT_EQ(Registry<Owner>::findStatic("Specialcheckconnects"), &staticCheck)
        << "a key that is present keeps its entry";
}

}  // namespace
